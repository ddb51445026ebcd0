// The settings file, the unit combo boxes and the re-expression of the
// values shown when the user picks another unit or coordinate order.
#include <gtest/gtest.h>

#include <cstring>

#include "core/form1.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/test_support.h"

namespace qv {
namespace {

using test::TempDir;

// ParseSettings takes three words in order: angle unit, length unit, coordinate order. Blank lines
// use up no slot. A word that names no unit of its slot, and a missing word, both give code 0.
// Matching is case-sensitive: "gon" gives 0 where "Gon" gives 1.
TEST(Settings, FileWords) {
  struct Case {
    const char* text;
    Units expected;
  } cases[] = {
      {"Gon\r\nFeet\r\nENZ\r\n", {1, 1, 1}},
      {"Mil", {2, 0, 0}},
      {"gon\nInterFeet\nENZ", {0, 2, 1}},
      {"\r\n\r\nDegree\r\n\r\nFeet  ENZ trailing words", {0, 1, 1}},
      {"Meter Gon NEZ", {0, 0, 0}},  // each word belongs to its own line
      {"", {0, 0, 0}},
  };
  for (const auto& c : cases) {
    Units u;
    ParseSettings(c.text, u);
    EXPECT_EQ(u.AngleUnit, c.expected.AngleUnit) << c.text;
    EXPECT_EQ(u.LengthUnit, c.expected.LengthUnit) << c.text;
    EXPECT_EQ(u.CoordinateOrder, c.expected.CoordinateOrder) << c.text;
  }
  // SettingsText writes the word for each code, followed by CRLF, in the same slot order the
  // parser reads.
  EXPECT_EQ(SettingsText({2, 2, 1}), "Mil\r\nInterFeet\r\nENZ\r\n");
  // A code without a word gives an empty line.
  EXPECT_EQ(SettingsText({7, 0, -1}), "\r\nMeter\r\n\r\n");
}

// ApplyHeaderUnits takes a code only when it is known for its field, and otherwise keeps the old
// value. Angle 3 and 1000000, length -1, and order 2 or 7 are refused, while angle 0 or 1, length
// 0 or 2, and order 0 or 1 are taken.
TEST(Settings, HeaderUnitsTakeOnlyKnownCodes) {
  struct Case {
    int angle, length, order;
    Units expected;
  } cases[] = {
      {1, 2, 1, {1, 2, 1}},
      {3, -1, 2, {2, 1, 0}},
      {0, 0, 0, {0, 0, 0}},
      {1000000, 2, 7, {2, 2, 0}},
  };
  for (const auto& c : cases) {
    // Starting from non-zero codes makes a refused code show up as the old value, rather than
    // being mistaken for an accepted 0.
    Units u{2, 1, 0};
    ApplyHeaderUnits(u, c.angle, c.length, c.order);
    EXPECT_EQ(u.AngleUnit, c.expected.AngleUnit);
    EXPECT_EQ(u.LengthUnit, c.expected.LengthUnit);
    EXPECT_EQ(u.CoordinateOrder, c.expected.CoordinateOrder);
  }
}

// Gives each test a form whose start directory is a fresh temporary folder, so settings files are
// read and written there. Members are built in declaration order, so host must stay above the form
// built from it.
class UnitChange : public ::testing::Test {
 protected:
  UnitChange() {
    form.st().StartDirectory = dir.path();
  }
  void Row(TStringGrid* g, int row, std::initializer_list<const char*> cells, int first = 0) {
    int c = first;
    for (const char* s : cells) g->SetCell(c++, row, s);
  }
  std::vector<std::string> RowText(TStringGrid* g, int row, int from, int to) {
    std::vector<std::string> out;
    for (int c = from; c <= to; ++c) out.push_back(g->Cell(c, row));
    return out;
  }
  using V = std::vector<std::string>;
  TempDir dir;
  ScriptedHost host;
  TForm1 form{host};
};

// After loading, every listed grid reads E then N in its coordinate heading pair. Saving writes
// the words for codes {0, 2, 0}.
TEST_F(UnitChange, SettingsFileIsReadAndShown) {
  dir.Write("Settings.ini", "Gon\r\nFeet\r\nENZ\r\n");
  LoadSettings(form);
  EXPECT_EQ(form.ComboBoxAngle->Text(), "Gon");
  EXPECT_EQ(form.ComboBoxLength->Text(), "Feet");
  EXPECT_EQ(form.ComboBoxCoordinate->Text(), "E - N - Z");
  for (auto [g, c] : {std::pair{form.StringGrid1, 2}, {form.StringGrid2, 2}, {form.StringGrid7, 7},
                      {form.StringGrid5, 1}})
    EXPECT_EQ(RowText(g, 0, c, c + 1), (V{"E", "N"})) << g->Name();
  form.st().units = {0, 2, 0};
  ASSERT_TRUE(SaveSettings(form));
  EXPECT_EQ(dir.Read("Settings.ini"), "Degree\r\nInterFeet\r\nNEZ\r\n");
}

// Degrees to gon scales by 400/360, so 90.0000 becomes 100.0000, and 180 in row 1500 becomes 200.
// The length columns 3 and 4 of grid 3 stay as typed. Going back to degrees gives 350.0000, not
// -10.0000.
TEST_F(UnitChange, AngleUnit) {
  Row(form.StringGrid3, 1, {"a", "c", "90.0000", "1.000", "2.000"});
  Row(form.StringGrid3, 2, {"b", "c", "-10.0000"});
  Row(form.StringGrid7, 1, {"r1", "c", "90.0000", "45.3000"});
  Row(form.StringGrid7, 2, {"r2", "c", "90.0000", ""});
  Row(form.StringGrid3, 1500, {"far", "c", "180.0000"});  // stored past the row count
  form.ComboBoxAngle->UserSelect(1);
  EXPECT_TRUE(host.exceptions.empty());
  EXPECT_EQ(form.st().units.AngleUnit, 1);
  EXPECT_EQ(RowText(form.StringGrid3, 1, 2, 4), (V{"100.0000", "1.000", "2.000"}));
  EXPECT_EQ(form.StringGrid3->Cell(2, 2), "388.8889");  // -10 degrees = 350 degrees
  EXPECT_EQ(RowText(form.StringGrid7, 1, 2, 3), (V{"100.0000", "50.5556"}));
  EXPECT_EQ(form.StringGrid7->Cell(2, 2), "90.0000");  // column 3 empty: not converted
  EXPECT_EQ(form.StringGrid3->Cell(2, 1500), "200.0000");
  form.ComboBoxAngle->UserSelect(0);
  EXPECT_EQ(form.StringGrid3->Cell(2, 1), "90.0000");
  EXPECT_EQ(form.StringGrid3->Cell(2, 2), "350.0000");
}

// For 100 m, code 1 gives 328.083 while code 2 gives 328.084 in the resection test, so the two
// feet codes use different factors. A row with an empty height cell is left whole. The angle
// column of grid 3 and the number column of grid 6 are not touched.
TEST_F(UnitChange, LengthUnit) {
  Row(form.StringGrid1, 1, {"p1", "c", "100.000", "200.000", "10.000"});
  Row(form.StringGrid1, 2, {"p2", "c", "100.000", "200.000", ""});
  Row(form.StringGrid3, 1, {"s", "c", "90.0000", "100.000", "50.000"});
  Row(form.StringGrid6, 1, {"1", "100.000", "200.000", "300.000"});
  form.ComboBoxLength->UserSelect(1);
  EXPECT_TRUE(host.exceptions.empty());
  EXPECT_EQ(RowText(form.StringGrid1, 1, 2, 4), (V{"328.083", "656.167", "32.808"}));
  EXPECT_EQ(RowText(form.StringGrid1, 2, 2, 4), (V{"100.000", "200.000", ""}));
  EXPECT_EQ(RowText(form.StringGrid3, 1, 2, 4), (V{"90.0000", "328.083", "164.042"}));
  EXPECT_EQ(RowText(form.StringGrid6, 1, 0, 3), (V{"1", "328.083", "656.167", "984.250"}));
}

// Picking the unit already in force rewrites no cell: "-10.0000" keeps its sign and "1" is not
// reformatted to three decimals.
TEST_F(UnitChange, SameUnitChangesNothing) {
  Row(form.StringGrid3, 1, {"a", "c", "-10.0000", "10000050.000", "1"});
  Row(form.StringGrid1, 1, {"p", "c", "10000050.000", "1", "1"});
  form.ComboBoxAngle->UserSelect(0);
  form.ComboBoxLength->UserSelect(0);
  EXPECT_EQ(RowText(form.StringGrid3, 1, 2, 4), (V{"-10.0000", "10000050.000", "1"}));
  EXPECT_EQ(form.StringGrid1->Cell(2, 1), "10000050.000");
  // The order already in force rewrites only the headings.
  Row(form.StringGrid1, 0, {"x", "y"}, 2);
  form.ComboBoxCoordinate->UserSelect(0);
  EXPECT_EQ(RowText(form.StringGrid1, 0, 2, 3), (V{"N", "E"}));
  EXPECT_EQ(RowText(form.StringGrid1, 1, 2, 3), (V{"10000050.000", "1"}));
}

// Order 1 swaps the N and E columns of each grid and leaves Z in place. Swapped values are
// rewritten with three decimals, so "100.12345" becomes "100.123" and "1" becomes "1.000". Row 2
// of grid 5, whose E cell is empty, is not swapped.
TEST_F(UnitChange, CoordinateOrder) {
  Row(form.StringGrid1, 1, {"p", "c", "100.000", "200.000", "5.000"});
  Row(form.StringGrid2, 1, {"q", "c", "100.12345", "1"});
  Row(form.StringGrid7, 1, {"r", "c", "1", "2", "3", "4", "5", "7.000", "8.000", "9.000"});
  Row(form.StringGrid5, 1, {"1", "10.000", "20.000", "30.000"});
  Row(form.StringGrid5, 2, {"2", "10.000", ""});
  form.ComboBoxCoordinate->UserSelect(1);
  EXPECT_TRUE(host.exceptions.empty());
  EXPECT_EQ(RowText(form.StringGrid1, 1, 2, 4), (V{"200.000", "100.000", "5.000"}));
  EXPECT_EQ(RowText(form.StringGrid2, 1, 2, 3), (V{"1.000", "100.123"}));
  EXPECT_EQ(RowText(form.StringGrid7, 1, 7, 8), (V{"8.000", "7.000"}));
  EXPECT_EQ(RowText(form.StringGrid5, 1, 1, 3), (V{"20.000", "10.000", "30.000"}));
  EXPECT_EQ(RowText(form.StringGrid5, 2, 1, 2), (V{"10.000", ""}));
  EXPECT_EQ(RowText(form.StringGrid7, 0, 7, 8), (V{"E", "N"}));
}

// A cell that is not a number leaves every grid and the setting as they
// were and shows the conversion message.
TEST_F(UnitChange, NotANumberChangesNothing) {
  // Each case names a combo box and choice, plus the grid and column whose row 3 receives the bad
  // cell "12a".
  struct Case {
    TComboBox* box;
    int choice;
    TStringGrid* grid;
    int col;
  } cases[] = {
      {form.ComboBoxAngle, 1, form.StringGrid7, 3},
      {form.ComboBoxLength, 2, form.StringGrid6, 3},
      {form.ComboBoxLength, 2, form.StringGrid4, 7},
      {form.ComboBoxCoordinate, 1, form.StringGrid5, 2},
  };
  for (const auto& c : cases) {
    Row(form.StringGrid1, 1, {"p", "c", "100.000", "200.000", "5.000"});
    Row(form.StringGrid3, 1, {"s", "c", "90.0000", "1.000", "2.000"});
    Row(form.StringGrid4, 1, {"r", "90.0000", "90.0000", "1.000", "1.000", "1.000", "1.000", "1.000"});
    // Filling columns 1 to 9 of row 3 with numbers leaves the one bad cell as the only failure.
    for (int col = 1; col <= 9; ++col) c.grid->SetCell(col, 3, "1.000");
    c.grid->SetCell(c.col, 3, "12a");
    host.exceptions.clear();
    const Units before = form.st().units;
    // The other grids hold valid values, so the checks below pass only if nothing at all is
    // written once any cell fails.
    c.box->UserSelect(c.choice);
    ASSERT_EQ(host.exceptions.size(), 1u) << c.box->Name();
    EXPECT_EQ(host.exceptions[0], "'12a' is not a valid floating point value");
    EXPECT_EQ(c.box->ItemIndex(), 0);
    EXPECT_EQ(form.st().units.AngleUnit, before.AngleUnit);
    EXPECT_EQ(form.st().units.LengthUnit, before.LengthUnit);
    EXPECT_EQ(form.st().units.CoordinateOrder, before.CoordinateOrder);
    EXPECT_EQ(RowText(form.StringGrid1, 1, 2, 4), (V{"100.000", "200.000", "5.000"}));
    EXPECT_EQ(RowText(form.StringGrid3, 1, 2, 4), (V{"90.0000", "1.000", "2.000"}));
    EXPECT_EQ(form.StringGrid4->Cell(1, 1), "90.0000");
    EXPECT_EQ(form.StringGrid1->Cell(2, 0), "");  // headings untouched too
    // Clearing row 3 keeps the bad cell out of the next case, which may use another grid.
    c.grid->ClearRow(3);
  }
}

// Grid 4 keeps its columns under order 1. 90 and 45 degrees become 1600 and 800 mil (6400/360).
// Code 2 feet turn 100 into 328.084 and 200 into 656.168, without swapping columns 5 and 6. The
// empty column 4 neither fails nor stops the rest of the row.
TEST_F(UnitChange, ResectionGridFollowsTheUnitsWithFixedColumns) {
  Row(form.StringGrid4, 1, {"r", "90.0000", "45.0000", "100.000", "", "100.000", "200.000", "10.000"});
  form.ComboBoxAngle->UserSelect(2);
  form.ComboBoxLength->UserSelect(2);
  form.ComboBoxCoordinate->UserSelect(1);
  EXPECT_EQ(RowText(form.StringGrid4, 1, 1, 7),
            (V{"1600.0000", "800.0000", "328.084", "", "328.084", "656.168", "32.808"}));
}

// Two station records differing only in orientation mode stand behind two grid rows, and only the
// second row has empty backsight cells. The boxes are switched in the order length, angle,
// coordinate.
TEST_F(UnitChange, StationGridAndBoxesFollowTheUnitsAndOrder) {
  StationRecord s;
  std::strcpy(s.name, "S1");
  s.stationN = 100;
  s.stationE = 200;
  s.stationZ = 10;
  s.backsightN = 300;
  s.backsightE = 400;
  s.backsightAzimuth = 90;
  s.instrumentHeight = 1.5;
  s.orientationMode = 1;
  form.st().lists.StationList.Append(s);
  s.orientationMode = 0;
  form.st().lists.StationList.Append(s);
  Row(form.StringGrid9, 1, {"1", "1.500", "S1", "", "100.000", "200.000", "10.000", "300.000",
                            "400.000", "90.0000"});
  Row(form.StringGrid9, 2, {"2", "1.500", "S1", "", "100.000", "200.000", "10.000", "", "",
                            "90.0000"});
  form.Edit19->SetText("1.500");
  form.Edit21->SetText("100.000");
  form.Edit27->SetText("90.0000");
  form.Edit20->SetText("S1");

  form.ComboBoxLength->UserSelect(1);
  form.ComboBoxAngle->UserSelect(1);
  form.ComboBoxCoordinate->UserSelect(1);
  EXPECT_TRUE(host.exceptions.empty());
  // Row 1 scales heights and coordinates by the code 1 factor (1.5 to 4.921, 10 to 32.808). It
  // swaps station N/E in columns 4 and 5 and backsight N/E in columns 7 and 8, and turns 90
  // degrees into 100 gon.
  EXPECT_EQ(RowText(form.StringGrid9, 1, 0, 9),
            (V{"1", "4.921", "S1", "", "656.167", "328.083", "32.808", "1312.333", "984.250",
               "100.0000"}));
  EXPECT_EQ(RowText(form.StringGrid9, 2, 7, 8), (V{"", ""}));
  // Edit19 and Edit21 follow the length unit and Edit27 follows the angle unit; the name in Edit20
  // stays.
  EXPECT_EQ(form.Edit19->Text(), "4.921");
  EXPECT_EQ(form.Edit21->Text(), "328.083");
  EXPECT_EQ(form.Edit27->Text(), "100.0000");
  EXPECT_EQ(form.Edit20->Text(), "S1");
}

// ApplyLanguageText receives 116 numbered words, and ShowCoordinateOrder puts words 98 to 102 in
// heading columns 4 to 8. Order 1 swaps 98 with 99 and 101 with 102, while 100 stays in column 6.
TEST_F(UnitChange, StationGridHeadingsFollowTheOrder) {
  std::string words;
  for (int i = 1; i <= 116; ++i) words += "w" + std::to_string(i) + " ";
  ApplyLanguageText(form, words);
  ShowCoordinateOrder(form);
  EXPECT_EQ(RowText(form.StringGrid9, 0, 4, 8), (V{"w98", "w99", "w100", "w101", "w102"}));
  form.ComboBoxCoordinate->UserSelect(1);
  EXPECT_EQ(RowText(form.StringGrid9, 0, 4, 8), (V{"w99", "w98", "w100", "w102", "w101"}));
}

}  // namespace
}  // namespace qv
