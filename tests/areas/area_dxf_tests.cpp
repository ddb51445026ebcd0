// Areas in DXF: the frame, one hand-checked case per family of rows and per
// figure, worked from the rows' notation at the default output scale
// (u = 1) unless said.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "area_harness.h"

namespace qv::test {
namespace {

using Entity = std::vector<std::pair<int, std::string>>;

std::string Value(const Entity& e, int code, int nth = 0) {
  for (auto& [c, v] : e)
    if (c == code && nth-- == 0) return v;
  return "<none>";
}
int Count(const Entity& e, int code) {
  return static_cast<int>(std::count_if(e.begin(), e.end(), [&](auto& p) { return p.first == code; }));
}
// The (x, y) pairs of an LWPOLYLINE.
std::vector<std::pair<double, double>> Points(const Entity& e) {
  std::vector<std::pair<double, double>> out;
  for (size_t i = 0; i + 1 < e.size(); ++i)
    if (e[i].first == 10 && e[i + 1].first == 20)
      out.push_back({std::stod(e[i].second), std::stod(e[i + 1].second)});
  return out;
}

TEST(AreaDxf, DeletedOrTooShortAreasWriteNothing) {
  AreaMap m;
  bool wrote = true;
  TPOLYGON a = m.Ground({{0, 0}, {10, 0}, {10, 10}}, 0);
  a.deleted = 1;
  EXPECT_EQ(m.Dxf(a, false, &wrote), "");
  EXPECT_FALSE(wrote);
  EXPECT_EQ(m.ctx.DxfHandleCounter, 6000);
  EXPECT_EQ(m.Dxf(m.Ground({{0, 0}}, 0), false, &wrote), "");
  EXPECT_FALSE(wrote);
}

TEST(AreaDxf, PlainRowsWriteTheWholeOutlineOnLayerZeroWithTheRowsLinetype) {
  AreaMap m;
  for (int row : {278, 299, 1000, -1, 0, 5}) {
    const auto es = DxfEntities(m.Dxf(m.Ground({{0, 0}, {10, 0}, {10, 5}}, row)));
    ASSERT_EQ(es.size(), 1u) << row;
    const Entity& e = es[0];
    EXPECT_EQ(Value(e, 0), "LWPOLYLINE");
    EXPECT_EQ(Value(e, 8), "0");
    EXPECT_EQ(Count(e, 62), 0);  // no colour
    const std::string lt = row == 0 || row < 0 || row >= 300 ? "BYLAYER" : std::to_string(7000 + row);
    EXPECT_EQ(Value(e, 6), lt) << row;
    EXPECT_EQ(Value(e, 48), "1.000000");
    // The vertices from the last to the first.
    EXPECT_EQ(Points(e), (std::vector<std::pair<double, double>>{{10, 5}, {10, 0}, {0, 0}}));
  }
  m.ctx.DxfOutputScale = 500;
  EXPECT_EQ(Value(DxfEntities(m.Dxf(m.Ground({{0, 0}, {10, 0}}, 5)))[0], 48), "0.500000");
}

TEST(AreaDxf, SmoothAreasWriteASplineOrWithSplineToPlineAPolyline) {
  AreaMap m;
  TPOLYGON a = m.Ground({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, 1);
  const auto s = DxfEntities(m.Dxf(a));
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(Value(s[0], 0), "SPLINE");
  EXPECT_EQ(Value(s[0], 8), "0");
  EXPECT_EQ(Value(s[0], 74), "4");
  EXPECT_EQ(Value(s[0], 11), "0.000000");  // fit points from the last vertex
  EXPECT_EQ(Value(s[0], 21), "10.000000");
  const auto p = DxfEntities(m.Dxf(a, true));
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(Value(p[0], 0), "LWPOLYLINE");
  EXPECT_EQ(Points(p[0]).size(), 4u);
  // Two vertices of shape 1 are a polyline.
  EXPECT_EQ(Value(DxfEntities(m.Dxf(m.Ground({{0, 0}, {10, 0}}, 0, 1)))[0], 0), "LWPOLYLINE");
}

TEST(AreaDxf, CircleIs361PointsCounterclockwiseOnTheAreasLayer) {
  AreaMap m;
  for (bool clockwise : {false, true}) {
    TPOLYGON a = clockwise ? m.Ground({{0, 0}, {10, 10}, {20, 0}}, 0, 2)
                           : m.Ground({{20, 0}, {10, 10}, {0, 0}}, 0, 2);
    const auto es = DxfEntities(m.Dxf(a));
    ASSERT_EQ(es.size(), 1u);
    EXPECT_EQ(Value(es[0], 8), "BUILDINGS");
    EXPECT_EQ(Value(es[0], 62), "3");
    const auto pts = Points(es[0]);
    ASSERT_EQ(pts.size(), 361u);
    EXPECT_NEAR(pts[0].first, 20, 1e-6);  // centre (10, 0), radius 10, from east
    EXPECT_NEAR(pts[0].second, 0, 1e-6);
    EXPECT_NEAR(pts[90].first, 10, 1e-3);  // counterclockwise: north next
    EXPECT_NEAR(pts[90].second, 10, 1e-3);
  }
}

TEST(AreaDxf, DecorationsOfACircleLieOnTheSameSideAsOnTheScreen) {
  AreaMap m;
  // Row 122: parallel 1.435 to the right as seen.  Walking round clockwise
  // the centre is on the right (radius 10 - 1.435); counterclockwise it is
  // on the left.
  for (bool clockwise : {true, false}) {
    TPOLYGON a = clockwise ? m.Ground({{0, 0}, {10, 10}, {20, 0}}, 122, 2)
                           : m.Ground({{20, 0}, {10, 10}, {0, 0}}, 122, 2);
    const auto es = DxfEntities(m.Dxf(a));
    ASSERT_EQ(es.size(), 2u);
    const auto par = Points(es[1]);
    ASSERT_EQ(par.size(), 361u);
    const double r = std::hypot(par[100].first - 10, par[100].second);
    EXPECT_NEAR(r, clockwise ? 8.565 : 11.435, 1e-3) << clockwise;
    EXPECT_EQ(Value(es[1], 6), "BYLAYER");
  }
}

TEST(AreaDxf, Row3WritesTheOutlineThenLongAndShortTicksToTheRight) {
  AreaMap m;
  // An edge of 8 units running east: strokes of w >= 2.5 every 4 from 0,
  // strokes of 1 every 4 from 2, all pointing south (the right).
  const auto es = DxfEntities(m.Dxf(m.Ground({{0, 0}, {8, 0}}, 3, 0, 0.5)));
  ASSERT_EQ(es.size(), 1u + 3 + 2);
  EXPECT_EQ(Value(es[0], 43), " 0.0");  // width 0
  EXPECT_EQ(Value(es[0], 8), "BUILDINGS");
  const double x[3] = {0, 4, 8};
  for (int i = 0; i < 3; ++i) {
    const auto p = Points(es[1 + i]);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NEAR(p[0].first, x[i], 1e-6);
    EXPECT_NEAR(p[1].first, x[i], 1e-6);
    EXPECT_NEAR(p[1].second, -2.5, 1e-6);
  }
  for (int i = 0; i < 2; ++i) {
    const auto p = Points(es[4 + i]);
    EXPECT_NEAR(p[0].first, 2 + 4 * i, 1e-6);
    EXPECT_NEAR(p[1].second, -1, 1e-6);
  }
  // A width above the floor: strokes of the width.
  const auto wide = DxfEntities(m.Dxf(m.Ground({{0, 0}, {8, 0}}, 3, 0, 3.25)));
  EXPECT_NEAR(Points(wide[1])[1].second, -3.25, 1e-6);
}

TEST(AreaDxf, RowsWithAnEntityThenAParallelWriteItByLayer) {
  AreaMap m;
  const auto es = DxfEntities(m.Dxf(m.Ground({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 117, 0, 2)));
  ASSERT_EQ(es.size(), 2u);
  EXPECT_EQ(Value(es[0], 8), "0");
  EXPECT_EQ(Value(es[0], 6), "7117");
  EXPECT_EQ(Value(es[0], 43), " 0.0");
  EXPECT_EQ(Value(es[1], 8), "BUILDINGS");
  EXPECT_EQ(Value(es[1], 6), "BYLAYER");
  // parallel(1.435) to the right of the first edge (east): south.
  EXPECT_NEAR(Points(es[1])[0].second, -1.435, 1e-6);
  // Rows 45-47: the entity at linetype scale w / 1.414213, w >= u.
  const auto r45 = DxfEntities(m.Dxf(m.Ground({{0, 0}, {10, 0}}, 45, 0, 2)));
  EXPECT_EQ(Value(r45[0], 48), "1.414214");
}

TEST(AreaDxf, FiguresKeepTheirVertexCountLocally) {
  AreaMap m;
  TPOLYGON a = m.Ground({{0, 0}, {10, 0}, {10, 4}, {0, 4}, {-3, 2}}, 24);
  const TPOLYGON before = a;
  const auto es = DxfEntities(m.Dxf(a));
  // The open rectangle and trunc(4 / 1) = 4 hatches.
  ASSERT_EQ(es.size(), 5u);
  EXPECT_EQ(Points(es[0]).size(), 4u);
  EXPECT_EQ(a.count, before.count);
  EXPECT_EQ(a.vertices, before.vertices);
  // Row 23 on two vertices writes only the fill; on five, six lines and the
  // hatched rectangle.
  EXPECT_EQ(m.Dxf(m.Ground({{0, 0}, {10, 0}}, 23)), "");
  const auto r23 = DxfEntities(m.Dxf(m.Ground({{0, 0}, {10, 0}, {10, 8}, {0, 8}, {-1, 4}}, 23)));
  EXPECT_GE(r23.size(), 7u);
  // Row 70: two parallels to the left and the two ties; the base unwritten.
  const auto r70 = DxfEntities(m.Dxf(m.Ground({{0, 0}, {10, 0}, {10, 8}}, 70)));
  ASSERT_EQ(r70.size(), 4u);
  EXPECT_NEAR(Points(r70[0])[0].second, 1, 1e-6);
  EXPECT_NEAR(Points(r70[1])[0].second, 2, 1e-6);
  EXPECT_EQ(Points(r70[2]), (std::vector<std::pair<double, double>>{{0, 2}, {0, 0}}));
}

TEST(AreaDxf, FillInsertsTheFillSymbolOnTheLatticeLast) {
  AreaMap m;
  // A 50 x 30 square at u = 1: lattice 20 x 10 from (0, 0), even rows
  // shifted east by 10; column by column, each from the south.  A node on
  // the east edge counts as inside (a vertex on a node's column counts as
  // lying just east of it), one on the west edge does not.
  TPOLYGON a = m.Ground({{0, 0}, {50, 0}, {50, 30}, {0, 30}, {0, 0}}, 0, 0, 0, 7);
  const auto es = DxfEntities(m.Dxf(a));
  ASSERT_GE(es.size(), 2u);
  std::vector<std::pair<double, double>> inserts;
  for (size_t i = 1; i < es.size(); ++i) {
    EXPECT_EQ(Value(es[i], 0), "INSERT");
    EXPECT_EQ(Value(es[i], 2), "107");
    EXPECT_EQ(Value(es[i], 8), "BUILDINGS");
    inserts.push_back({std::stod(Value(es[i], 10)), std::stod(Value(es[i], 20))});
  }
  EXPECT_EQ(inserts, (std::vector<std::pair<double, double>>{
                         {10, 0}, {10, 20}, {30, 0}, {20, 10}, {30, 20}, {50, 0}, {40, 10},
                         {50, 20}}));
  // Index 0: small circles of radius 0.1 u.
  a.fillSymbol = 0;
  const auto c = DxfEntities(m.Dxf(a));
  EXPECT_EQ(Value(c[1], 0), "CIRCLE");
  EXPECT_EQ(Value(c[1], 40), "0.100000");
}

TEST(AreaDxf, AnAreaReachingAFarVertexIsRefusedWithItsNumber) {
  AreaMap m;
  // A vertex naming an unused point at (0, 0): ~10^11 lattice nodes.
  TPOLYGON a = m.Ground({{500000, 3500000}, {0, 0}, {500050, 3500000}, {500050, 3500050}}, 0, 0,
                        0, 5);
  bool wrote = true;
  EXPECT_EQ(m.Dxf(a, false, &wrote), "");
  EXPECT_FALSE(wrote);
  const std::string msg = CheckAreaFeatureDxf(m.map.PointArray, 1000, a, 41);
  EXPECT_NE(msg.find("42"), std::string::npos) << msg;
  // The same area near the survey passes.
  TPOLYGON near = m.Ground({{500000, 3500000}, {500050, 3500000}, {500050, 3500050}}, 0, 0, 0, 5);
  EXPECT_EQ(CheckAreaFeatureDxf(m.map.PointArray, 1000, near, 0), "");
  EXPECT_NE(m.Dxf(near), "");
}

}  // namespace
}  // namespace qv::test
