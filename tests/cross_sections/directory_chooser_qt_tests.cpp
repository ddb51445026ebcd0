// The directory chooser as a Qt dialog (offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "exchange/directory_chooser.h"
#include "platform/text.h"
#include "qt/directory_chooser_qt.h"
#include "support/test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

QApplication& App() {
  static int argc = 1;
  static char name[] = "directory_chooser_qt_tests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

class DirectoryChooserDialog : public ::testing::Test {
 protected:
  DirectoryChooserDialog() { App(); }

  // Runs the steps one after another inside the dialog's modal loop; a
  // dialog still open after the last step is closed, so a test never hangs.
  int Run(std::vector<std::function<void(QDialog&)>> steps) {
    auto next = std::make_shared<std::function<void(size_t)>>();
    *next = [this, steps, next](size_t i) {
      auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dlg) return;
      if (i == steps.size()) {
        dlg->reject();
        return;
      }
      steps[i](*dlg);
      QTimer::singleShot(0, [next, i] {
        if (*next) (*next)(i + 1);  // not after this run has ended
      });
    };
    QTimer::singleShot(0, [next] { (*next)(0); });
    std::string dir;
    int result = ChooseDirectoryWith(form, nullptr, dir) ? mrOk : form.ModalResult;
    chosen = dir;
    *next = nullptr;
    return result;
  }
  static QListWidget& List(QDialog& d) { return *d.findChild<QListWidget*>("DirectoryListBox1"); }
  static QComboBox& Drives(QDialog& d) { return *d.findChild<QComboBox*>("DriveComboBox1"); }
  static void Ok(QDialog& d) { d.findChild<QPushButton*>("Button1")->click(); }
  static void Open(QDialog& d, const QString& name) {
    auto found = List(d).findItems(name, Qt::MatchEndsWith);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    emit List(d).itemActivated(found.front());
  }

  test::TempDir tmp;
  bool tree = [this] { return fs::create_directory(tmp.File("sub")); }();
  test::ScopedCurrentDirectory cwd{tmp.path()};
  ScriptedHost host;
  TForm2 form{host};
  std::string chosen;
};

TEST_F(DirectoryChooserDialog, OkGivesTheDirectoryOpened) {
  QString title, button;
  int result = Run({[&](QDialog& d) {
                      title = d.windowTitle();
                      button = d.findChild<QPushButton*>("Button1")->text();
                      Open(d, "sub");
                    },
                    [&](QDialog& d) {
                      EXPECT_TRUE(List(d).currentItem()->text().endsWith("sub"));
                      Ok(d);
                    }});
  EXPECT_EQ(title.toStdString(), U8(u8"目录选择"));
  EXPECT_EQ(button.toStdString(), U8(u8"确定"));
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(chosen, tmp.File("sub"));
  EXPECT_FALSE(form.Self->Visible());
  // The next run starts where the last one ended.
  EXPECT_EQ(Run({[&](QDialog& d) { Ok(d); }}), mrOk);
  EXPECT_EQ(chosen, tmp.File("sub"));
}

TEST_F(DirectoryChooserDialog, ClosingCancels) {
  EXPECT_EQ(Run({[&](QDialog& d) { Open(d, "sub"); }, [&](QDialog& d) { d.close(); }}), mrCancel);
  EXPECT_EQ(chosen, "");
  EXPECT_EQ(form.Directory(), tmp.File("sub")) << "the directory opened stays";
}

TEST_F(DirectoryChooserDialog, DriveListSwitchesTheDirectoryList) {
  form.SetDrives({"/", tmp.path()});
  // BeginModal reads the system's drives again: keep the test's drives.
  int result = Run({[&](QDialog& d) {
                      form.SetDrives({"/", tmp.path()});
                      ASSERT_EQ(Drives(d).count(), 2);
                      emit Drives(d).activated(1);
                    },
                    [&](QDialog& d) {
                      EXPECT_EQ(Drives(d).currentIndex(), 1);
                      EXPECT_EQ(List(d).item(0)->text().toStdString(), tmp.path());
                      Ok(d);
                    }});
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(chosen, tmp.path());
}

}  // namespace
}  // namespace qv
