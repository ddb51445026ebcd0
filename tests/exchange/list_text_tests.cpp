/*
 * Tests the commands that write each list grid to comma-separated text with CR LF line ends, read
 * it back, and clear it. The fixture's scripted host answers each save or open dialog from a queue
 * and records messages, exceptions and dialog filters. A command picks its grid from the active
 * page; on the road page it uses LastRoadGrid, which a mouse-down on a road grid sets.
 * ListTextLine, the per-row formatter, is also checked alone on a free-standing grid. Exports skip
 * blank rows but keep going to the last filled row; imports empty the old rows before filling new
 * ones.
 */
#include "exchange/list_text.h"

#include <cerrno>
#include <set>

#include "exchange_fixture.h"
#include "platform/text.h"

namespace qv::test {
namespace {

// Uses ExchangeTest's host, window and temporary directory unchanged; the name only groups these
// tests.
class ListTextTest : public ExchangeTest {};

// ---- Lines and walks ----

TEST(ListTextLine, EveryListsLine) {
  // A free-standing 10 by 10 grid, so ListTextLine runs without a window. Row 3's column 0 holds
  // "7", not 3, which shows which kinds write the row number instead.
  TStringGrid g("g");
  g.SetColCount(10);
  g.SetRowCount(10);
  SetRow(g, 3, {"7", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"});
  struct Case {
    ListKind kind;
    int order;
    const char* line;
  } cases[] = {
      {ListKind::KnownPoints, 0, "7,c2,c3,c4,c1"},
      {ListKind::KnownPoints, 1, "7,c3,c2,c4,c1"},
      {ListKind::KnownPoints, 5, "7,c2,c3,c4,c1"},  // an unknown order reads as 0
      {ListKind::StakeoutPoints, 1, "7,c3,c2,c4,c1"},
      {ListKind::StakeoutAngles, 1, "7,c2,c3,c4,c1"},
      {ListKind::HorizontalCurve, 1, "3,c1,c2,c3,c4,c5"},  // the row number, not column 0
      {ListKind::VerticalCurve, 0, "3,c1,c2,c3"},
      {ListKind::Resection, 0, "7,c1,c2,c3,c4,c5,c6,c7"},
      {ListKind::RawRecords, 0, "7,c1,c2,c3,c4,c5,c6,c7,c8,c9"},
  };
  // Worked case: KnownPoints with order 1 swaps columns 2 and 3 and moves column 1 to the end, so
  // "7,c1,c2,c3,c4" becomes "7,c3,c2,c4,c1".
  for (const auto& c : cases)
    EXPECT_EQ(ListTextLine(c.kind, g, 3, c.order), c.line) << static_cast<int>(c.kind);
}

TEST_F(ListTextTest, KnownPointsKeepUnnamedRowsAndWriteZerosIntoTheFileOnly) {
  form.st().units.CoordinateOrder = 1;
  SetRow(*form.StringGrid1, 1, {"P1", "K", "500", "3000", "12.5"});
  SetRow(*form.StringGrid1, 2, {"P2", "", "", "3010", ""});
  // The unnamed row is still written, with an empty name field.
  SetRow(*form.StringGrid1, 3, {"", "X", "", "7", ""});  // a point without a name
  SetRow(*form.StringGrid1, 999, {"P9", "", "1", "2", "3"});  // the grid's last row
  Activate(form.TabSheet1);
  // Under order 1, row 1's "500","3000" are written as 3000,500. Empty coordinate and elevation
  // cells become 0, while the empty label stays empty.
  EXPECT_EQ(Export("N6"),
            Lines({"P1,3000,500,12.5,K", "P2,3010,0,0,", ",7,0,0,X", "P9,2,1,3,"}));
  // The export changes nothing it exports: the empty cells stay empty.
  EXPECT_EQ(RowOf(*form.StringGrid1, 2, 5), (Cells{"P2", "", "", "3010", ""}));
  EXPECT_EQ(RowOf(*form.StringGrid1, 3, 5), (Cells{"", "X", "", "7", ""}));
  // Exactly one dialog opened, and it used the list-text save filter.
  EXPECT_EQ(host.dialogFilters, (std::vector<std::string>{kListTextSaveFilter}));
}

TEST_F(ListTextTest, EveryListIsWrittenToItsLastFilledRowPastBlankRows) {
  // Each list has a blank row in the middle and a row after it that lacks
  // the cells that used to end the walk: every filled row is written as it
  // stands, the blank row is skipped.
  SetRow(*form.StringGrid3, 1, {"A", "K", "45.3000", "12.000", "3.500"});
  // A row with neither name nor label, only column 2, still counts as filled.
  SetRow(*form.StringGrid3, 2, {"", "", "0.0000"});
  SetRow(*form.StringGrid3, 4, {"C"});
  SetRow(*form.StringGrid3, 5, {"D", "", "", "", "7.000"});
  Activate(form.TabSheet3);
  // Stake-out angles are written without any coordinate swap; only column 1 moves to the end:
  // "A,K,45.3000,…" becomes "A,45.3000,…,K".
  EXPECT_EQ(Export("N1"),
            Lines({"A,45.3000,12.000,3.500,K", ",0.0000,,,", "C,,,,", "D,,,7.000,"}));
  // Road elements: a row without column 0 is written under its row number;
  // column 0 alone (the element number) makes no element.
  SetRow(*form.StringGrid5, 1, {"1", "3000.000", "500.000", "1", "2", "3"});
  SetRow(*form.StringGrid5, 2, {"", "3100.000"});
  SetRow(*form.StringGrid5, 3, {"3"});
  SetRow(*form.StringGrid5, 4, {"4", "3200.000", "520.000"});
  SetRow(*form.StringGrid5, 5, {"5"});
  SetRow(*form.StringGrid6, 1, {"1", "105.200", "300.000", "0.500"});
  SetRow(*form.StringGrid6, 2, {"9", "106.000", "400.000", "0.600"});
  SetRow(*form.StringGrid6, 4, {"", "", "", "0.700"});
  Activate(form.TabSheet5);
  // The mouse-down makes the horizontal grid the road list for N1. Without it, the road page
  // exports nothing (see the no-list test below).
  form.StringGrid5->OnMouseDown(MouseButton::Left, 1, 1);
  // Row 2 has no column 0, so it is written as "2". Rows 3 and 5 hold only the element number and
  // are skipped, so the list ends at row 4.
  EXPECT_EQ(Export("N1", "h.txt"),
            Lines({"1,3000.000,500.000,1,2,3", "2,3100.000,,,,", "4,3200.000,520.000,,,"}));
  // The same switch selects the vertical grid.
  form.StringGrid6->OnMouseDown(MouseButton::Left, 1, 1);
  // Row 2's column 0 is "9", but the line starts with its row number, 2. Blank row 3 is skipped.
  EXPECT_EQ(Export("N1", "v.txt"),
            Lines({"1,105.200,300.000,0.500", "2,106.000,400.000,0.600", "4,,,0.700"}));
  // Resection observations: a row with only cell 7 is written.
  SetRow(*form.StringGrid4, 1, {"R", "1", "2", "3", "4", "5", "6", "7"});
  SetRow(*form.StringGrid4, 2, {"", "", "", "", "", "", "", "x"});
  SetRow(*form.StringGrid4, 4, {"R4", "1"});
  Activate(form.TabSheet4);
  EXPECT_EQ(Export("N1", "r.txt"), Lines({"R,1,2,3,4,5,6,7", ",,,,,,,x", "R4,1,,,,,,"}));
  // Raw records: written whatever page is active.
  SetRow(*form.StringGrid7, 1, {"S1", "", "", "", "", "", "", "", "", "9"});
  SetRow(*form.StringGrid7, 2, {"", "", "", "", "", "", "", "", "", "9"});
  SetRow(*form.StringGrid7, 5, {"S5", "C"});
  // TabSheet1 is active, yet N2 still writes the raw records grid.
  Activate(form.TabSheet1);
  EXPECT_EQ(Export("N2", "raw.txt"), Lines({"S1,,,,,,,,,9", ",,,,,,,,,9", "S5,C,,,,,,,,"}));
}

// ---- Round trips ----

TEST_F(ListTextTest, RoundTripsKeepEmptyInnerCells) {
  // One list per case: its export and import items, its page, the LastRoadGrid value (0 where no
  // road grid is involved), its grid and its number of columns.
  struct Case {
    const char* exportItem;
    const char* importItem;
    TTabSheet* page;
    int roadGrid;
    TStringGrid* grid;
    int cols;
    std::vector<Cells> rows;
  } cases[] = {
      {"N6", "N5", form.TabSheet1, 0, form.StringGrid1, 5,
       {{"P1", "", "3000.000", "500.000", "12.500"}, {"P 2", "K 2", "3010.000", "510.000", "1"}}},
      {"N8", "N7", form.TabSheet2, 0, form.StringGrid2, 5,
       {{"S1", "K", "3000.000", "500.000", ""}, {"S2", "", "", "510.000", "1.000"}}},
      {"N1", "EXEXL1", form.TabSheet3, 0, form.StringGrid3, 5,
       {{"A", "", "45.3000", "", "3.500"}, {"B", "K", "", "12.000", ""}}},
      {"N1", "EXEXL1", form.TabSheet5, 5, form.StringGrid5, 6,
       {{"1", "3000.000", "", "1", "", "3"}, {"2", "", "510.000", "", "", ""}}},
      {"N1", "EXEXL1", form.TabSheet5, 6, form.StringGrid6, 4,
       {{"1", "", "300.000", "0.500"}, {"2", "106.000", "", ""}}},
  };
  // Both coordinate orders are run, because an import must undo whatever swap the export made.
  for (int order : {0, 1}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.exportItem) + " order " + std::to_string(order));
      form.st().units.CoordinateOrder = order;
      // Set directly rather than by mouse-down, so each road case reaches its own grid.
      form.st().LastRoadGrid = c.roadGrid;
      Activate(c.page);
      for (int r = 0; r < static_cast<int>(c.rows.size()); ++r) SetRow(*c.grid, r + 1, c.rows[r]);
      std::string text = Export(c.exportItem);
      // The point exports write empty coordinates as "0": that is what comes
      // back.  The grid itself stays as it was.
      const bool points = c.grid == form.StringGrid1 || c.grid == form.StringGrid2;
      std::vector<Cells> expected;
      for (int r = 0; r < static_cast<int>(c.rows.size()); ++r) {
        EXPECT_EQ(RowOf(*c.grid, r + 1, c.cols), c.rows[r]);
        expected.push_back(c.rows[r]);
        // Columns 2 to 4 hold the coordinates and elevation, but only for the two point lists.
        for (int col = 2; points && col < 5; ++col)
          if (expected.back()[col].empty()) expected.back()[col] = "0";
      }
      // Emptied before the import, so every cell compared afterwards comes from the file.
      ClearGridColumns(*c.grid, c.cols);
      Import(c.importItem, text);
      for (int r = 0; r < static_cast<int>(c.rows.size()); ++r)
        EXPECT_EQ(RowOf(*c.grid, r + 1, c.cols), expected[r]) << text;
      // Row 3 was never filled and stays empty, so the import wrote nothing past the file's lines.
      EXPECT_EQ(RowOf(*c.grid, 3, c.cols), Cells(c.cols));
    }
  }
  EXPECT_TRUE(host.exceptions.empty());
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(ListTextTest, KnownPointLineComesBackUnderEitherOrder) {
  Activate(form.TabSheet1);
  form.st().units.CoordinateOrder = 1;
  Import("N5", "P1,3000,500,12.5,K\r\n");
  EXPECT_EQ(RowOf(*form.StringGrid1, 1, 5), (Cells{"P1", "K", "500", "3000", "12.5"}));
  form.st().units.CoordinateOrder = 0;
  Import("N5", "P1,3000,500,12.5,K\r\n");
  EXPECT_EQ(RowOf(*form.StringGrid1, 1, 5), (Cells{"P1", "K", "3000", "500", "12.5"}));
  EXPECT_EQ(Extents().maxN, 3000);
  EXPECT_EQ(Extents().minE, 500);
  // Words at white space when the line has no comma; the old rows are emptied.
  Import("N5", "Q1 10 20 30 C extra\r\n");
  EXPECT_EQ(RowOf(*form.StringGrid1, 1, 5), (Cells{"Q1", "C", "10", "20", "30"}));
  // The short file leaves the grid at its 1000 rows; the import does not shrink it.
  EXPECT_EQ(form.StringGrid1->RowCount(), 1000);
  EXPECT_EQ(host.dialogFilters.back(), kListTextOpenFilter);
}

TEST_F(ListTextTest, ImportOfEmptyOrNonNumericLinesLeavesExtentsAlone) {
  Activate(form.TabSheet1);
  // The leading empty line leaves row 1 empty. "abc" is kept as cell text but adds nothing to the
  // extents. "12a" counts as 12 from its leading digits, so the lowest and highest north are both
  // 12.
  Import("N5", "\r\nP1,abc,5,1,K\r\nP2,12a,7\r\n");
  EXPECT_EQ(RowOf(*form.StringGrid1, 1, 5), Cells(5));
  EXPECT_EQ(RowOf(*form.StringGrid1, 2, 5), (Cells{"P1", "K", "abc", "5", "1"}));
  EXPECT_EQ(Extents().minN, 12);
  EXPECT_EQ(Extents().maxN, 12);
  EXPECT_EQ(Extents().minE, 7);
  // Horizontal elements widen by their intersection point in the grid's order.
  form.st().units.CoordinateOrder = 1;
  // Selects the horizontal grid without a mouse-down, so EXEXL1 imports road elements.
  form.st().LastRoadGrid = 5;
  Activate(form.TabSheet5);
  Import("EXEXL1", "1,600,4000,0,0,0\r\n\r\n");
  EXPECT_EQ(Extents().maxN, 4000);
  EXPECT_EQ(Extents().maxE, 600);
  // The minimum north of 12 survives from the earlier import, so an import widens the extents
  // rather than resetting them.
  EXPECT_EQ(Extents().minN, 12);
}

TEST_F(ListTextTest, StakeoutAnglesAreNormalisedInTheAngleUnit) {
  struct Case {
    int unit;
    const char* word;
    const char* cell;
  } cases[] = {
      {0, "370", "10.0000"},      {0, "-10", "350.0000"},   {0, "45.3000", "45.3000"},
      {0, "abc", "0.0000"},       {0, "12a", "12.0000"},     {0, "", ""},
      {1, "410", "10.0000"},      {1, "-50", "350.0000"},    {1, "399.9999", "399.9999"},
      {2, "6500", "100.0000"},    {2, "-100", "6300.0000"},  {2, "3200", "3200.0000"},
  };
  Activate(form.TabSheet3);
  // The angle wraps by the unit's full circle: unit 0 turns 370 into 10 and -10 into 350, unit 1
  // turns 410 into 10, unit 2 turns 6500 into 100. "abc" reads as 0 and an empty word stays empty.
  for (const auto& c : cases) {
    form.st().units.AngleUnit = c.unit;
    // The label, last in the file, lands in column 1, so the angle lands in column 2.
    Import("EXEXL1", std::string("A,") + c.word + ",1,2,K\r\n");
    EXPECT_EQ(RowOf(*form.StringGrid3, 1, 5), (Cells{"A", "K", c.cell, "1", "2"}))
        << c.unit << " " << c.word;
  }
  // An empty line stays an empty row, which a later export skips.
  Import("EXEXL1", "\r\nB,1,2,3,K\r\n");
  EXPECT_EQ(RowOf(*form.StringGrid3, 1, 5), Cells(5));
  EXPECT_EQ(Export("N1"), Lines({"B,1.0000,2,3,K"}));
}

TEST_F(ListTextTest, LongFieldsAreCutWithAMessage) {
  Activate(form.TabSheet1);
  // The 400-digit north field is cut to kMaxFieldBytes, and one message reports it.
  Import("N5", "P1," + std::string(400, '9') + ",1,2,K\r\n");
  EXPECT_EQ(form.StringGrid1->Cell(2, 1), std::string(kMaxFieldBytes, '9'));
  ASSERT_EQ(host.messages.size(), 1u);
}

TEST_F(ListTextTest, ImportGrowsTheGridAndShorterFilesLeaveRowsEmpty) {
  Activate(form.TabSheet1);
  std::string big;
  for (int i = 1; i <= 1200; ++i) big += "P" + std::to_string(i) + ",1,2,3,K\r\n";
  Import("N5", big);
  // 1200 lines need rows 1 to 1200, so the grid grows to 1201 rows, with row 0 as the heading.
  EXPECT_EQ(form.StringGrid1->RowCount(), 1201);
  EXPECT_EQ(form.StringGrid1->Cell(0, 1200), "P1200");
  // The grid keeps its 1201 rows, but every row past the one-line file is emptied.
  Import("N5", "Q1,1,2,3\r\n");
  EXPECT_EQ(form.StringGrid1->RowCount(), 1201);
  EXPECT_EQ(form.StringGrid1->Cell(0, 1), "Q1");
  EXPECT_EQ(RowOf(*form.StringGrid1, 2, 5), Cells(5));
  EXPECT_EQ(RowOf(*form.StringGrid1, 1200, 5), Cells(5));
}

// ---- Commands that find no list ----

TEST_F(ListTextTest, CommandsWithoutTheirPageOrRoadGridAskNothingAndChangeNothing) {
  SetRow(*form.StringGrid1, 1, {"P1", "K", "1", "2", "3"});
  SetRow(*form.StringGrid2, 1, {"S1", "K", "1", "2", "3"});
  SetRow(*form.StringGrid3, 1, {"A", "K", "1", "2", "3"});
  SetRow(*form.StringGrid5, 1, {"1", "2", "3", "4", "5", "6"});
  SetRow(*form.StringGrid6, 1, {"1", "2", "3", "4"});
  dir.Write("out.txt", "keep\r\n");
  const std::string inFile = dir.Write("in.txt", "X,1,2,3,K\r\n");
  // Row 1 of the five grids, six columns each, is compared before and after the clicks.
  auto snapshot = [&] {
    std::vector<Cells> s;
    for (TStringGrid* g : {form.StringGrid1, form.StringGrid2, form.StringGrid3, form.StringGrid5,
                           form.StringGrid6})
      s.push_back(RowOf(*g, 1, 6));
    return s;
  };
  const auto before = snapshot();
  // The road page before any mouse button went down in a road grid, and a
  // page that is not the list's own.
  for (TTabSheet* page : {form.TabSheet5, form.TabSheet6}) {
    Activate(page);
    for (const char* item : {"N6", "N8", "N1", "N5", "N7", "EXEXL1", "pmClear1", "pmClear5",
                             "pmClear6", "pmClear3", "pmClear7", "N13"}) {
      // assign rather than push_back, so each click sees just one answer. Because no dialog ever
      // opens, none of them is used.
      host.saveAnswers.assign({dir.File("out.txt")});
      host.openAnswers.assign({inFile});
      Click(item);
    }
  }
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(host.dialogFilters.empty());
  EXPECT_EQ(dir.Read("out.txt"), "keep\r\n");
  EXPECT_FALSE(FileExists(dir.File("out.txt.BAK")));
  // maxN still holds the value it had before any import, so no import command ran.
  EXPECT_EQ(Extents().maxN, -1e10);
}

TEST_F(ListTextTest, ExportBacksUpBesideTheFileAndReportsWriteFailures) {
  Activate(form.TabSheet1);
  SetRow(*form.StringGrid1, 1, {"P1", "K", "1", "2", "3"});
  dir.Write("out.txt", "old\r\n");
  dir.Write("out.txt.BAK", "older\r\n");
  // A full disk: the file and its older backup stay, and the failure is shown.
  EXPECT_TRUE(test::InChildWithFileSizeLimit(4, [&] {
    host.saveAnswers.push_back(dir.File("out.txt"));
    Click("N6");
    return host.exceptions == std::vector<std::string>{WriteFailureMessage(
                                  dir.File("out.txt"), {WriteFault::Write, EFBIG, true})};
  }));
  EXPECT_EQ(dir.Read("out.txt"), "old\r\n");
  EXPECT_EQ(dir.Read("out.txt.BAK"), "older\r\n");
  // Only the two files remain; no temporary file is left beside them.
  EXPECT_EQ(test::FolderNames(dir.path()), (std::set<std::string>{"out.txt", "out.txt.BAK"}));
  EXPECT_EQ(Export("N6"), "P1,1,2,3,K\r\n");
  // A successful export moves the previous file into the .BAK, replacing the older backup.
  EXPECT_EQ(dir.Read("out.txt.BAK"), "old\r\n");
  // A cancelled dialog changes nothing.
  Click("N6");
  EXPECT_EQ(dir.Read("out.txt.BAK"), "old\r\n");
  // A folder that does not exist fails the write, and the exception names the path.
  host.saveAnswers.push_back(dir.File("missing/out.txt"));
  Click("N6");
  ASSERT_EQ(host.exceptions.size(), 1u);
  EXPECT_NE(host.exceptions[0].find("missing/out.txt"), std::string::npos);
  // An unreadable import file, or a folder, is reported before the grid is
  // touched.
  for (const std::string& in : {dir.File("none.txt"), dir.path()}) {
    host.openAnswers.push_back(in);
    Click("N5");
  }
  // Three exceptions: the missing folder, the missing import file and the folder given as an
  // import file.
  EXPECT_EQ(host.exceptions.size(), 3u);
  EXPECT_EQ(host.exceptions.back(),
            ReadFailureMessage(dir.path(), {ReadFault::NotAFile, EISDIR}));
  // Both failed imports left row 1 untouched.
  EXPECT_EQ(form.StringGrid1->Cell(0, 1), "P1");
}

// ---- Road grids ----

TEST_F(ListTextTest, RoadGridMouseButtonChoosesTheGridAndMovesFocus) {
  // 0 means no road grid has been chosen yet.
  EXPECT_EQ(form.st().LastRoadGrid, 0);
  form.StringGrid5->OnMouseDown(MouseButton::Right, 3, 4);
  EXPECT_EQ(form.st().LastRoadGrid, 5);
  EXPECT_TRUE(form.StringGrid6->focused);
  EXPECT_FALSE(form.StringGrid5->focused);
  form.StringGrid6->OnMouseDown(MouseButton::Left, 3, 4);
  EXPECT_EQ(form.st().LastRoadGrid, 6);
  EXPECT_TRUE(form.StringGrid6->focused);
  form.StringGrid6->OnMouseDown(MouseButton::Right, 3, 4);
  EXPECT_TRUE(form.StringGrid5->focused);
  EXPECT_FALSE(form.StringGrid6->focused);
}

// ---- Code list ----

TEST_F(ListTextTest, CodeListExportWritesEveryEntryToTheLastFilledRow) {
  SetRow(*form.StringGrid8, 1, {"101", "road edge"});
  SetRow(*form.StringGrid8, 2, {"102", ""});
  SetRow(*form.StringGrid8, 3, {"", "x"});  // an entry without a code
  SetRow(*form.StringGrid8, 4, {"103", "d3"});
  SetRow(*form.StringGrid8, 6, {"104", "d4"});  // after the blank row 5
  dir.Write("codes.txt", "old\r\n");
  Activate(form.TabSheet1);  // the export does not look at the page
  EXPECT_EQ(Export("N14", "codes.txt"),
            Lines({"101,road edge", "102,", ",x", "103,d3", "104,d4"}));
  // codes.txt existed before the export, yet no backup was made.
  EXPECT_FALSE(FileExists(dir.File("codes.txt.BAK")));
  EXPECT_EQ(host.dialogFilters, (std::vector<std::string>{kListTextOpenFilter}));
}

TEST_F(ListTextTest, CodeListImportKeepsDescriptionsAndHoldsTheCodeTable) {
  Activate(form.TabSheet10);
  SetRow(*form.StringGrid8, 30, {"old", "row"});
  // "102,a,b" keeps only its first description. The empty line becomes empty row 3. "103 house"
  // has no comma, so it is split at the space.
  Import("N13", "101,road edge\r\n102,a,b\r\n\r\n103 house\r\n");
  EXPECT_EQ(RowOf(*form.StringGrid8, 1, 2), (Cells{"101", "road edge"}));
  EXPECT_EQ(RowOf(*form.StringGrid8, 2, 2), (Cells{"102", "a"}));
  EXPECT_EQ(RowOf(*form.StringGrid8, 3, 2), Cells(2));
  EXPECT_EQ(RowOf(*form.StringGrid8, 4, 2), (Cells{"103", "house"}));
  // Row 30 lies beyond the file and is emptied.
  EXPECT_EQ(RowOf(*form.StringGrid8, 30, 2), Cells(2));
  EXPECT_TRUE(host.messages.empty());
  // Empty row 3 is skipped, so three lines are written.
  EXPECT_EQ(Export("N14"), Lines({"101,road edge", "102,a", "103,house"}));

  std::string forty;
  for (int i = 0; i < 40; ++i) forty += std::to_string(i) + ",d\r\n";
  Import("N13", forty);
  EXPECT_EQ(form.StringGrid8->RowCount(), 41);
  Click("pmClear7");
  EXPECT_EQ(form.StringGrid8->RowCount(), 41);
  EXPECT_EQ(RowOf(*form.StringGrid8, 40, 2), Cells(2));

  // More codes than the code table holds, and texts longer than its fields.
  std::string many = "1234567890123456789,description longer than fifteen\r\n";
  for (int i = 1; i < 120; ++i) many += std::to_string(i) + ",d\r\n";
  many += "\r\n";
  Import("N13", many);
  // The file holds 120 codes and the table 100, so the grid has 101 rows and the message counts
  // the other 20. The first code and its description are each cut to 15 bytes.
  EXPECT_EQ(form.StringGrid8->RowCount(), 101);
  EXPECT_EQ(RowOf(*form.StringGrid8, 1, 2), (Cells{"123456789012345", "description lon"}));
  // The file's line with code 1 lands in row 2, so code 99 lands in row 100, the last one.
  EXPECT_EQ(form.StringGrid8->Cell(0, 100), "99");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].text.find("其余 20 行没有读入"), std::string::npos);
  EXPECT_NE(host.messages[0].text.find("已截断"), std::string::npos);
  EXPECT_EQ(host.messages[0].caption, "警告信息");
}

// ---- Clears ----

TEST_F(ListTextTest, ClearsEmptyTheirColumnsOnTheirPage) {
  // One case per clear: its menu item, its page, the LastRoadGrid value, its grid and the number
  // of columns it clears.
  struct Case {
    const char* item;
    TTabSheet* page;
    int roadGrid;
    TStringGrid* grid;
    int cols;
  } cases[] = {
      {"pmClear5", form.TabSheet1, 0, form.StringGrid1, 5},
      {"pmClear6", form.TabSheet2, 0, form.StringGrid2, 5},
      {"pmClear1", form.TabSheet3, 0, form.StringGrid3, 5},
      {"pmClear1", form.TabSheet5, 5, form.StringGrid5, 6},
      {"pmClear1", form.TabSheet5, 6, form.StringGrid6, 4},
      {"pmClear3", form.TabSheet8, 0, form.StringGrid7, 10},
      {"pmClear7", form.TabSheet10, 0, form.StringGrid8, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    const int rows = c.grid->RowCount();
    c.grid->SetCell(0, 0, "heading");
    // The loop runs to cols inclusive, so the column just past the list is also filled, to show
    // the clear leaves it alone.
    for (int col = 0; col <= c.cols; ++col) {
      c.grid->SetCell(col, 1, "x");
      // The last row is filled too, to show the clear reaches the end of the grid.
      c.grid->SetCell(col, rows - 1, "y");
    }
    form.st().LastRoadGrid = c.roadGrid;
    Activate(c.page);
    Click(c.item);
    EXPECT_EQ(RowOf(*c.grid, 1, c.cols), Cells(c.cols));
    EXPECT_EQ(RowOf(*c.grid, rows - 1, c.cols), Cells(c.cols));
    EXPECT_EQ(c.grid->Cell(c.cols, 1), "x");  // a column outside the list stays
    EXPECT_EQ(c.grid->Cell(0, 0), "heading");
    EXPECT_EQ(c.grid->RowCount(), rows);
  }
  // On the resection page the shared menu clears nothing.
  SetRow(*form.StringGrid4, 1, {"R"});
  Activate(form.TabSheet4);
  Click("pmClear1");
  EXPECT_EQ(form.StringGrid4->Cell(0, 1), "R");
}

}  // namespace
}  // namespace qv::test
