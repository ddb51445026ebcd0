// Areas on the screen: the frame, one hand-checked case per family of rows
// and per figure, worked from the rows' notation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "area_harness.h"
#include "symbols/pictograms.h"

namespace qv::test {
namespace {

using Calls = std::vector<std::string>;

// A square of 40 x 30 px traversed clockwise as seen: right, down, left, up.
const std::vector<std::pair<double, double>> kBox{
    {100, 100}, {140, 100}, {140, 130}, {100, 130}, {100, 100}};

// The two end points of a two-point Polyline call.
bool Segment(const std::string& call, int& x1, int& y1, int& x2, int& y2) {
  return std::sscanf(call.c_str(), "Polyline %d,%d %d,%d", &x1, &y1, &x2, &y2) == 4 &&
         std::count(call.begin(), call.end(), ',') == 2;
}

TEST(AreaScreen, DeletedOrTooShortOrUnreadableAreasDrawNothing) {
  AreaMap m;
  bool drew = true;
  TPOLYGON a = m.Area(kBox, 0);
  a.deleted = 1;
  EXPECT_TRUE(m.Draw(a, &drew).empty());
  EXPECT_FALSE(drew);
  a.deleted = 2;  // only 1 means deleted
  EXPECT_FALSE(m.Draw(a, &drew).empty());
  EXPECT_TRUE(drew);
  TPOLYGON one = m.Area({{5, 5}}, 0);
  EXPECT_TRUE(m.Draw(one, &drew).empty());
  EXPECT_FALSE(drew);
  TPOLYGON bad = m.Area(kBox, 0);
  bad.vertices[2] = kMaxPoints;  // outside the point array
  EXPECT_TRUE(m.Draw(bad, &drew).empty());
  bad = m.Area(kBox, 0);
  bad.count = 9;  // beyond the vertex list
  EXPECT_TRUE(m.Draw(bad, &drew).empty());
}

TEST(AreaScreen, RowsOutsideTheTableDrawThePlainOutlineByShape) {
  AreaMap m;
  const Calls plain{"Polyline 100,100 140,100 140,130 100,130 100,100"};
  for (int row : {-1, 278, 1000}) EXPECT_EQ(m.Draw(m.Area(kBox, row)), plain) << row;
  // Row 0 is the outline too.
  EXPECT_EQ(m.Draw(m.Area(kBox, 0)), plain);
  // A smooth curve: (5 - 1) x 11 + 1 points through the vertices.
  const Calls curve = m.Draw(m.Area(kBox, 1000, 1));
  ASSERT_EQ(curve.size(), 1u);
  EXPECT_EQ(std::count(curve[0].begin(), curve[0].end(), ','), 45);
  // A circle: 37 points.
  const Calls circle = m.Draw(m.Area({{100, 100}, {140, 100}, {140, 140}}, 278, 2));
  ASSERT_EQ(circle.size(), 1u);
  EXPECT_EQ(std::count(circle[0].begin(), circle[0].end(), ','), 37);
}

TEST(AreaScreen, CircleOfCollinearVerticesIsThePlainOutline) {
  AreaMap m;
  EXPECT_EQ(m.Draw(m.Area({{100, 100}, {120, 100}, {140, 100}}, 0, 2)),
            Calls{"Polyline 100,100 120,100 140,100"});
  EXPECT_EQ(m.Draw(m.Area({{100, 100}, {120, 100}}, 0, 2)), Calls{"Polyline 100,100 120,100"});
}

TEST(AreaScreen, CircleRunsInTheTurningSenseOfItsThreeVertices) {
  AreaMap m;
  // Centre (120, 100), radius 20.  Down-right then up-right turns
  // anticlockwise as seen: the run goes from 360 degrees down (up the
  // screen); the reverse order turns clockwise and runs from 0 degrees on.
  const Calls left = m.Draw(m.Area({{100, 100}, {120, 120}, {140, 100}}, 0, 2));
  const Calls right = m.Draw(m.Area({{140, 100}, {120, 120}, {100, 100}}, 0, 2));
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(left[0].substr(0, 23), "Polyline 139,99 139,96 ");
  EXPECT_EQ(right[0].substr(0, 25), "Polyline 140,100 139,103 ");
}

TEST(AreaScreen, Row3TicksAreTheWidthAtLeastSevenAndAHalfPixels) {
  AreaMap m;
  for (auto [width, length] : {std::pair{2.0, 7}, std::pair{9.0, 9}}) {
    const Calls c = m.Draw(m.Area({{100, 100}, {140, 100}}, 3, 0, width));
    ASSERT_EQ(c.size(), 1u + 5 + 4) << width;  // outline, 5 long and 4 short ticks
    EXPECT_EQ(c[0], "Polyline 100,100 140,100");
    int x1, y1, x2, y2;
    for (int i = 0; i < 5; ++i) {  // long ticks every 10 px across to the right (down)
      ASSERT_TRUE(Segment(c[1 + i], x1, y1, x2, y2)) << c[1 + i];
      EXPECT_EQ(x1, 100 + 10 * i);
      EXPECT_EQ(y1, 100);
      EXPECT_EQ(y2 - y1, length) << width;
    }
    for (int i = 0; i < 4; ++i) {  // short ticks of 5 px from 5 px on
      ASSERT_TRUE(Segment(c[6 + i], x1, y1, x2, y2));
      EXPECT_EQ(x1, 105 + 10 * i);
      EXPECT_EQ(y2 - y1, 5);
    }
  }
}

TEST(AreaScreen, CurveRowsDrawNoPolylineOutlineButTheirDashes) {
  AreaMap m;
  // Row 1: curve; ticks (0, 0, 0, 0, 4, 7): 4-px dashes every 7 px, the
  // last one of a segment to its end.
  const Calls c = m.Draw(m.Area({{100, 100}, {130, 100}}, 1));
  EXPECT_EQ(c, (Calls{"Polyline 100,100 104,100", "Polyline 107,100 111,100",
                      "Polyline 114,100 118,100", "Polyline 121,100 125,100",
                      "Polyline 128,100 130,100"}));
  // A smooth curve of three vertices draws its straight outline beneath.
  const Calls s = m.Draw(m.Area({{100, 100}, {130, 100}, {130, 120}}, 1, 1));
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s[0], "Polyline 100,100 130,100 130,120");
  // Row 107: straight, whatever the shape.
  EXPECT_EQ(m.Draw(m.Area(kBox, 107, 1)), Calls{"Polyline 100,100 140,100 140,130 100,130 100,100"});
}

TEST(AreaScreen, CurveAboveRowsComputeTheCurveOnlyAboveTheirCount) {
  AreaMap m;
  // Row 60: curve (count > 3); a smooth area of three vertices is no curve,
  // so nothing draws its straight outline; row 59 (count > 2) does.
  const auto tri = std::vector<std::pair<double, double>>{{100, 100}, {130, 100}, {130, 120}};
  const Calls c60 = m.Draw(m.Area(tri, 60, 1));
  const Calls c59 = m.Draw(m.Area(tri, 59, 1));
  EXPECT_EQ(c59.size(), c60.size() + 1);
  EXPECT_EQ(c59[0], "Polyline 100,100 130,100 130,120");
}

TEST(AreaScreen, ParallelOnTheLeftAndNoneForThreeVertices) {
  AreaMap m;
  // Row 122: outline; w >= 3; parallel(-w): 3 px to the left (outside the
  // clockwise box), corners mitred.
  const Calls c = m.Draw(m.Area(kBox, 122));
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[1], "Polyline 100,97 143,97 143,133 97,133 97,100");
  const Calls tri = m.Draw(m.Area({{100, 100}, {140, 100}, {140, 130}}, 122));
  EXPECT_EQ(tri.size(), 1u);
}

TEST(AreaScreen, MitreOfAFoldingOutlineIsBounded) {
  AreaMap m;
  // The outline turns back on itself within a hair: no spike to infinity.
  const Calls c = m.Draw(m.Area({{100, 100}, {300, 100}, {100, 100.001}, {100, 200}}, 122));
  ASSERT_EQ(c.size(), 2u);
  int x[4], y[4];
  ASSERT_EQ(std::sscanf(c[1].c_str(), "Polyline %d,%d %d,%d %d,%d %d,%d", &x[0], &y[0], &x[1],
                        &y[1], &x[2], &y[2], &x[3], &y[3]),
            8);
  EXPECT_LE(std::abs(x[1] - 300), 31);
  EXPECT_LE(std::abs(y[1] - 100), 31);
}

TEST(AreaScreen, Row70KeepsTwoVerticesForItsPictureAndTheRecordStays) {
  AreaMap m;
  TPOLYGON a = m.Area(kBox, 70);
  const TPOLYGON before = a;
  const Calls c = m.Draw(a);
  EXPECT_EQ(c, (Calls{"Polyline 100,96 140,96", "Polyline 100,92 140,92",
                      "Polyline 100,92 100,100", "Polyline 140,92 140,100"}));
  EXPECT_EQ(a.count, before.count);
  EXPECT_EQ(a.vertices, before.vertices);
  EXPECT_EQ(m.Draw(a), c);  // the same picture every time
}

TEST(AreaScreen, Row24HatchesTheRectangleOnTheFirstThreeVertices) {
  AreaMap m;
  // P1 (140, 100) -> P2 (140, 110) is 10 px: two hatches 4 and 8 px from
  // P2Q2 toward P1Q1.
  const Calls c = m.Draw(m.Area({{100, 100}, {140, 100}, {140, 110}, {100, 110}}, 24));
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0], "Polyline 140,100 140,110 100,110 100,100");
  EXPECT_EQ(c[1], "Polyline 139,106 99,106");
  EXPECT_EQ(c[2], "Polyline 139,102 99,102");
  // Rows 104, 127 and 141 draw the same figure.
  for (int row : {104, 127, 141})
    EXPECT_EQ(m.Draw(m.Area({{100, 100}, {140, 100}, {140, 110}, {100, 110}}, row)), c) << row;
  // Too few vertices: nothing but the fill.
  EXPECT_TRUE(m.Draw(m.Area({{100, 100}, {140, 100}}, 24)).empty());
}

TEST(AreaScreen, Rows143And156DifferOnlyByTheMiddleLine) {
  AreaMap m;
  const auto tri = std::vector<std::pair<double, double>>{{100, 100}, {140, 100}, {120, 110}};
  const Calls a = m.Draw(m.Area(tri, 143)), b = m.Draw(m.Area(tri, 156));
  ASSERT_EQ(a.size(), 6u);
  ASSERT_EQ(b.size(), 7u);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
  EXPECT_EQ(b[6], "Polyline 120,100 120,109");  // 10 px less a hair of the offset's pi
}

TEST(AreaScreen, TheFillComesLastAndOnlyInsideTheOutline) {
  AreaMap m;
  // Lattice at (100, 100), 30 x 15, even rows shifted by 15: (115, 100) and
  // (130, 115) lie inside: the fill symbol's pictogram at each, after the
  // outline.
  const Calls c = m.Draw(m.Area(kBox, 0, 0, 0, 1));
  ASSERT_GE(c.size(), 3u);
  EXPECT_EQ(c[0], "Polyline 100,100 140,100 140,130 100,130 100,100");
  RecordingDC dc(AreaMap::W, AreaMap::H);
  DrawPointSymbol(dc, 115, 100, 1);
  DrawPointSymbol(dc, 130, 115, 1);
  const Calls symbols(c.begin() + 1, c.end());
  EXPECT_EQ(symbols, dc.calls);
}

TEST(AreaScreen, DeepZoomIntoALargeFilledAreaDrawsOnlyWhatTheViewShows) {
  AreaMap m;
  // A 2 km square at 10000 px/m: 2e7 px across, ~10^11 lattice nodes and
  // ~10^9 ticks along its edges, of which the view shows a corner.
  TPOLYGON a = m.Ground({{0, 0}, {2000, 0}, {2000, 2000}, {0, 2000}, {0, 0}}, 3, 0, 0, 5);
  m.view.ViewScale = 10000;
  m.view.ViewOriginY = -0.01;  // the south-west corner in view
  m.view.ViewOriginX = -0.01;
  for (int row : {3, 24, 25, 47, 0}) {
    a.symbol = row;
    const Calls c = m.Draw(a);
    EXPECT_LT(c.size(), 20000u) << row;
  }
}

TEST(AreaScreen, AreasThatCannotTouchTheSurfaceAreLeftOutAsIfDrawn) {
  // Far off the surface, and just beside it (its fill may still take nodes
  // near the view): the device context's brush, font and modes afterwards
  // are those of drawing the area on a device context without a surface
  // size, which leaves nothing out; far off, nothing is drawn.
  AreaMap m;
  struct Case {
    std::vector<std::pair<double, double>> px;
    bool far;
  } cases[] = {
      {{{-2000, 100}, {-1900, 100}, {-1900, 200}, {-2000, 200}, {-2000, 100}}, true},
      {{{100, 2000}, {300, 2000}, {200, 2100}, {100, 2000}}, true},
      {{{-140, 100}, {-100, 100}, {-100, 200}, {-140, 200}, {-140, 100}}, false},
      {{{100, 450}, {300, 450}, {200, 500}, {100, 450}}, false},
  };
  for (const Case& c : cases)
    for (int32_t fill : {32, 52}) {
      for (int32_t shape : {0, 1, 2}) {
        const TPOLYGON a = m.Area(c.px, 300, shape, 0, fill);
        RecordingDC sized(AreaMap::W, AreaMap::H), unsized(0, 0);
        for (RecordingDC* dc : {&sized, &unsized})
          EXPECT_TRUE(DrawAreaFeature(*dc, m.view, AreaMap::H, AreaMap::W, m.map.PointArray, a));
        if (c.far) EXPECT_TRUE(sized.calls.empty()) << c.px[0].first << "," << c.px[0].second;
        EXPECT_EQ(sized.BrushColor(), unsized.BrushColor());
        EXPECT_EQ(sized.BkMode(), unsized.BkMode());
        ASSERT_EQ(sized.Font() != nullptr, unsized.Font() != nullptr);
        EXPECT_EQ(sized.ObjectCount(), unsized.ObjectCount());
      }
    }
}

}  // namespace
}  // namespace qv::test
