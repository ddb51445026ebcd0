// The line primitives on the screen and in DXF, through one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "lines/line_fixture.h"
#include "mapview/dxf_lines.h"
#include "symbols/line_primitives.h"
#include "tin/dxf_pairs.h"

namespace qv {
namespace {

using test::DxfLines;
using test::DxfPairs;

struct LinePrimitives : test::LineFixture {
  ScreenLineScratch screen;
  DxfLineScratch dxf;
  std::deque<TLINE> lines;  // the lines outlive the objects that draw them
  ScreenLine OnScreen(const TLINE& l) {
    // Both objects share the fixture's screen scratch.
    return ScreenLine(dc, view, H, W, map.PointArray, lines.emplace_back(l), screen);
  }
  DxfLine InDxf(const TLINE& l) { return DxfLine(w, map.PointArray, lines.emplace_back(l), 1.0, false, dxf); }
  // The points of a recorded Polyline.
  static std::vector<TPoint> Points(const std::string& call) {
    std::vector<TPoint> v;
    std::istringstream in(call.substr(call.find(' ') + 1));
    std::string p;
    // Reads the space-separated "x,y" tokens after the call's name: "Polyline 0,100 10,100" gives
    // (0, 100) and (10, 100).
    while (in >> p) {
      TPoint t;
      std::sscanf(p.c_str(), "%d,%d", &t.x, &t.y);
      v.push_back(t);
    }
    return v;
  }
  // The values of one group code, in file order.
  std::vector<double> Values(const std::string& s, int code) {
    std::vector<double> v;
    for (const auto& p : DxfPairs(s))
      if (p.code == code) v.push_back(std::stod(p.value));
    return v;
  }
  int Count(const std::string& s, const char* type) {
    int n = 0;
    // Counts the entities of one type by their code-0 pairs.
    for (const auto& p : DxfPairs(s)) n += p.code == 0 && p.value == type;
    return n;
  }
};

TEST_F(LinePrimitives, ScreenDashesOnWholePixels) {
  TLINE l = PixelLine({{0, 100}, {40, 100}, {52, 100}});
  EXPECT_TRUE(OnScreen(l).DrawDashes(10, 5));
  // Dashes of 10 with gaps of 5 fill the first segment up to its vertex at 40; the expected last
  // call is the 12 px segment from 40 to 52, drawn whole.
  EXPECT_EQ(dc.calls, (std::vector<std::string>{"Polyline 0,100 10,100", "Polyline 15,100 25,100",
                                                "Polyline 30,100 40,100",
                                                "Polyline 40,100 52,100"}));
}

TEST_F(LinePrimitives, ScreenTicksCarryTheirPhaseAndTheLastStroke) {
  TLINE l = PixelLine({{0, 100}, {25, 100}, {50, 100}});
  const TickSeries s[] = {{0, 90, 0, 0, 5, 10}};
  OnScreen(l).DrawTicks(s);
  // Positions 0, 10, 20, then 30, 40, 50; the tips truncated toward zero
  // from just left of the vertical (the angles' pi is 3.1415926545).
  EXPECT_EQ(dc.calls, (std::vector<std::string>{
                          "Polyline 0,100 0,105", "Polyline 10,100 9,105", "Polyline 20,100 19,105",
                          "Polyline 30,100 29,105", "Polyline 40,100 39,105",
                          "Polyline 50,100 49,105"}));
  dc.Clear();
  // Ticks of length 4 every 7 px fall at 0, 7, 14, 21 and 28; the fifth would reach 32 but is cut
  // at the line's end, 30.
  OnScreen(PixelLine({{0, 100}, {30, 100}})).DrawTicks({0, 0, 0, 0, 4, 7});
  ASSERT_EQ(dc.calls.size(), 5u);
  EXPECT_EQ(dc.calls[4], "Polyline 28,100 30,100");
  dc.Clear();
  // A negative length draws a circle of radius 3 instead of a stroke: the tick at 10 gives the box
  // from 7,97 to 13,103.
  OnScreen(PixelLine({{0, 100}, {30, 100}})).DrawTicks({0, 0, 0, 0, -3, 10});
  EXPECT_EQ(dc.calls[1], "Ellipse 7,97,13,103");
}

TEST_F(LinePrimitives, ScreenParallelCurveAndArc) {
  OnScreen(PixelLine({{0, 100}, {20, 100}, {40, 100}})).DrawParallel(5);
  const auto offset = Points(dc.calls.at(0));
  ASSERT_EQ(offset.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(offset[i].x, 20 * i, 1);
    EXPECT_EQ(offset[i].y, 105);
  }
  dc.Clear();
  // A zero offset returns false and draws nothing.
  EXPECT_FALSE(OnScreen(PixelLine({{0, 100}, {20, 100}})).DrawParallel(0));
  EXPECT_TRUE(dc.calls.empty());

  // The smooth curve of four vertices: 34 points; of three: the straight
  // polyline, drawn even when only the points were asked for.
  ScreenLine four = OnScreen(PixelLine({{0, 100}, {30, 50}, {60, 120}, {90, 100}}, 1));
  // With 1 the curve's points are computed but not drawn.
  EXPECT_TRUE(four.DrawSmoothCurve(1));
  EXPECT_TRUE(dc.calls.empty());
  EXPECT_EQ(four.Walk().size(), 34u);
  ScreenLine three = OnScreen(PixelLine({{0, 100}, {30, 50}, {60, 120}}, 1));
  EXPECT_TRUE(three.DrawSmoothCurve(1));
  EXPECT_EQ(dc.calls, std::vector<std::string>{"Polyline 0,100 30,50 60,120"});
  EXPECT_EQ(three.Walk().size(), 3u);
  dc.Clear();

  ScreenLine arc = OnScreen(PixelLine({{100, 100}, {110, 110}, {120, 100}}, 2));
  EXPECT_TRUE(arc.DrawArc3P(0));
  ASSERT_EQ(dc.calls.size(), 1u);
  const auto pts = Points(dc.calls[0]);
  ASSERT_EQ(pts.size(), 37u);
  EXPECT_NEAR(pts[0].x, 100, 1);
  EXPECT_NEAR(pts[0].y, 100, 1);
  // Point 18 of 37, the middle of the walk, lies on the middle vertex.
  EXPECT_NEAR(pts[18].x, 110, 1);
  EXPECT_NEAR(pts[18].y, 110, 1);
  EXPECT_NEAR(pts[36].x, 120, 1);
  EXPECT_EQ(arc.Walk().size(), 37u);
  dc.Clear();
  // Collinear: nothing computed, the walk is the vertices, the base line the
  // straight polyline.
  ScreenLine straight = OnScreen(PixelLine({{0, 0}, {10, 10}, {20, 20}}, 2));
  EXPECT_FALSE(straight.DrawArc3P(0));
  EXPECT_TRUE(dc.calls.empty());
  EXPECT_EQ(straight.Walk().size(), 3u);
  straight.DrawBaseLine();
  EXPECT_EQ(dc.calls, std::vector<std::string>{"Polyline 0,0 10,10 20,20"});
}

TEST_F(LinePrimitives, DxfTicksAndCircles) {
  DxfLine east = InDxf(Line({{0, 0}, {8, 0}}));
  EXPECT_TRUE(east.WriteDxfTicks({0, 90, 0, 0, 2, 4}));
  std::string s = Take();
  EXPECT_EQ(Count(s, "LWPOLYLINE"), 3);
  // Ticks every 4 on an 8-long line fall at 0, 4 and 8; each stroke runs from north 0 to its tip
  // at north -2.
  EXPECT_EQ(Values(s, 20), (std::vector<double>{0, -2, 0, -2, 0, -2}));  // pointing south
  east.WriteDxfTicks({0, 0, 0, 0, 4, 7});
  s = Take();
  // With length 4 and spacing 7 the ticks sit at 0 and 7, and the second tip reaches 11, past the
  // line's end at 8.
  EXPECT_EQ(Values(s, 10), (std::vector<double>{0, 4, 7, 11}));  // no last-stroke rule
  east.WriteDxfTicks({0, 0, 0, 0, -0.5, 4});
  s = Take();
  EXPECT_EQ(Count(s, "CIRCLE"), 3);
  EXPECT_EQ(Values(s, 40), (std::vector<double>{0.5, 0.5, 0.5}));
  EXPECT_EQ(Values(s, 10), (std::vector<double>{0, 4, 8}));
}

TEST_F(LinePrimitives, DxfParallelAndSmoothCurve) {
  DxfLine east = InDxf(Line({{0, 0}, {10, 0}}));
  EXPECT_TRUE(east.WriteDxfParallel(1));
  // An offset of 1 puts the parallel of an eastward line at north -1, to the right of travel.
  EXPECT_EQ(Values(Take(), 20), (std::vector<double>{-1, -1}));
  EXPECT_FALSE(east.WriteDxfParallel(0));
  EXPECT_TRUE(Take().empty());
  DxfLine three = InDxf(Line({{0, 0}, {10, 5}, {20, 0}}, 1));
  EXPECT_TRUE(three.WriteDxfSmoothCurve(1));
  // As on the screen, 1 computes the curve without writing anything.
  EXPECT_TRUE(Take().empty());
  EXPECT_TRUE(three.WriteDxfSmoothCurve(0));
  // Group code 90 is the polyline's vertex count: three vertices stay a straight polyline of 3.
  EXPECT_EQ(Values(Take(), 90), std::vector<double>{3});
  DxfLine five = InDxf(Line({{0, 0}, {10, 5}, {20, 0}, {30, 5}, {40, 0}}, 1));
  EXPECT_TRUE(five.WriteDxfSmoothCurve(0));
  // Five vertices give a smooth polyline of 45 points.
  EXPECT_EQ(Values(Take(), 90), std::vector<double>{45});
}

TEST_F(LinePrimitives, DxfArcWalksFromTheFirstVertexLikeTheScreen) {
  DxfLine arc = InDxf(Line({{0, 0}, {10, 10}, {20, 0}}, 2));
  EXPECT_TRUE(arc.WriteDxfArc3P(0));
  const std::string s = Take();
  // The three vertices lie 10 from (10, 0), so that is the centre and 10 the radius; the arc runs
  // anticlockwise from 360° to 180°, passing (10, 10) at 90°.
  EXPECT_NE(s.find(DxfLines({"100", "AcDbCircle", " 10", "10.000000", " 20", "0.000000", " 30",
                             "0.000000", " 40", "10.000000", "100", "AcDbArc", " 50",
                             "360.000000", " 51", "180.000000"})),
            std::string::npos)
      << s;
  auto walk = arc.Walk();
  ASSERT_EQ(walk.size(), 361u);
  EXPECT_NEAR(walk.front().x, 0, 1e-6);
  EXPECT_NEAR(walk.back().x, 20, 1e-6);
  // Strokes to the right of a clockwise arc point to its centre, as on the
  // screen.
  arc.WriteDxfTicks({0, 90, 1, 0, 1, 5});
  const std::string ticks = Take();
  const auto ex = Values(ticks, 10), ny = Values(ticks, 20);
  ASSERT_GE(ex.size(), 4u);
  // Each tick gives a start and a tip in turn; the tip must lie nearer the centre (10, 0) than the
  // start.
  for (size_t i = 0; i + 1 < ex.size(); i += 2) {
    const double r0 = std::hypot(ex[i] - 10, ny[i]), r1 = std::hypot(ex[i + 1] - 10, ny[i + 1]);
    EXPECT_LT(r1, r0);
  }
  // In pixels the middle vertex is higher than the ends, so the arc bulges upward on the screen.
  ScreenLine screenArc = OnScreen(PixelLine({{0, 300}, {10, 290}, {20, 300}}, 2));
  screenArc.DrawTicks({0, 90, 1, 0, 1, 5});
  ASSERT_FALSE(dc.calls.empty());
  // Inward on the screen: the tip lies below the stroke's start on the top of
  // the arc.
  int x0, y0, x1, y1;
  ASSERT_EQ(std::sscanf(dc.calls[dc.calls.size() / 2].c_str(), "Polyline %d,%d %d,%d", &x0, &y0,
                        &x1, &y1),
            4);
  // Screen y grows downward, so a larger tip y means the stroke points toward the centre.
  EXPECT_GT(y1, y0);
  // Collinear: false, nothing written.
  DxfLine straight = InDxf(Line({{0, 0}, {1, 1}, {2, 2}}, 2));
  EXPECT_FALSE(straight.WriteDxfArc3P(0));
  EXPECT_TRUE(Take().empty());
}

}  // namespace
}  // namespace qv
