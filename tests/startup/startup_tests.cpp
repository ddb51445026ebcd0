// Start-up and shut-down of the main window in a temporary start directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <filesystem>

#include "core/form1.h"
#include "core/settings.h"
#include "platform/device_context.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/test_support.h"

namespace qv {
namespace {

using test::CopyDataFiles;
using test::ScopedCurrentDirectory;
using test::TempDir;

// Holds a temporary start directory with copies of the data files. Start makes it the current
// directory only while the create event runs, and turns a ProgramExit into its code.
class Startup : public ::testing::Test {
 protected:
  Startup() { CopyDataFiles(dir.path()); }
  // Runs the create event in the start directory; returns the exit code, or
  // -1 when the program goes on.
  int Start() {
    ScopedCurrentDirectory cd(dir.path());
    try {
      form.Create();
    } catch (const ProgramExit& e) {
      return e.code;
    }
    return -1;
  }
  TempDir dir;
  ScriptedHost host;
  TForm1 form{host};
};

// With a settings file present, start-up opens on TabSheet7, reports nothing, and both shows and
// stores the codes 1, 1, 1.
TEST_F(Startup, OpensOnTheSettingsPageWithTheUnitsOfTheSettingsFile) {
  dir.Write("Settings.ini", "Gon\r\nFeet\r\nENZ\r\n");
  ASSERT_EQ(Start(), -1);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(host.exceptions.empty());
  EXPECT_EQ(form.PageControl1->ActivePage(), form.TabSheet7);
  EXPECT_EQ(form.ComboBoxAngle->Text(), "Gon");
  EXPECT_EQ(form.ComboBoxLength->Text(), "Feet");
  EXPECT_EQ(form.ComboBoxCoordinate->Text(), "E - N - Z");
  const Units& u = form.st().units;
  EXPECT_EQ((std::array{u.AngleUnit, u.LengthUnit, u.CoordinateOrder}), (std::array{1, 1, 1}));
  // The stored start directory must equal the canonical form of the temporary path, not the path
  // as given.
  EXPECT_EQ(form.st().StartDirectory, std::filesystem::canonical(dir.path()).string());
  EXPECT_EQ(form.st().ViewHeight, 445);
  EXPECT_EQ(form.st().ViewWidth, 746);
  // The user-interface text and both symbol tables are in.
  EXPECT_EQ(form.Find("Form1")->Caption(), "QVTOOLS");
  EXPECT_EQ(form.Button1->Caption(), "打开文件");
  EXPECT_EQ(form.st().symbols.PointSymbolCodes[186], 1186);
  EXPECT_EQ(form.st().symbols.LineSymbolCodes[277], 2277);
  EXPECT_EQ(FieldText(form.st().symbols.PointSymbolNames[10], 128), "GPS点");
}

// Without a settings file, start-up writes the default words and leaves the combo boxes and
// headings at code 0.
TEST_F(Startup, MissingSettingsFileIsWrittenWithTheDefaults) {
  ASSERT_EQ(Start(), -1);
  EXPECT_EQ(dir.Read("Settings.ini"), "Degree\r\nMeter\r\nNEZ\r\n");
  EXPECT_EQ(form.ComboBoxAngle->ItemIndex(), 0);
  EXPECT_EQ(form.StringGrid1->Cell(2, 0), "N");
}

// Each case removes one file in a fresh directory with its own host and form, so removals do not
// add up. Every case must end with exit code 1 and exactly one message captioned "Error"; its text
// differs between the language file and the symbol tables.
TEST_F(Startup, MissingStartFileShowsItsMessageAndExits) {
  struct Case {
    const char* missing;
    const char* message;
  } cases[] = {{"Edit_Language.txt", "Can not open input file"},
               {"b01.lib", "Cannot open input file"},
               {"b02.lib", "Cannot open input file"}};
  for (const auto& c : cases) {
    TempDir d;
    CopyDataFiles(d.path());
    std::filesystem::remove(d.File(c.missing));
    ScriptedHost h;
    TForm1 f(h);
    ScopedCurrentDirectory cd(d.path());
    int code = -1;
    try {
      f.Create();
    } catch (const ProgramExit& e) {
      code = e.code;
    }
    EXPECT_EQ(code, 1) << c.missing;
    ASSERT_EQ(h.messages.size(), 1u) << c.missing;
    EXPECT_EQ(h.messages[0].text, c.message);
    EXPECT_EQ(h.messages[0].caption, "Error");
  }
}

// The point table is read before the line table, so its codes are filled while the line codes stay
// 0.
TEST_F(Startup, MissingLineTableEndsAfterThePointTableWasRead) {
  std::filesystem::remove(dir.File("b02.lib"));
  EXPECT_EQ(Start(), 1);
  EXPECT_EQ(form.st().symbols.PointSymbolCodes[1], 1001);
  EXPECT_EQ(form.st().symbols.LineSymbolCodes[1], 0);
}

// The settings file goes to the stored start directory even when another directory is current at
// close time.
TEST_F(Startup, ClosingWritesTheSettingsIntoTheStartDirectory) {
  ASSERT_EQ(Start(), -1);
  form.ComboBoxAngle->UserSelect(2);
  TempDir elsewhere;  // a file dialog left another directory current
  ScopedCurrentDirectory cd(elsewhere.path());
  form.Close();
  EXPECT_EQ(dir.Read("Settings.ini"), "Mil\r\nMeter\r\nNEZ\r\n");
  EXPECT_FALSE(FileExists(elsewhere.File("Settings.ini")));
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(Startup, ClosingReportsASettingsFileThatCannotBeWritten) {
  ASSERT_EQ(Start(), -1);
  // A start directory that does not exist makes the write fail. The message must be the one
  // WriteFailureMessage builds for a missing folder with ENOENT.
  form.st().StartDirectory = dir.File("gone");  // no such directory
  form.Close();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].caption, "错误信息");
  EXPECT_EQ(host.messages[0].text,
            WriteFailureMessage(dir.File("gone/Settings.ini"), {WriteFault::NoFolder, ENOENT}));
}

// The message says whether the old settings file stayed or none was written.
TEST_F(Startup, ClosingSaysWhatBecameOfTheSettingsFile) {
  ASSERT_EQ(Start(), -1);
  const std::string start = form.st().StartDirectory;
  const struct {
    const char* what;
    std::string startDirectory;
    std::string message;
  } cases[] = {
      {"no folder", start + "/gone",
       "无法保存文件: " + start + "/gone/Settings.ini\r\n所在的文件夹不存在或无法访问, 没有写入文件。"},
      {"read-only", start,
       "无法保存文件: " + start + "/Settings.ini\r\n文件是只读的, 原文件没有改变。"},
  };
  // Making the file read-only gives the second case its failure; the first case fails earlier
  // because its folder does not exist.
  ASSERT_EQ(::chmod(dir.File("Settings.ini").c_str(), 0444), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.messages.clear();
    form.st().StartDirectory = c.startDirectory;
    form.Close();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "错误信息");
    EXPECT_EQ(host.messages[0].text, c.message);
  }
  // Neither close replaced the file, so it still holds what start-up wrote.
  EXPECT_EQ(dir.Read("Settings.ini"), "Degree\r\nMeter\r\nNEZ\r\n");
}

// Every page but TabSheet6 is selected through the user path with a recording canvas in place.
// Only selecting TabSheet6 records draw calls.
TEST_F(Startup, OnlyTheDrawingPageRedrawsTheMap) {
  ASSERT_EQ(Start(), -1);
  RecordingDC dc;
  form.Image1->Canvas = &dc;
  for (TTabSheet* page : form.PageControl1->Pages) {
    if (page == form.TabSheet6) continue;
    form.PageControl1->UserSelect(page);
  }
  EXPECT_TRUE(dc.calls.empty());
  form.PageControl1->UserSelect(form.TabSheet6);
  EXPECT_FALSE(dc.calls.empty());
}

// Every control of the event table runs its handler; every menu item that
// is not a sub-menu is bound.
TEST(Form1Events, EveryEventIsBound) {
  ScriptedHost host;
  TForm1 form(host);
  for (TComponent* c : form.Components()) {
    if (auto* m = dynamic_cast<TMenuItem*>(c)) {
      EXPECT_EQ(static_cast<bool>(m->OnClick), m->Items.empty()) << c->Name();
    } else if (auto* b = dynamic_cast<TButton*>(c)) {
      EXPECT_TRUE(b->OnClick) << c->Name();
    }
  }
  for (TComboBox* cb : {form.ComboBoxAngle, form.ComboBoxLength, form.ComboBoxCoordinate})
    EXPECT_TRUE(cb->OnChange) << cb->Name();
  for (TEdit* e : {form.Edit21, form.Edit22, form.Edit25, form.Edit26})
    EXPECT_TRUE(e->OnChange) << e->Name();
  EXPECT_TRUE(form.PageControl1->OnChange);
  EXPECT_TRUE(form.ListBox1->OnClick);
  EXPECT_TRUE(form.StringGrid9->OnSelectCell);
  EXPECT_TRUE(form.StringGrid5->OnMouseDown);
  EXPECT_TRUE(form.StringGrid6->OnMouseDown);
  EXPECT_TRUE(form.Image1->OnMouseDown && form.Image1->OnMouseMove && form.Image1->OnMouseUp);
  // A user's choice in a combo box runs its handler; the program's does not.
  form.ComboBoxAngle->SetItemIndex(1);
  EXPECT_EQ(form.st().units.AngleUnit, 0);
  form.ComboBoxAngle->UserSelect(1);
  EXPECT_EQ(form.st().units.AngleUnit, 1);
}

}  // namespace
}  // namespace qv
