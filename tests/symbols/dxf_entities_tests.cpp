// The shared DXF entity writers: LWPOLYLINE and the point symbol.
#include <gtest/gtest.h>

#include <string>

#include "core/dxf_context.h"
#include "core/map_model.h"
#include "core/symbol_tables.h"
#include "dxf_lines.h"
#include "symbols/dxf_entities.h"

namespace qv {
namespace {

using test::DxfLines;

// Every point-symbol row gets block code 100 + row, so a row's block name can be read off: the
// last row, kRows - 1, is expected as "399" below.
struct EntityFixture : ::testing::Test {
  OutputSink sink;  // never opened: the bytes stay in its buffer
  DxfContext ctx;
  MapModel map;
  SymbolTables tables;
  DxfWriter w{sink, ctx, map};
  EntityFixture() {
    // At this scale the INSERT scale factors are 1 and the row-0 CIRCLE radius is 0.1; the test at
    // 500 expects factors of 0.5.
    ctx.DxfOutputScale = 1000;
    for (int r = 0; r < SymbolTables::kRows; ++r) tables.PointSymbolCodes[r] = 100 + r;
  }
  // Returns the bytes written since the last call and empties the buffer, so each check sees only
  // what was just written.
  std::string Take() {
    std::string s = sink.Buffer();
    sink.Buffer().clear();
    return s;
  }
};

TEST_F(EntityFixture, LwPolylineByteExact) {
  ctx.DxfLinetypeName = "BYLAYER";
  const DxfPoint pts[] = {{100, 200}, {110, 200}};
  // The handle "1770" is the counter's start, 6000 in hex, and the vertices go out as given, x in
  // group 10 and y in group 20.
  EXPECT_EQ(WriteDxfLwPolyline(w, 0, 3, pts, 2), 0);
  EXPECT_EQ(Take(), DxfLines({"  0", "LWPOLYLINE", "  5", "1770", "330", "1F", "100",
                              "AcDbEntity", "  8", "0", " 62", "3", "  6", "BYLAYER", "100",
                              "AcDbPolyline", " 90", "2", " 70", " 0", " 43", " 0.0", " 10",
                              "100.000000", " 20", "200.000000", " 10", "110.000000", " 20",
                              "200.000000"}));
  EXPECT_EQ(ctx.DxfHandleCounter, 6001);
}

TEST_F(EntityFixture, LwPolylineWidthAboveTheFloorOnly) {
  const DxfPoint pts[] = {{0, 0}, {1, 1}};
  struct Case {
    double width;
    const char* line;
  } cases[] = {{0.0, " 0.0"}, {0.0001, " 0.0"}, {0.00011, "0.000110"}, {2.5, "2.500000"}};
  for (const auto& c : cases) {
    ctx.DxfPolylineWidth = c.width;
    WriteDxfLwPolyline(w, 0, 0, pts, 2);
    EXPECT_NE(Take().find(DxfLines({" 43", c.line, " 10"})), std::string::npos) << c.width;
  }
}

TEST_F(EntityFixture, LwPolylineWithoutASegmentWritesNothing) {
  const DxfPoint pts[] = {{5, 5}};
  // Fewer than two points, or a null array, write no bytes and take no handle, yet still return 0.
  for (int n : {-1, 0, 1}) EXPECT_EQ(WriteDxfLwPolyline(w, 0, 0, pts, n), 0);
  EXPECT_EQ(WriteDxfLwPolyline(w, 0, 0, nullptr, 4), 0);
  EXPECT_EQ(Take(), "");
  EXPECT_EQ(ctx.DxfHandleCounter, 6000);
}

TEST_F(EntityFixture, PointSymbolInsertScaledAndLiftedToZeroBelowTheFloor) {
  tables.PointSymbolCodes[5] = 140;
  ctx.DxfOutputScale = 500;
  map.LayerNames[2] = "KZD";
  // The fifth argument goes out as group 10 and the fourth as group 20; row 5's code 140 names the
  // block, and the elevation -10000 is written as 0.
  EXPECT_TRUE(WriteDxfPointSymbol(w, tables, 2, 4, 3000.5, 500.25, -10000, 5));
  EXPECT_EQ(Take(), DxfLines({"  0", "INSERT", "  5", "1770", "100", "AcDbEntity", "  8", "KZD",
                              " 62", "4", "100", "AcDbBlockReference", "  2", "140", " 10",
                              "500.250000", " 20", "3000.500000", " 30", "0.000000", " 41",
                              "0.500000", " 42", "0.500000", " 43", "0.500000", " 50",
                              "0.000000"}));
  // At -9999 and above the elevation is the z.
  WriteDxfPointSymbol(w, tables, 2, 4, 0, 0, -9999.0, 5);
  EXPECT_NE(Take().find(DxfLines({" 30", "-9999.000000", " 41"})), std::string::npos);
}

TEST_F(EntityFixture, PointSymbolZeroIsASmallCircleAtTheElevationAsGiven) {
  ctx.DxfLinetypeName = "X";
  // Row 0 writes a CIRCLE of radius 0.1 instead of an INSERT, keeps -10000 as its z, and leaves
  // the linetype name set to BYLAYER.
  EXPECT_TRUE(WriteDxfPointSymbol(w, tables, 0, 0, 20, 10, -10000, 0));
  EXPECT_EQ(ctx.DxfLinetypeName, "BYLAYER");
  EXPECT_EQ(Take(), DxfLines({"  0", "CIRCLE", "  5", "1770", "330", "1F", "100", "AcDbEntity",
                              "  8", "0", " 62", "0", "  6", "BYLAYER", "100", "AcDbCircle",
                              " 10", "10.000000", " 20", "20.000000", " 30", "-10000.000000",
                              " 40", "0.100000"}));
}

TEST_F(EntityFixture, PointSymbolOutsideTheCodeTableWritesNothing) {
  for (int index : {-1, -1000, SymbolTables::kRows, 1000})
    EXPECT_TRUE(WriteDxfPointSymbol(w, tables, 0, 0, 0, 0, 0, index)) << index;
  EXPECT_EQ(Take(), "");
  EXPECT_EQ(ctx.DxfHandleCounter, 6000);
  WriteDxfPointSymbol(w, tables, 0, 0, 0, 0, 0, SymbolTables::kRows - 1);
  EXPECT_NE(Take().find(DxfLines({"  2", "399"})), std::string::npos);
}

// A line break in a layer name would end the value line and shift every
// later group of the file.
TEST_F(EntityFixture, LineBreaksInNamesBecomeBlanks) {
  map.LayerNames[1] = "A\r\nB\nC\rD";
  const DxfPoint pts[] = {{0, 0}, {1, 1}};
  WriteDxfLwPolyline(w, 1, 0, pts, 2);
  // CR LF becomes two blanks and each lone CR or LF one blank.
  EXPECT_NE(Take().find(DxfLines({"  8", "A  B C D", " 62"})), std::string::npos);
}

}  // namespace
}  // namespace qv
