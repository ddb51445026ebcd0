// The program entry: the application, the main window (its create event runs
// the start-up), the message loop.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLocale>
#include <QTimer>
#include <clocale>
#include <cstdlib>
#include <memory>

#include "core/form1.h"
#include "exchange/directory_chooser.h"
#include "qt/directory_chooser_qt.h"
#include "qt/main_window.h"
#include "qt/qt_host.h"
#include "qt/translation.h"

namespace {

// "--screenshot DIR" (or QVTOOLS_SCREENSHOT=DIR): once the window is up,
// save a picture of each page into DIR and close the window.
QString ScreenshotDir(const QStringList& args) {
  const qsizetype i = args.indexOf(QStringLiteral("--screenshot"));
  if (i >= 0 && i + 1 < args.size()) return args[i + 1];
  return qEnvironmentVariable("QVTOOLS_SCREENSHOT");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("QVTOOLS"));
  // Numbers are read and written with '.' whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  // Qt's own buttons and dialogs speak Chinese like the program, and show
  // dates the Chinese way.
  qv::InstallQtChineseTranslation();
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  const QString cjk = QStringLiteral("WenQuanYi Zen Hei");
  if (QFontDatabase::families().contains(cjk)) {
    QFont font(cjk);
    font.setPixelSize(12);
    QApplication::setFont(font);
  }

  qv::QtHost host;
  try {
    qv::TForm1 form(host);
    qv::MainWindow window(form, host);
    try {
      form.Create();
    } catch (const qv::ProgramExit& e) {
      return e.code;  // the start-up failure was shown already
    }
    qv::TForm2 form2(host);
    host.DirectoryChooser = [&](std::string& dir) { return qv::ChooseDirectoryWith(form2, &window, dir); };
    window.ShowCentred();
    const QString shots = ScreenshotDir(QApplication::arguments());
    if (!shots.isEmpty()) {
      QTimer::singleShot(300, &window, [&] {
        const bool ok = window.SaveScreenshots(shots);
        window.close();
        if (!ok) QApplication::exit(2);
      });
    }
    const int code = app.exec();
    host.DirectoryChooser = nullptr;
    if (host.ExitCode()) return *host.ExitCode();
    return code;
  } catch (const qv::ProgramExit& e) {
    return e.code;
  } catch (const std::exception& e) {
    host.ShowException(e.what());
  } catch (...) {
    host.ShowException("");
  }
  return 0;
}
