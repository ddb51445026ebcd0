/*
 * Builds the Qt main window over a form and host, fills two grids and some edit boxes with sample
 * values, and saves PNG grabs of two tab pages, a message box and a file dialog. Nothing is
 * asserted; the test only produces images. The translation is installed after the page grabs, so
 * only the message box and the dialog are grabbed with it in place.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QFileDialog>
#include <QFont>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>
#include "core/form1.h"
#include "platform/text.h"
#include "qt/main_window.h"
#include "qt/qt_text.h"
#include "qt/translation.h"
#include "qt/qt_host.h"
namespace qv {
TEST(Scratch, Shots) {
  QFont font(QStringLiteral("WenQuanYi Zen Hei"));
  font.setPixelSize(12);
  QApplication::setFont(font);
  QtHost host;
  TForm1 form(host);
  MainWindow win(form, host);
  win.ShowCentred();
  for (int r = 1; r < 4; ++r) {
    form.StringGrid1->SetCell(0, r, "K" + std::to_string(r));
    form.StringGrid1->SetCell(2, r, "3400123.456");
    form.StringGrid1->SetCell(3, r, "39512345.678");
    form.StringGrid1->SetCell(4, r, "1234.567");
    form.StringGrid9->SetCell(2, r, "ST" + std::to_string(r));
    form.StringGrid9->SetCell(3, r, "BS-K12+345.678");
    form.StringGrid9->SetCell(4, r, "3400123.456");
    form.StringGrid9->SetCell(5, r, "512345.678");
  }
  form.Edit15->SetText("BS-K12+345.678");
  form.Edit24->SetText("BS-K12+345.678");
  form.Edit10->SetText("3400123.456");
  form.Edit9->SetText(Utf8ToGbk("后视点名称七字"));
  auto* tabs = qobject_cast<QTabWidget*>(win.WidgetOf("PageControl1"));
  for (const char* p : {"TabSheet1", "TabSheet11"}) {
    tabs->setCurrentWidget(win.WidgetOf(p));
    QApplication::processEvents();
    win.grab().save(QStringLiteral("/tmp/qtui_shots/scratch_%1.png").arg(p));
  }
  InstallQtChineseTranslation();
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("QVTOOLS"), ToQt(Utf8ToGbk("x")), QMessageBox::Ok);
  box.show(); QApplication::processEvents();
  box.grab().save("/tmp/qtui_shots/scratch_box.png");
  // The timer is armed before the save call so that, when it fires during the event processing
  // that call runs, it grabs the active modal widget and rejects it. When no modal widget is open,
  // it does nothing.
  QTimer::singleShot(300, [] {
    auto* d = QApplication::activeModalWidget();
    if (d) { d->grab().save("/tmp/qtui_shots/scratch_filedialog.png"); static_cast<QDialog*>(d)->reject(); }
  });
  form.SaveDialog1->Filter = "QAVIR6 files (*.qvr)|*.qvr|All files (*.*)|*.*";
  host.ExecuteSave(*form.SaveDialog1);
}
}
