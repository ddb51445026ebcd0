// The file dialogs of the commands, as the user meets them (offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/form1.h"
#include "platform/text.h"
#include "qt/qt_host.h"
#include "qt/translation.h"
#include "recording_host.h"
#include "support/test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// What a file dialog showed when it opened.
struct Seen {
  QString folder, typed;
  QStringList filters, listed;
  bool opened = false;
};

class FileDialogs : public ::testing::Test {
 protected:
  FileDialogs() {
    fs::create_directory(other);
    form.PageControl1->SetActivePage(form.TabSheet1);  // the known points
  }
  ~FileDialogs() override { EXPECT_TRUE(host.messages.empty()) << host.messages.front(); }

  // Runs a command; its file dialog is looked at and then given the name to
  // type and Enter (a null name cancels).
  Seen Run(void (TForm1::*command)(), const QString& type) {
    Seen seen;
    // A timer of a command that showed no dialog must not outlive its run.
    auto step = std::make_shared<std::function<void()>>([&] {
      auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dlg) return;
      seen.opened = true;
      seen.folder = dlg->directory().absolutePath();
      seen.typed = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
      auto* types = dlg->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      for (int i = 0; i < types->count(); ++i) seen.filters << types->itemText(i);
      if (listFolder) seen.listed = Listed(*dlg);
      if (type.isNull()) {
        dlg->reject();
        return;
      }
      dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(type);
      static_cast<QDialog*>(dlg)->accept();  // as the Open or Save button
      if (dlg->isVisible()) dlg->reject();  // refused: the test sees no file
    });
    QTimer::singleShot(0, [step] {
      if (*step) (*step)();
    });
    form.RunEvent([&] { (form.*command)(); });
    *step = nullptr;
    return seen;
  }

  // The files the dialog lists in its folder, once the folder has been read.
  static QStringList Listed(QFileDialog& dlg) {
    auto* model = dlg.findChild<QFileSystemModel*>();
    if (!model) return {};
    const QString dir = dlg.directory().absolutePath();
    QModelIndex root = model->index(dir);
    if (model->canFetchMore(root)) model->fetchMore(root);
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    for (int i = 0; i < 100 && model->rowCount(root) == 0; ++i) loaded.wait(100);
    QStringList names;
    for (int r = 0; r < model->rowCount(root); ++r) names << model->fileName(model->index(r, 0, root));
    names.sort();
    return names;
  }

  test::TempDir tmp;
  std::string other = tmp.File("other");
  test::ScopedCurrentDirectory cwd{tmp.path()};
  RecordingHost host;
  TForm1 form{host};
  bool listFolder = false;  // wait for the dialog's listing of its folder
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

TEST(FileDialogFilters, PairsBecomeDialogFiltersThatNameTheirPatternsOnce) {
  const QString qvr = QStringLiteral("QAVIR6 files (*.qvr) (*.qvr)");
  struct Case {
    std::string filter;
    QStringList expected;
  } cases[] = {
      {"QAVIR6 files (*.qvr)|*.qvr|All files (*.*)|*.*", {qvr, QStringLiteral("All files (*.*) (*)")}},
      {"Text|*.txt|All|*.*", {QStringLiteral("Text (*.txt) (*.txt)"), QStringLiteral("All (*) (*)")}},
      {"Points|*.dat;*.txt", {QStringLiteral("Points (*.dat *.txt) (*.dat *.txt)")}},
      {"|*.dxf", {QStringLiteral("*.dxf (*.dxf)")}},
      {"", {}},
      {"odd", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FileDialogFilters(c.filter), c.expected) << c.filter;
}

TEST(FileDialogFilters, DefaultExtensionAndFit) {
  const std::string cass = "CASS (*.dat)|*.dat|All files (*.*)|*.*";
  EXPECT_EQ(DefaultExtension(cass, 1), QStringLiteral("dat"));
  EXPECT_EQ(DefaultExtension(cass, 2), QStringLiteral("dat")) << "all files: the command's own";
  EXPECT_EQ(DefaultExtension("Text files (*.Txt)|*.Txt", 1), QStringLiteral("txt"));
  EXPECT_EQ(DefaultExtension("All|*.*", 1), QString());
  EXPECT_TRUE(FitsPatterns(QStringLiteral("a.TXT"), FilterPatterns("T|*.txt", 1)));
  EXPECT_FALSE(FitsPatterns(QStringLiteral("survey.qvr"), FilterPatterns("T|*.txt|All|*.*", 1)));
  EXPECT_TRUE(FitsPatterns(QStringLiteral("survey"), FilterPatterns("T|*.txt|All|*.*", 2)));
  EXPECT_TRUE(FilterPatterns("T|*.txt", 2).isEmpty());
}

// A CASS export typed as "kp_cass" is written as kp_cass.dat, although the
// last command was a project save; the project's name is not offered.
TEST_F(FileDialogs, SaveTakesTheExtensionOfItsOwnFilter) {
  Seen save = Run(&TForm1::Button2Click, Q(tmp.File("survey")));
  ASSERT_TRUE(save.opened);
  EXPECT_EQ(save.filters, (QStringList{QStringLiteral("QAVIR6 files (*.qvr)"), QStringLiteral("All files (*.*)")}));
  EXPECT_TRUE(fs::is_regular_file(tmp.File("survey.qvr")));

  Seen cass = Run(&TForm1::CASS1Click, QStringLiteral("kp_cass"));
  ASSERT_TRUE(cass.opened);
  EXPECT_EQ(cass.typed, QString()) << "survey.qvr does not fit *.dat";
  EXPECT_EQ(cass.filters, (QStringList{QStringLiteral("CASS (*.dat)"), QStringLiteral("All files (*.*)")}));
  EXPECT_EQ(form.SaveDialog1->FileName, tmp.File("kp_cass.dat"));
  EXPECT_TRUE(fs::is_regular_file(tmp.File("kp_cass.dat")));
  EXPECT_FALSE(fs::exists(tmp.File("kp_cass.qvr")));

  // The next CASS export offers the name kept, in the folder used last.
  Seen again = Run(&TForm1::CASS1Click, QString());
  EXPECT_EQ(again.typed, QStringLiteral("kp_cass.dat"));
  EXPECT_EQ(again.folder, Q(tmp.path()));
}

// The text import neither lists nor preselects the project opened last, so
// an Enter key cannot read a binary file into the known points.
TEST_F(FileDialogs, OpenOffersOnlyFilesItsFilterShows) {
  tmp.Write("survey.qvr", std::string("QVR\0\1\2", 6));
  tmp.Write("points.txt", "A,1000,2000,10,\r\n");
  form.OpenDialog1->FileName = tmp.File("survey.qvr");
  listFolder = true;
  Seen import = Run(&TForm1::N5Click, QString());
  listFolder = false;
  ASSERT_TRUE(import.opened);
  EXPECT_EQ(import.typed, QString());
  EXPECT_EQ(import.listed.join(QLatin1Char(' ')).toStdString(), "other points.txt");
  EXPECT_EQ(import.filters, (QStringList{QStringLiteral("Text files (*.Txt)"), QStringLiteral("All files (*.*)")}));
  // Enter on the empty name opens nothing.
  EXPECT_TRUE(Run(&TForm1::N5Click, QStringLiteral("")).opened);
  EXPECT_TRUE(form.StringGrid1->Cell(0, 1).empty());

  // A kept name that fits is offered.
  form.OpenDialog1->FileName = tmp.File("points.txt");
  EXPECT_EQ(Run(&TForm1::N5Click, QString()).typed, QStringLiteral("points.txt"));
}

// Within a run, a dialog opens in the folder that a file dialog used last,
// whichever dialog that was.
TEST_F(FileDialogs, DialogsOpenInTheFolderUsedLast) {
  EXPECT_EQ(Run(&TForm1::Button1Click, QString()).folder, Q(tmp.path())) << "the start folder at first";
  tmp.Write("other/points.txt", "A,1000,2000,10,\r\n");
  Seen import = Run(&TForm1::N5Click, Q(other + "/points.txt"));
  EXPECT_EQ(form.StringGrid1->Cell(0, 1), "A");
  EXPECT_EQ(Run(&TForm1::CASS1Click, QString()).folder, Q(other));
  EXPECT_EQ(Run(&TForm1::Button1Click, QString()).folder, Q(other));
}

// With Qt's Chinese translation, the standard buttons and the file dialog
// speak Chinese like the program.
TEST(StandardDialogs, SpeakChinese) {
  QTranslator* translator = InstallQtChineseTranslation();
  ASSERT_NE(translator, nullptr) << "Qt's Chinese translation (qt6-translations-l10n) is not installed";
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("QVTOOLS"), QStringLiteral("text"), QMessageBox::Ok);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text().toStdString(), U8(u8"确定"));
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().toStdString(), U8(u8"取消"));
  EXPECT_EQ(buttons->button(QDialogButtonBox::Save)->text().toStdString().rfind(U8(u8"保存"), 0), 0u);
  QCoreApplication::removeTranslator(translator);
  delete translator;
}

}  // namespace
}  // namespace qv
