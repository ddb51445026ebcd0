/*
 * Checks the point-file commands: exports of the known, stakeout, raw-record and map-point lists
 * in four layouts, and imports back into the known and stakeout grids. Each test fills grids or
 * the map model on the fixture's form, runs a command by name through Export, Import or Click,
 * then compares the written lines, grid rows, extents and what the host recorded. CoordinateOrder
 * only decides which of grid columns 2 and 3 holds north; each file keeps its format's own field
 * order.
 */
#include "exchange/point_files.h"

#include <cstring>

#include "exchange_fixture.h"
#include "platform/files.h"

namespace qv::test {
namespace {

class PointFileTest : public ExchangeTest {};

struct FormatItems {
  PointFormat format;
  const char* raw;       // export of StringGrid7
  const char* known;     // export of StringGrid1
  const char* stakeout;  // export of StringGrid2
  const char* map;       // export of the map points
  const char* importKnown;
  const char* importStakeout;
};

// kGolden is indexed by each entry's format cast to int, so its rows must follow PointFormat's
// values rather than this table's order.
const FormatItems kFormats[] = {
    {PointFormat::CASS, "CASS1", "CASS2", "CASS3", "CASS4", "CASS5", "StakeOutDataImportCASS"},
    {PointFormat::SV300, "SV3001", "SV3002", "SV3003", "SV3004", "SV3005",
     "StakeOutDataImportSV300"},
    {PointFormat::CT2100, "CT21001", "CT21002", "CT21003", "CT21004", "CT21005",
     "StakeOutDataImportCT2100"},
    {PointFormat::TOPCON, "TOPCON1", "TOPCON2", "TOPCON3", "TOPCON4", "TOPCON5",
     "StakeOutDataImportTOPCON"},
};

// Rows of a known-point grid as (name, code, north, east, elevation); the
// grid holds them in the order's columns.
void FillPoints(TStringGrid& g, int firstColumn, int order, const std::vector<Cells>& rows) {
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const Cells& p = rows[r];
    SetRow(g, r + 1, {p[0], p[1]});
    // Order 1 puts east in firstColumn and north one column to its right; any other order puts
    // north first. With firstColumn 2 and order 0, P1 fills columns 2 to 4 with 3000.000, 500.000,
    // 12.500.
    g.SetCell(firstColumn + (order == 1 ? 1 : 0), r + 1, p[2]);
    g.SetCell(firstColumn + (order == 1 ? 0 : 1), r + 1, p[3]);
    g.SetCell(firstColumn + 2, r + 1, p[4]);
  }
}

// Gives a kPoints row as grid columns 0 to 4 read it after FillPoints at column 2; order 1 swaps
// north and east, so P1 reads P1, K1, 500.000, 3000.000, 12.500.
Cells InOrder(const Cells& p, int order) {
  return order == 1 ? Cells{p[0], p[1], p[3], p[2], p[4]} : Cells{p[0], p[1], p[2], p[3], p[4]};
}

const std::vector<Cells> kPoints = {
    {"P1", "K1", "3000.000", "500.000", "12.500"},
    {"P2", "", "3010.000", "510.000", ""},  // empty elevation
    {"", "X", "1.000", "2.000", "3.000"},    // no name
    {"", "", "", "", ""},                    // a blank row
    {"P5", "K5", "3020.000", "520.000", "14.000"},
};

// The golden lines of kPoints, by format: the point without a name keeps
// its empty name, the blank row is skipped.
const std::vector<std::string> kGolden[] = {
    {"P1,K1,500.000,3000.000,12.500", "P2,,510.000,3010.000,0", ",X,2.000,1.000,3.000",
     "P5,K5,520.000,3020.000,14.000"},
    {"1,P1,K1,500.000,3000.000,12.500", "2,P2,,510.000,3010.000,0", "3,,X,2.000,1.000,3.000",
     "5,P5,K5,520.000,3020.000,14.000"},
    {"P1,3000.000,500.000,12.500,K1", "P2,3010.000,510.000,0,", ",1.000,2.000,3.000,X",
     "P5,3020.000,520.000,14.000,K5"},
    {"P1,K1,3000.000,500.000,12.500", "P2,,3010.000,510.000,0", ",X,1.000,2.000,3.000",
     "P5,K5,3020.000,520.000,14.000"},
};

// The golden lines are the same for both orders, because FillPoints and the export place north and
// east by the same order. Example for CASS, which writes name, code, east, north, elevation: P1
// becomes P1,K1,500.000,3000.000,12.500.
TEST_F(PointFileTest, GridPointsRoundTripInEveryFormatAndOrder) {
  for (int order : {0, 1}) {
    for (const auto& f : kFormats) {
      for (bool stakeout : {false, true}) {
        SCOPED_TRACE(std::string(stakeout ? f.stakeout : f.known) + " order " +
                     std::to_string(order));
        TStringGrid& grid = stakeout ? *form.StringGrid2 : *form.StringGrid1;
        form.st().units.CoordinateOrder = order;
        ClearGridColumns(grid, 5);
        FillPoints(grid, 2, order, kPoints);
        const auto& golden = kGolden[static_cast<int>(f.format)];
        EXPECT_EQ(Export(stakeout ? f.stakeout : f.known), Lines(golden));
        EXPECT_EQ(grid.Cell(4, 2), "");  // the file has "0", the grid keeps its empty cell

        Activate(stakeout ? form.TabSheet2 : form.TabSheet1);
        Import(stakeout ? f.importStakeout : f.importKnown, Lines(golden));
        const int point[] = {0, 1, 2, 4};  // the points that come back, in rows 1 to 4
        for (int r = 0; r < 4; ++r) {
          Cells expected = InOrder(kPoints[point[r]], order);
          // P2's empty elevation was written as 0, so it comes back as "0".
          if (r == 1) expected[4] = "0";
          EXPECT_EQ(RowOf(grid, r + 1, 5), expected) << r;
        }
        // Row 5 held P5 before the import and is empty now, so import clears rows past the file's
        // last line instead of keeping their old cells.
        EXPECT_EQ(RowOf(grid, 5, 5), Cells(5));
      }
    }
  }
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(host.exceptions.empty());
}

TEST_F(PointFileTest, RawRecordsAreWrittenToTheirLastFilledRow) {
  // A record without a name and a blank row before the last record: every
  // record is written, the unnamed one with its empty name.
  for (int order : {0, 1}) {
    form.st().units.CoordinateOrder = order;
    // Raw records keep north, east and elevation from column 7, so P2's elevation is cell (9, 2).
    // Unlike the known-point export, an empty elevation stays empty and P2's line ends in a bare
    // comma.
    FillPoints(*form.StringGrid7, 7, order, kPoints);
    EXPECT_EQ(Export("CASS1"), Lines({"P1,K1,500.000,3000.000,12.500", "P2,,510.000,3010.000,",
                                      ",X,2.000,1.000,3.000", "P5,K5,520.000,3020.000,14.000"}));
    EXPECT_EQ(form.StringGrid7->Cell(9, 2), "");  // nothing is set to "0" here
  }
  // A record with only an angle (column 2) is written too, its coordinates
  // empty; SV300 numbers it by its row.
  ClearGridColumns(*form.StringGrid7, 10);
  SetRow(*form.StringGrid7, 1, {"A", "", "10.0000"});
  SetRow(*form.StringGrid7, 3, {"", "", "20.0000"});
  // SV300 writes number, name, code, east, north, elevation; the angle itself is not written but
  // makes row 3 a record. Blank row 2 gets no line, so the numbers run 1, 3.
  EXPECT_EQ(Export("SV3001"), Lines({"1,A,,,,", "3,,,,,"}));
}

TEST_F(PointFileTest, DialogFiltersOfEveryCommand) {
  Activate(form.TabSheet1);
  Click("CASS2");
  Click("CASS5");
  Activate(form.TabSheet2);
  Click("StakeOutDataImportTOPCON");
  Click("SV3004");
  EXPECT_EQ(host.dialogFilters,
            (std::vector<std::string>{"CASS (*.dat)|*.dat|All files (*.*)|*.*",
                                      "CASS (*.dat)|*.dat|All files (*.*)|*.*",
                                      "TOPCON (*.txt)|*.txt",
                                      "SV300 (*.txt)|*.txt|All files (*.*)|*.*"}));
  EXPECT_EQ(form.SaveDialog1->FilterIndex, 1);
}

// ---- Map points ----

TEST_F(PointFileTest, MapPointNamesAndNumbers) {
  // Symbols 1, 3 and 11 take the name at NameList16[nameIndex]; symbols 0 and 12, an empty entry
  // and an index outside the table fall back to the point's number. Example: case 1 has nameIndex
  // 1, whose entry is empty, so its line is 1,6,,0,0,0.
  MapModel& map = form.st().map;
  map.NameList16[0] = "K12";
  struct Case {
    int symbol, nameIndex, number;
    const char* name;
  } cases[] = {
      {3, 0, 5, "K12"},   {3, 1, 6, "6"},     // empty name entry
      {12, 0, 7, "7"},    {1, 0, 8, "K12"},   {11, 0, 9, "K12"},
      {0, 0, 10, "10"},   {3, -1, 11, "11"},  {3, 100, 12, "12"},  // outside the name table
      {3, -7, 13, "13"},
  };
  map.PointLast = static_cast<int>(std::size(cases)) - 1;
  std::vector<std::string> expected;
  for (int i = 0; i <= map.PointLast; ++i) {
    TPOINT& p = map.PointArray[i];
    p.symbol = cases[i].symbol;
    p.nameIndex = cases[i].nameIndex;
    p.number = cases[i].number;
    p.deleted = i % 2;  // deleted points are written too
    // SV300 map lines begin with the array index counted from 0, where grid lines begin with the
    // row number counted from 1.
    expected.push_back(std::to_string(i) + "," + cases[i].name + ",,0,0,0");
  }
  EXPECT_EQ(Export("SV3004"), Lines(expected));
}

// The lines show where the format turns to exponent form: 0.00001 stays plain but 1E-6 does not,
// and 123456789012345 stays plain but 1E16 does not. 0.1 + 0.2 prints as 0.3, and 512345 gets no
// decimal point.
TEST_F(PointFileTest, MapPointCoordinatesInTheGeneralNumberFormat) {
  MapModel& map = form.st().map;
  map.PointLast = 2;
  map.PointArray[0].north = 3456789.1;
  map.PointArray[0].east = 512345;
  map.PointArray[0].elevation = 0;
  map.PointArray[1].north = 1e-5;
  map.PointArray[1].east = 1e16;
  map.PointArray[1].elevation = -2.5;
  map.PointArray[2].north = 0.1 + 0.2;
  map.PointArray[2].east = 1e-6;
  map.PointArray[2].elevation = 123456789012345.;
  for (int i = 0; i < 3; ++i) map.PointArray[i].number = i + 1;
  struct Case {
    const char* item;
    std::vector<std::string> lines;
  } cases[] = {
      {"TOPCON4", {"1,,3456789.1,512345,0", "2,,0.00001,1E16,-2.5", "3,,0.3,1E-6,123456789012345"}},
      {"CASS4", {"1,,512345,3456789.1,0", "2,,1E16,0.00001,-2.5", "3,,1E-6,0.3,123456789012345"}},
      {"CT21004", {"1,3456789.1,512345,0,", "2,0.00001,1E16,-2.5,", "3,0.3,1E-6,123456789012345,"}},
      {"SV3004",
       {"0,1,,512345,3456789.1,0", "1,2,,1E16,0.00001,-2.5", "2,3,,1E-6,0.3,123456789012345"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Export(c.item), Lines(c.lines)) << c.item;
}

// out.txt still exists with its old text gone, and no .BAK copy appears beside it.
TEST_F(PointFileTest, NoMapPointsGiveAnEmptyFile) {
  dir.Write("out.txt", "old");
  EXPECT_EQ(Export("CASS4"), "");
  EXPECT_TRUE(FileExists(dir.File("out.txt")));
  EXPECT_FALSE(FileExists(dir.File("out.txt.BAK")));
}

// The formats have no quoting: a field that holds the separator, or a line
// break, would shift every later field.  Every export refuses it by its
// place and writes nothing: an existing file stays, and no backup is made.
TEST_F(PointFileTest, ExportsRefuseAFieldHoldingTheSeparator) {
  // Each case names an export, the page to activate, a change that spoils one field, and the exact
  // exception, which gives the list, the row and the column counted from 1.
  struct Case {
    const char* item;
    TTabSheet* page;
    std::function<void()> spoil;
    const char* message;
  } cases[] = {
      {"CASS2", form.TabSheet1, [&] { SetRow(*form.StringGrid1, 1, {"P,6", "K", "1", "2", "3"}); },
       "已知点坐标列表 第 1 行第 1 列 \"P,6\" 含有逗号, 无法导出"},
      {"TOPCON3", form.TabSheet1, [&] { SetRow(*form.StringGrid2, 2, {"S", "", "1", "2", "3,5"}); },
       "放样点坐标列表 第 2 行第 5 列 \"3,5\" 含有逗号, 无法导出"},
      {"SV3001", form.TabSheet1, [&] { SetRow(*form.StringGrid7, 1, {"R", "a\r\nb"}); },
       "原始数据记录列表 第 1 行第 2 列 \"a\r\nb\" 含有换行符, 无法导出"},
      {"CT21004", form.TabSheet1, [&] {
         MapModel& map = form.st().map;
         map.NameList16[0] = "K,1";
         map.PointLast = 1;
         map.PointArray[1].symbol = 3;
         map.PointArray[1].nameIndex = 0;
       }, "图形中序号 1 的点的点名 \"K,1\" 含有逗号, 无法导出"},
      {"N6", form.TabSheet1, [&] { SetRow(*form.StringGrid1, 3, {"P", "K,2", "1", "2", "3"}); },
       "已知点坐标列表 第 3 行第 2 列 \"K,2\" 含有逗号, 无法导出"},
      {"N1", form.TabSheet3, [&] { SetRow(*form.StringGrid3, 1, {"A", "", "1", "2,5", "3"}); },
       "放样距离角度列表 第 1 行第 4 列 \"2,5\" 含有逗号, 无法导出"},
      {"N2", form.TabSheet1, [&] { SetRow(*form.StringGrid7, 1, {"R", "", "", "", "", "", "", "", "", "\n"}); },
       "原始数据记录列表 第 1 行第 10 列 \"\n\" 含有换行符, 无法导出"},
      {"N14", form.TabSheet1, [&] { SetRow(*form.StringGrid8, 1, {"101", "road,edge"}); },
       "代码列表 第 1 行第 2 列 \"road,edge\" 含有逗号, 无法导出"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    for (TStringGrid* g : {form.StringGrid1, form.StringGrid2, form.StringGrid3, form.StringGrid7,
                           form.StringGrid8})
      ClearGridColumns(*g, 10);
    form.st().map.PointLast = -1;
    c.spoil();
    Activate(c.page);
    dir.Write("out.txt", "old");
    host.exceptions.clear();
    // The file still reads old and the folder holds nothing else, so the refusal comes before any
    // backup or write.
    EXPECT_EQ(Export(c.item), "old");
    EXPECT_EQ(host.exceptions, std::vector<std::string>{c.message});
    EXPECT_EQ(FolderNames(dir.path()), std::set<std::string>{"out.txt"});
  }
}

// ---- Imports ----

TEST_F(PointFileTest, ImportEdgeCases) {
  // Each line goes straight through ImportPointFile into StringGrid1. CASS reads name, code, east,
  // north, elevation, so P1,,100.5,200.25,30 puts north 200.25 in column 2 and east 100.5 in
  // column 3; order 1 swaps them and order 7 acts like 0.
  struct Case {
    PointFormat format;
    int order;
    const char* line;
    Cells row;
  } cases[] = {
      {PointFormat::CASS, 0, "P1,,100.5,200.25,30", {"P1", "", "200.25", "100.5", "30"}},
      {PointFormat::SV300, 0, "7,P1,,100.5,200.25,30", {"P1", "", "200.25", "100.5", "30"}},
      {PointFormat::TOPCON, 0, "P1,,200.25,100.5,30", {"P1", "", "200.25", "100.5", "30"}},
      {PointFormat::CT2100, 0, "P1,200.25,100.5,30,", {"P1", "", "200.25", "100.5", "30"}},
      {PointFormat::CT2100, 0, "P1,200.25,100.5,30", {"P1", "", "200.25", "100.5", "30"}},
      {PointFormat::CT2100, 0, "P1,200.25,100.5,30,K,more", {"P1", "K", "200.25", "100.5", "30"}},
      {PointFormat::CASS, 1, "P1,,100.5,200.25,30", {"P1", "", "100.5", "200.25", "30"}},
      {PointFormat::CASS, 7, "P1,,100.5,200.25,30", {"P1", "", "200.25", "100.5", "30"}},
      // An empty first field, too few fields, a blank inside a name.
      {PointFormat::CASS, 0, ",B2,1,2,3", {"", "B2", "2", "1", "3"}},
      {PointFormat::CASS, 0, "P1,B2", {"P1", "B2", "", "", ""}},
      {PointFormat::CASS, 0, " P 1 , K ,1,2,3", {"P 1", "K", "2", "1", "3"}},
      // Without commas the fields are the words of the line.
      {PointFormat::TOPCON, 0, "P1 K 2 1 3", {"P1", "K", "2", "1", "3"}},
      {PointFormat::SV300, 0, "7 P1 K 1 2 3", {"P1", "K", "2", "1", "3"}},
      {PointFormat::CASS, 0, "", {"", "", "", "", ""}},
  };
  Activate(form.TabSheet1);
  // SV300 drops its leading number; CT2100 takes the code from the fifth field, ignores a sixth
  // and leaves the code empty when there is none. An empty line still fills row 1, with empty
  // cells.
  for (const auto& c : cases) {
    form.st().units.CoordinateOrder = c.order;
    SetRow(*form.StringGrid1, 2, {"old", "old", "old", "old", "old"});
    TStringList lines;
    lines.Add(c.line);
    ImportPointFile(c.format, lines, *form.StringGrid1, c.order, Extents());
    EXPECT_EQ(RowOf(*form.StringGrid1, 1, 5), c.row) << c.line;
    EXPECT_EQ(RowOf(*form.StringGrid1, 2, 5), Cells(5)) << c.line;
  }
}

// The empty first line keeps its row, so P2 lands in row 3 with its text as read. The extents use
// a field's leading number: P2's north 12a counts as 12 and sets maxN, P4 sets minN -4 and minE
// -3, and P2's east 7 sets maxE.
TEST_F(PointFileTest, ImportWidensExtentsOnlyByNumericPoints) {
  Activate(form.TabSheet1);
  Import("CASS5", Lines({"", "P1,,abc,5,1", "P2,,7,12a,1", "P3,,,9,1", "P4,,-3,-4,1"}));
  EXPECT_EQ(RowOf(*form.StringGrid1, 3, 5), (Cells{"P2", "", "12a", "7", "1"}));
  EXPECT_EQ(Extents().minN, -4);
  EXPECT_EQ(Extents().maxN, 12);
  EXPECT_EQ(Extents().minE, -3);
  EXPECT_EQ(Extents().maxE, 7);
}

// 1200 lines need 1201 rows with the header row; a later one-line import does not shrink the grid
// but empties row 2.
TEST_F(PointFileTest, ImportGrowsTheGridOneRowPerExtraLine) {
  Activate(form.TabSheet2);
  std::string text;
  for (int i = 1; i <= 1200; ++i) text += "S" + std::to_string(i) + ",,1,2,3\r\n";
  Import("StakeOutDataImportCASS", text);
  EXPECT_EQ(form.StringGrid2->RowCount(), 1201);
  EXPECT_EQ(RowOf(*form.StringGrid2, 1200, 5), (Cells{"S1200", "", "2", "1", "3"}));
  Import("StakeOutDataImportCASS", "T1,,1,2,3");
  EXPECT_EQ(form.StringGrid2->RowCount(), 1201);
  EXPECT_EQ(RowOf(*form.StringGrid2, 2, 5), Cells(5));
}

// Known-point imports act only while TabSheet1 is active and stakeout imports only while TabSheet2
// is: no dialog opens, both grids keep their rows and maxN stays -1e10. openAnswers is reset
// before each click so an unused answer cannot carry over to the next.
TEST_F(PointFileTest, ImportWhileAnotherPageIsActiveChangesNothing) {
  SetRow(*form.StringGrid1, 1, {"P1", "K", "1", "2", "3"});
  SetRow(*form.StringGrid2, 1, {"S1", "K", "1", "2", "3"});
  const std::string file = dir.Write("in.txt", "X,,10,20,30\r\n");
  for (TTabSheet* page : {form.TabSheet2, form.TabSheet6}) {
    Activate(page);
    for (const auto& f : kFormats) {
      host.openAnswers.assign({file});
      if (page != form.TabSheet2) Click(f.importStakeout);
      Click(f.importKnown);
    }
  }
  Activate(form.TabSheet1);
  for (const auto& f : kFormats) {
    host.openAnswers.assign({file});
    Click(f.importStakeout);
  }
  EXPECT_TRUE(host.dialogFilters.empty());
  EXPECT_EQ(RowOf(*form.StringGrid1, 1, 5), (Cells{"P1", "K", "1", "2", "3"}));
  EXPECT_EQ(RowOf(*form.StringGrid2, 1, 5), (Cells{"S1", "K", "1", "2", "3"}));
  EXPECT_EQ(Extents().maxN, -1e10);
}

// A missing input file raises one exception and leaves the grid as it was; a missing output folder
// raises a second that names the path. A 300-byte name is cut to kMaxFieldBytes, and the cut is
// reported once in host.messages.
TEST_F(PointFileTest, FailuresAreReportedAndLongFieldsCut) {
  Activate(form.TabSheet1);
  SetRow(*form.StringGrid1, 1, {"P1", "K", "1", "2", ""});
  host.openAnswers.push_back(dir.File("none.dat"));
  Click("CASS5");
  ASSERT_EQ(host.exceptions.size(), 1u);
  EXPECT_EQ(form.StringGrid1->Cell(0, 1), "P1");
  host.saveAnswers.push_back(dir.File("missing/out.dat"));
  Click("CASS2");
  ASSERT_EQ(host.exceptions.size(), 2u);
  EXPECT_NE(host.exceptions[1].find("missing/out.dat"), std::string::npos);

  Import("TOPCON5", std::string(300, 'n') + ",,1,2,3\r\n");
  EXPECT_EQ(form.StringGrid1->Cell(0, 1), std::string(kMaxFieldBytes, 'n'));
  EXPECT_EQ(host.messages.size(), 1u);
}

}  // namespace
}  // namespace qv::test
