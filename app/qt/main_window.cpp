#include "qt/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "qt/tool_icons.h"

namespace qv {

MainWindow::MainWindow(TForm1& form, QtHost& host) : FormWindow(form, host), form1_(form) {
  static const struct {
    const char* button;
    ToolIcon icon;
  } kTools[] = {
      {"ToolButton1", ToolIcon::ZoomExtents}, {"ToolButton2", ToolIcon::ZoomIn},
      {"ToolButton3", ToolIcon::ZoomOut},     {"ToolButton5", ToolIcon::Pan},
      {"ToolButton4", ToolIcon::ZoomWindow},  {"ToolButton6", ToolIcon::PreviousView},
  };
  for (const auto& t : kTools) {
    if (auto* b = qobject_cast<QToolButton*>(WidgetOf(t.button))) b->setIcon(DrawToolIcon(t.icon));
  }
  // Title-bar buttons: the system menu only (no maximise, no minimise).
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // The window has the form's fixed size: nothing to resize or maximise,
  // so the map image, which has its own fixed size, always fills its page.
  if (const TComponent* f = form.Find("Form1"); f && f->Width > 0 && f->Height > 0) setFixedSize(f->Width, f->Height);
}

void MainWindow::ShowCentred() {
  const TComponent* f = form1_.Find("Form1");
  const QSize outer = f && f->Width > 0 ? QSize(f->Width, f->Height) : size();
  auto place = [this, outer] {
    // Without a window manager there is no frame and the outer size is the
    // window's own.
    const QSize frame = frameGeometry().size() - geometry().size();
    setFixedSize(outer - frame);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect r(QPoint(0, 0), outer);
      r.moveCenter(screen->availableGeometry().center());
      move(r.topLeft());
    }
  };
  place();
  show();
  place();
  // A window manager tells the frame's size once it has framed the window.
  QTimer::singleShot(200, this, place);
}

bool MainWindow::SaveScreenshots(const QString& dir) {
  auto* tabs = qobject_cast<QTabWidget*>(WidgetOf("PageControl1"));
  if (!tabs) return false;
  QDir().mkpath(dir);
  bool ok = true;
  const int before = tabs->currentIndex();
  for (int i = 0; i < tabs->count(); ++i) {
    if (!tabs->isTabVisible(i)) continue;
    tabs->setCurrentIndex(i);
    QApplication::processEvents();
    ok = grab().save(QDir(dir).filePath(tabs->widget(i)->objectName() + QStringLiteral(".png"))) && ok;
  }
  tabs->setCurrentIndex(before);
  return ok;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // While a command runs, the window stays.
  if (form1_.CommandRunning()) {
    event->ignore();
    return;
  }
  host().Run([this] { form1_.RunEvent([this] { form1_.FormClose(); }); });
  event->accept();
}

}  // namespace qv
