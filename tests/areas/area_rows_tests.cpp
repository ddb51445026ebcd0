// The area rows' table: every row of 0..277 once, read by the line
// symbols' step engine, and cross-checks against the lists the symbols are
// described by.
#include <gtest/gtest.h>

#include <set>

#include "symbols/area_rows.h"

namespace qv {
namespace {

int CountOf(const std::vector<Step>& steps) {
  return !steps.empty() && steps[0].kind == StepKind::Count ? steps[0].count : 0;
}

TEST(AreaRows, EveryRowOnceAndNoneOutside) {
  std::set<const LineRow*> lines;
  for (int r = 0; r < kAreaRowCount; ++r) {
    const LineRow* row = FindAreaRow(r);
    ASSERT_NE(row, nullptr) << r;
    lines.insert(row);
  }
  EXPECT_EQ(lines.size(), AreaRows().size());
  EXPECT_EQ(AreaRowEntries().size(), AreaRows().size());
  for (int r : {-1, 278, 1000}) EXPECT_EQ(FindAreaRow(r), nullptr) << r;
  // The plain outline: the base line on the screen, one entity in DXF.
  ASSERT_EQ(PlainAreaRow().screen.size(), 1u);
  EXPECT_EQ(PlainAreaRow().screen[0].kind, StepKind::BaseLine);
  ASSERT_EQ(PlainAreaRow().dxf.size(), 1u);
  EXPECT_EQ(PlainAreaRow().dxf[0].kind, StepKind::Entity);
}

TEST(AreaRows, TheOneEntityRowsAreThoseOfTheLineSymbols) {
  // The line symbols written as one entity and nothing else, within 0..156,
  // and the areas' own list of such rows within 157..277; the area's row 124
  // sets the width to 0 first.
  std::set<int> oneEntity;
  const int ranges[][2] = {{0, 2},     {5, 6},     {8, 22},    {28, 29},   {35, 41},
                           {49, 69},   {71, 103},  {105, 105}, {107, 111}, {113, 116},
                           {125, 126}, {128, 129}, {139, 140}, {144, 144}, {149, 155},
                           {162, 168}, {178, 182}, {186, 192}, {194, 200}, {203, 204},
                           {210, 214}, {216, 262}, {264, 276}};
  for (auto [a, b] : ranges)
    for (int r = a; r <= b; ++r) oneEntity.insert(r);
  for (int r = 0; r < kAreaRowCount; ++r) {
    const std::vector<Step>& d = FindAreaRow(r)->dxf;
    const bool entityOnly = d.size() == 1 && d[0].kind == StepKind::Entity;
    EXPECT_EQ(entityOnly, oneEntity.count(r) == 1) << r;
  }
  const std::vector<Step>& r124 = FindAreaRow(124)->dxf;
  ASSERT_EQ(r124.size(), 2u);
  EXPECT_EQ(r124[0].kind, StepKind::PolylineWidthZero);
  EXPECT_EQ(r124[1].kind, StepKind::Entity);
}

TEST(AreaRows, RowsThatKeepFewerVertices) {
  // Screen: rows 23 and 24 keep three vertices, row 70 two; in DXF also
  // rows 104, 106, 127, 141, 143, 156, 158, 160 and 161 keep three, rows
  // 157 and 159 two.
  const std::set<int> three{23, 24, 104, 106, 127, 141, 143, 156, 158, 160, 161};
  const std::set<int> two{70, 157, 159};
  for (int r = 0; r < kAreaRowCount; ++r) {
    const LineRow& row = *FindAreaRow(r);
    EXPECT_EQ(CountOf(row.screen), r == 23 || r == 24 ? 3 : r == 70 ? 2 : 0) << r;
    EXPECT_EQ(CountOf(row.dxf), three.count(r) ? 3 : two.count(r) ? 2 : 0) << r;
  }
}

TEST(AreaRows, SizesReadAsTheNotationWrites) {
  // Row 150: ticks (0, -105, 0.258819045 x 2w, 0, w, 5w) at w = 10.
  const std::vector<Step>& r150 = FindAreaRow(150)->screen;
  ASSERT_EQ(r150.size(), 3u);
  const TickTuple& t = r150[2].ticks[1];
  EXPECT_EQ(t.beta, -105);
  EXPECT_NEAR(t.start.Eval(5, 10), 2 * 0.258819045 * 10, 1e-12);
  EXPECT_DOUBLE_EQ(t.spacing.Eval(5, 10), 50);
  // Row 4 in DXF: (90, 90, 2s, 1.3s, 0.2s, 4s) at s = 0.5.
  const TickTuple& d = FindAreaRow(4)->dxf[3].ticks[2];
  EXPECT_DOUBLE_EQ(d.side.Eval(0.5, 0), 0.65);
  EXPECT_DOUBLE_EQ(d.length.Eval(0.5, 0), 0.1);
  // Rows 117 and 118: w := max(1.435 x ViewScale, 3), parallel -w.
  const std::vector<Step>& r117 = FindAreaRow(117)->screen;
  EXPECT_EQ(r117[1].kind, StepKind::WidthMetres);
  EXPECT_DOUBLE_EQ(r117[1].a.c, 1.435);
  EXPECT_EQ(r117[2].kind, StepKind::WidthFloor);
  EXPECT_EQ(r117.back().kind, StepKind::Parallel);
  EXPECT_DOUBLE_EQ(r117.back().a.Eval(5, 4), -4);
  // Rows 56, 139, 140, 144: curve points, or the polyline of a polyline.
  for (int r : {56, 139, 140, 144, 133, 134, 135, 138})
    EXPECT_EQ(FindAreaRow(r)->screen[0].kind, StepKind::CurveOrPolyline) << r;
}

}  // namespace
}  // namespace qv
