// The directory chooser as a Qt dialog (offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "core/form1.h"
#include "exchange/cross_sections.h"
#include "exchange/directory_chooser.h"
#include "platform/text.h"
#include "qt/directory_chooser_qt.h"
#include "support/test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary directory holding "sub" and makes it the current directory
// before the chooser form is built, so the dialog opens on that directory.
class DirectoryChooserDialog : public ::testing::Test {
 protected:

  // Runs the steps one after another inside the dialog's modal loop; a
  // dialog still open after the last step is noted in leftOpen and closed,
  // so a test never hangs.
  void Drive(std::vector<std::function<void(QDialog&)>> steps, const std::function<void()>& run) {
    // Cleared first so that a value from an earlier run cannot leak into this one.
    leftOpen = false;
    // The shared pointer lets the recursive step function and its queued timers reach the same
    // callable. Setting it to null after run() drops the lambda, and with it the lambda's own copy
    // of the pointer, so nothing keeps the steps alive.
    auto next = std::make_shared<std::function<void(size_t)>>();
    *next = [this, steps, next](size_t i) {
      // A step looks up the modal dialog afresh each time. If the previous step already closed it,
      // none is found and the chain ends without setting leftOpen.
      auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dlg) return;
      // Every step ran and the dialog is still open: record that and reject it, so the modal loop
      // inside run() returns.
      if (i == steps.size()) {
        leftOpen = true;
        dlg->reject();
        return;
      }
      steps[i](*dlg);
      // Each following step is queued through a zero-delay timer, so it runs only after the event
      // loop has handled what the previous step set off, such as the list refilling after an item
      // is activated.
      QTimer::singleShot(0, [next, i] {
        if (*next) (*next)(i + 1);  // not after this run has ended
      });
    };
    // The first step has to be queued before run(), because run() enters the modal loop and
    // returns only once the dialog closes.
    QTimer::singleShot(0, [next] { (*next)(0); });
    run();
    *next = nullptr;
  }
  int Run(std::vector<std::function<void(QDialog&)>> steps) {
    int result = mrNone;
    Drive(std::move(steps), [&] {
      std::string dir;
      // A true return counts as mrOk; otherwise the form's ModalResult tells cancel apart from the
      // rest. dir is copied to chosen even on cancel, so the tests can check that it stayed empty.
      result = ChooseDirectoryWith(form, nullptr, dir) ? mrOk : form.ModalResult;
      chosen = dir;
    });
    return result;
  }
  // These helpers find widgets by object name and dereference the result without a check, so a
  // renamed widget crashes the test rather than failing it.
  static QListWidget& List(QDialog& d) { return *d.findChild<QListWidget*>("DirectoryListBox1"); }
  static QComboBox& Drives(QDialog& d) { return *d.findChild<QComboBox*>("DriveComboBox1"); }
  static void Ok(QDialog& d) { d.findChild<QPushButton*>("Button1")->click(); }
  static void Escape(QDialog& d) {
    // The key press goes straight to the dialog, and a QDialog answers Escape by rejecting.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&d, &press);
  }
  static void Open(QDialog& d, const QString& name) {
    // MatchEndsWith finds the entry by the tail of its text. Exactly one match is required: an
    // ASSERT failure returns from this helper only, so the calling step carries on.
    auto found = List(d).findItems(name, Qt::MatchEndsWith);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    // Emitting itemActivated does what a double-click or Enter on the entry would do.
    emit List(d).itemActivated(found.front());
  }

  test::TempDir tmp;
  // Members are built in declaration order, so "sub" exists before cwd moves into tmp and before
  // form reads the directory.
  bool tree = [this] { return fs::create_directory(tmp.File("sub")); }();
  test::ScopedCurrentDirectory cwd{tmp.path()};
  ScriptedHost host;
  TForm2 form{host};
  std::string chosen;
  bool leftOpen = false;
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
  EXPECT_FALSE(leftOpen) << "\"确定\" closes the dialog";
  EXPECT_EQ(chosen, tmp.File("sub"));
  EXPECT_FALSE(form.Self->Visible());
  // The next run starts where the last one ended.
  EXPECT_EQ(Run({[&](QDialog& d) { Ok(d); }}), mrOk);
  EXPECT_EQ(chosen, tmp.File("sub"));
}

TEST_F(DirectoryChooserDialog, ClosingOrEscapeCancels) {
  // The unary plus turns the captureless lambda into a plain function pointer, so both elements
  // have the same type and the initializer list can deduce it.
  for (auto close : {+[](QDialog& d) { d.close(); }, &Escape}) {
    EXPECT_EQ(Run({[&](QDialog& d) { Open(d, "sub"); }, close}), mrCancel);
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(chosen, "");
    // Cancelling keeps the directory that was opened, so it is reset to tmp so that the next pass
    // can find "sub" in the listing again.
    EXPECT_EQ(form.Directory(), tmp.File("sub")) << "the directory opened stays";
    ASSERT_TRUE(form.SetDirectory(tmp.path()));
  }
}

// The cross-section exports with the dialog: "确定" closes it and the files
// are written into the directory chosen; the close box or Escape writes
// nothing.
TEST_F(DirectoryChooserDialog, ExportsRunAfterOkOnly) {
  // Sends the main form's request for a directory to the fixture's chooser form, so the Qt dialog
  // actually appears during each export.
  struct ChooserHost : ScriptedHost {
    TForm2* chooser = nullptr;
    bool ChooseDirectory(std::string& dir) override { return ChooseDirectoryWith(*chooser, nullptr, dir); }
  } mainHost;
  mainHost.chooser = &form;
  TForm1 main(mainHost);
  TDMCLASS section;
  CopyToField(section.name, sizeof section.name, "K1");
  section.offset[0] = 1;
  section.elevation[0] = 2;
  section.last = 0;
  main.st().sections.CrossSectionList.push_back(section);
  main.ListBox1->AddItem("K1");
  const std::string out = tmp.File("sub");
  // Both export commands are called through member pointers, and the same close-then-OK sequence
  // is run for each one.
  for (auto command : {&TForm1::N4Click, &TForm1::DXF2Click}) {
    for (auto close : {+[](QDialog& d) { d.close(); }, &Escape}) {
      Drive({[&](QDialog& d) { Open(d, "sub"); }, close},
            [&] { main.RunEvent([&] { (main.*command)(); }); });
      EXPECT_FALSE(leftOpen);
      // The output directory must still be empty after a cancel, which shows that nothing was
      // written.
      EXPECT_TRUE(fs::is_empty(out));
      ASSERT_TRUE(form.SetDirectory(tmp.path()));
    }
    Drive({[&](QDialog& d) { Open(d, "sub"); }, &Ok}, [&] { main.RunEvent([&] { (main.*command)(); }); });
    EXPECT_FALSE(leftOpen) << "no modal window is left open after \"确定\"";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(fs::is_empty(out));
    // The written files are removed so that the next command's emptiness check starts from an
    // empty directory.
    for (const auto& e : fs::directory_iterator(out)) fs::remove(e.path());
    ASSERT_TRUE(form.SetDirectory(tmp.path()));
  }
  EXPECT_TRUE(mainHost.exceptions.empty());
  EXPECT_TRUE(mainHost.messages.empty());
}

TEST_F(DirectoryChooserDialog, DriveListSwitchesTheDirectoryList) {
  // The fake drive list puts tmp at index 1, so activating index 1 switches to tmp.
  form.SetDrives({"/", tmp.path()});
  // BeginModal reads the system's drives again: keep the test's drives.
  int result = Run({[&](QDialog& d) {
                      form.SetDrives({"/", tmp.path()});
                      ASSERT_EQ(Drives(d).count(), 2);
                      // activated(1) stands for the user picking the second drive in the combo
                      // box.
                      emit Drives(d).activated(1);
                    },
                    [&](QDialog& d) {
                      EXPECT_EQ(Drives(d).currentIndex(), 1);
                      // Once the drive is switched, the first list entry is that drive's root,
                      // which here is tmp itself.
                      EXPECT_EQ(List(d).item(0)->text().toStdString(), tmp.path());
                      Ok(d);
                    }});
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(chosen, tmp.path());
}

}  // namespace
}  // namespace qv

// The application object lives in main, so that everything it made (the
// keyboard of a key event among them) goes before it.
int main(int argc, char** argv) {
  // Offscreen is set only when no platform is given, so a platform named by the caller still
  // applies.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
