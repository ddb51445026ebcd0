// Qt's own texts (the standard buttons, the file dialog, the context menus
// of edit boxes) in Chinese, like the program's.
#pragma once

class QTranslator;

namespace qv {

// Installs Qt's Chinese translation into the application (which owns it);
// null when the translation file is not installed (Qt then speaks English).
QTranslator* InstallQtChineseTranslation();

}  // namespace qv
