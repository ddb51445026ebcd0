#include "core/form1.h"

namespace qv {

// Not built yet.
void TForm1::EXEXL1Click() {}
void TForm1::N1Click() {}
void TForm1::pmClear1Click() {}
void TForm1::N2Click() {}
void TForm1::pmClear3Click() {}
void TForm1::N5Click() {}
void TForm1::N6Click() {}
void TForm1::pmClear5Click() {}
void TForm1::N7Click() {}
void TForm1::N8Click() {}
void TForm1::pmClear6Click() {}
void TForm1::N13Click() {}
void TForm1::N14Click() {}
void TForm1::pmClear7Click() {}
void TForm1::StringGrid5MouseDown(MouseButton, int, int) {}
void TForm1::StringGrid6MouseDown(MouseButton, int, int) {}

}  // namespace qv
