// The line frames on the screen and in DXF, and the whole-line entities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lines/line_fixture.h"
#include "mapview/dxf_lines.h"
#include "symbols/line_feature.h"
#include "tin/dxf_pairs.h"

namespace qv {
namespace {

using test::DxfLines;
using test::DxfPairs;

struct LineFrames : test::LineFixture {
  bool Draw(const TLINE& l) { return DrawLineFeature(dc, view, H, W, map.PointArray, l); }
  bool Write(const TLINE& l) { return WriteLineFeatureDxf(w, options, l); }
};

TEST_F(LineFrames, SkippedLinesDrawAndWriteNothing) {
  TLINE l = PixelLine({{0, 0}, {10, 10}});
  l.deleted = 1;
  EXPECT_FALSE(Draw(l));
  EXPECT_FALSE(Write(l));
  EXPECT_TRUE(dc.calls.empty());
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(ctx.DxfHandleCounter, 6000);
  // Only 1 means deleted.
  l.deleted = 2;
  EXPECT_TRUE(Draw(l));
  EXPECT_EQ(dc.calls, std::vector<std::string>{"Polyline 0,0 10,10"});
  // Fewer than two vertices, a count beyond the list, an index outside the
  // point array.
  TLINE one = PixelLine({{0, 0}});
  TLINE beyond = PixelLine({{0, 0}, {1, 1}});
  beyond.count = 3;
  TLINE outside = PixelLine({{0, 0}, {1, 1}});
  outside.vertices[1] = kMaxPoints;
  TLINE negative = PixelLine({{0, 0}, {1, 1}});
  negative.vertices[0] = -1;
  for (const TLINE* bad : {&one, &beyond, &outside, &negative}) {
    dc.Clear();
    EXPECT_FALSE(Draw(*bad));
    EXPECT_FALSE(Write(*bad));
    EXPECT_TRUE(dc.calls.empty());
    EXPECT_TRUE(Take().empty());
  }
}

TEST_F(LineFrames, PlainBodyByShapeOnTheScreen) {
  for (int symbol : {-1, 278, 1000, 0}) {
    dc.Clear();
    EXPECT_TRUE(Draw(PixelLine({{0, 0}, {10, 10}, {20, 0}}, 0, symbol)));
    EXPECT_EQ(dc.calls, std::vector<std::string>{"Polyline 0,0 10,10 20,0"}) << symbol;
  }
  // A curve of three vertices is straight; an arc of two is straight too.
  dc.Clear();
  Draw(PixelLine({{0, 0}, {10, 10}, {20, 0}}, 1));
  Draw(PixelLine({{0, 0}, {10, 10}}, 2));
  EXPECT_EQ(dc.calls,
            (std::vector<std::string>{"Polyline 0,0 10,10 20,0", "Polyline 0,0 10,10"}));
  // Whole pixels, truncated toward zero (y is H less the truncated north
  // product).  A segment that leaves the pixel limit ends where it crosses
  // it, on its own line (slope 4/3 here); a line wholly beyond the limit
  // draws nothing (drawn on a device context without a surface size, which
  // leaves no line out).
  RecordingDC unsized(0, 0);
  DrawLineFeature(unsized, view, H, W, map.PointArray,
                  PixelLine({{100.5, 200.5}, {300000100.5, 400000200.5}}));
  view.ViewScale = 1e6;
  DrawLineFeature(unsized, view, H, W, map.PointArray, PixelLine({{0.5, 0.5}, {1e9, 0.5}}));
  EXPECT_EQ(unsized.calls, std::vector<std::string>{"Polyline 100,201 12582861,16777215"});
}

TEST_F(LineFrames, LinesThatCannotTouchTheSurfaceAreLeftOutAndWidthScalesWithTheView) {
  // Wholly outside: nothing.  Partly inside: the whole line.
  EXPECT_TRUE(Draw(PixelLine({{-500, -500}, {-400, -300}})));
  EXPECT_TRUE(dc.calls.empty());
  EXPECT_TRUE(Draw(PixelLine({{-500, -500}, {100, 100}})));
  EXPECT_EQ(dc.calls, std::vector<std::string>{"Polyline -500,-500 100,100"});
  // Vertices outside whose curve, parallel or ticks reach in are drawn
  // whole, the same calls as where no line is left out; those whose
  // drawing would not touch the surface make no call.  The arc through
  // three vertices left of the surface bulges into it; the outer parallel
  // of a sharp corner above it spikes down into it; ticks of 7.5 px reach in
  // from 5 px below it.
  struct Case {
    std::vector<WalkPoint> pixels;
    int32_t shape, symbol;
    bool touches;
  } cases[] = {
      {{{-10, 100}, {-10, 300}, {-110, 200}}, 2, 300, true},
      {{{-300, 100}, {-300, 300}, {-400, 200}}, 2, 300, false},
      {{{120, -300}, {110, -20}, {100, -300}}, 0, 122, true},
      {{{120, -300}, {110, -20}, {100, -300}}, 0, 0, false},
      {{{400, 450}, {100, 450}}, 0, 3, true},
      {{{400, 470}, {100, 470}}, 0, 3, false},
  };
  // Whether a recorded call has a point on the surface.
  auto touches = [](const std::vector<std::string>& calls) {
    for (const std::string& c : calls) {
      const char* p = c.c_str();
      while ((p = std::strpbrk(p, "-0123456789"))) {
        char* end;
        const long x = std::strtol(p, &end, 10);
        if (*end != ',') {
          p = end;
          continue;
        }
        const long y = std::strtol(end + 1, &end, 10);
        if (x >= 0 && x < W && y >= 0 && y < H) return true;
        p = end;
      }
    }
    return false;
  };
  for (const Case& c : cases) {
    const TLINE l = PixelLine(c.pixels, c.shape, c.symbol);
    RecordingDC unsized(0, 0);
    DrawLineFeature(unsized, view, H, W, map.PointArray, l);
    EXPECT_EQ(touches(unsized.calls), c.touches) << c.pixels[0].x << "," << c.pixels[0].y;
    dc.Clear();
    EXPECT_TRUE(Draw(l));
    EXPECT_EQ(dc.calls, c.touches ? unsized.calls : std::vector<std::string>{})
        << c.pixels[0].x << "," << c.pixels[0].y;
  }
  ScreenLineScratch scratch;
  TLINE l = PixelLine({{0, 0}, {10, 10}});
  l.width = 0.5;
  view.ViewScale = 4;
  ScreenLine L(dc, view, H, W, map.PointArray, l, scratch);
  EXPECT_EQ(L.w, 2.0);
  EXPECT_EQ(L.u, 5.0);
  l.width = 0;
  EXPECT_EQ(ScreenLine(dc, view, H, W, map.PointArray, l, scratch).w, 0.0);
}

TEST(LineCurveBounds, TheBoxesHoldEveryPointOfTheArcAndTheSmoothCurve) {
  // Arcs the short and the long way round, across the quarter turns, nearly
  // straight (a huge circle), and through the same vertices as curves.
  const std::vector<std::vector<WalkPoint>> lines = {
      {{0, 0}, {10, 10}, {20, 0}, {30, 5}},      {{20, 0}, {10, 10}, {0, 0}},
      {{0, 0}, {0, 100}, {-100, 50}},            {{-10, 100}, {-10, 300}, {-11, 200}},
      {{5, 5}, {6, -7}, {-3, 2}, {40, 40}},      {{0, 0}, {1000, 1}, {2000, 0}},
  };
  for (const auto& v : lines)
    for (int32_t shape : {1, 2}) {
      LineCurve c;
      c.Begin(shape, false);
      c.vertices = v;
      WalkBounds box;
      const bool bounded = shape == 1 ? c.SmoothBounds(box) : c.ArcBounds(box);
      if (!bounded) continue;
      const std::span<const WalkPoint> pts = c.Walk();
      ASSERT_GT(pts.size(), v.size());
      for (WalkPoint p : pts) {
        EXPECT_GE(p.x, box.minX - 1e-6) << shape << " " << v[0].x;
        EXPECT_LE(p.x, box.maxX + 1e-6) << shape << " " << v[0].x;
        EXPECT_GE(p.y, box.minY - 1e-6) << shape << " " << v[0].x;
        EXPECT_LE(p.y, box.maxY + 1e-6) << shape << " " << v[0].x;
      }
    }
}

TEST_F(LineFrames, OneEntityWithTheRowsLinetypeAndScale) {
  tables.LineSymbolCodes[5] = 5030;
  const TLINE l = Line({{100, 200}, {110, 200}}, 0, 5);
  EXPECT_TRUE(Write(l));
  EXPECT_EQ(Take(), DxfLines({"  0", "LWPOLYLINE", "  5", "1770", "330", "1F", "100",
                              "AcDbEntity", "  8", "0", " 62", "0", "  6", "5030", " 48",
                              "1.000000", "100", "AcDbPolyline", " 90", "2", " 70", " 0", " 43",
                              " 0.0", " 10", "110.000000", " 20", "200.000000", " 10",
                              "100.000000", " 20", "200.000000"}));
  ctx.DxfOutputScale = 500;
  Write(l);
  EXPECT_NE(Take().find(DxfLines({" 48", "0.500000"})), std::string::npos);
  tables.LineSymbolCodes[5] = 0;
  Write(l);
  EXPECT_NE(Take().find(DxfLines({"  6", "BYLAYER", " 48"})), std::string::npos);
  EXPECT_EQ(ctx.DxfLinetypeName, "BYLAYER");
  // Rows past the table keep their plain entity with the table's linetype.
  tables.LineSymbolCodes[290] = 77;
  Write(Line({{0, 0}, {1, 1}}, 0, 290));
  EXPECT_NE(Take().find(DxfLines({"  6", "77", " 48"})), std::string::npos);
}

TEST_F(LineFrames, WholeLineSplineArcAndPolylineGoldenBytes) {
  map.LayerNames[3] = "ROADS";
  tables.LineSymbolCodes[300 - 1] = 0;
  TLINE curve = Line({{0, 0}, {10, 5}, {20, 0}}, 1);
  curve.layer = 3;
  curve.colour = 2;
  curve.width = 0.5;
  EXPECT_TRUE(Write(curve));
  const std::string spline = Take();
  // The head, counts and fit points (last vertex first); the knots and control
  // points of the clamped spline through them.
  EXPECT_EQ(spline.find(DxfLines({"  0", "SPLINE", "  5", "1770", "330", "1F", "100", "AcDbEntity",
                                  "  8", "ROADS", " 62", "2", "  6", "BYLAYER", " 48", "1.000000",
                                  "100", "AcDbSpline", "210", "0.0", "220", "0.0", "230", "1.0",
                                  " 70", "  8", " 71", "  3", " 72", "9", " 73", "5", " 74", "3",
                                  " 42", "0.0000000001", " 43", "0.0000000001", " 44",
                                  "0.0000000001", " 40", "0.000000", " 40", "0.000000", " 40",
                                  "0.000000", " 40", "0.000000", " 40", "11.180340", " 40",
                                  "22.360680", " 40", "22.360680", " 40", "22.360680", " 40",
                                  "22.360680", " 10", "20.000000", " 20", "0.000000", " 30",
                                  "0.000000"})),
            0u)
      << spline;
  EXPECT_TRUE(spline.ends_with(DxfLines({" 11", "20.000000", " 21", "0.000000", " 31", "0.000000",
                                         " 11", "10.000000", " 21", "5.000000", " 31", "0.000000",
                                         " 11", "0.000000", " 21", "0.000000", " 31",
                                         "0.000000"})))
      << spline;
  // "SPLINE->PLINE": the straight polyline through the vertices, last first.
  options.splineToPolyline = true;
  Write(curve);
  EXPECT_EQ(Take(), DxfLines({"  0", "LWPOLYLINE", "  5", "1771", "330", "1F", "100",
                              "AcDbEntity", "  8", "ROADS", " 62", "2", "  6", "BYLAYER", " 48",
                              "1.000000", "100", "AcDbPolyline", " 90", "3", " 70", " 0", " 43",
                              "0.500000", " 10", "20.000000", " 20", "0.000000", " 10",
                              "10.000000", " 20", "5.000000", " 10", "0.000000", " 20",
                              "0.000000"}));
  TLINE arc = Line({{0, 0}, {10, 10}, {20, 0}}, 2);
  Write(arc);
  EXPECT_EQ(Take(), DxfLines({"  0", "ARC", "  5", "1772", "100", "AcDbEntity", "  8", "0", " 62",
                              "0", "  6", "BYLAYER", " 48", "1.000000", "100", "AcDbCircle",
                              " 10", "10.000000", " 20", "0.000000", " 30", "0.000000", " 40",
                              "10.000000", "100", "AcDbArc", " 50", "360.000000", " 51",
                              "180.000000"}));
  // Collinear arcs and two-vertex curves are polylines; the record keeps its
  // shape.
  TLINE flat = Line({{0, 0}, {1, 1}, {2, 2}}, 2);
  TLINE two = Line({{0, 0}, {1, 1}}, 1);
  Write(flat);
  Write(two);
  const auto pairs = DxfPairs(Take());
  int polylines = 0;
  for (const auto& p : pairs) polylines += p.code == 0 && p.value == "LWPOLYLINE";
  EXPECT_EQ(polylines, 2);
  EXPECT_EQ(two.shape, 1);
}

TEST_F(LineFrames, CoincidentFitPointsAreSeparated) {
  Write(Line({{5, 5}, {5, 5}, {9, 7}, {9, 7}}, 1));
  const auto splines = test::Splines(Take());
  ASSERT_EQ(splines.size(), 1u);
  const auto& s = splines[0];
  ASSERT_EQ(s.fitCount, 4);
  EXPECT_EQ(s.knots.size(), 10u);
  EXPECT_EQ(s.cx.size(), 6u);
  EXPECT_NEAR(s.fx[1] - s.fx[0], 0.000001, 1e-9);
  EXPECT_NEAR(s.fy[1] - s.fy[0], 0.000001, 1e-9);
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(s.fx[i] != s.fx[i - 1] || s.fy[i] != s.fy[i - 1]);
  for (size_t i = 1; i < s.knots.size(); ++i) EXPECT_LE(s.knots[i - 1], s.knots[i]);
}

// Every row (also outside the table) x shape x vertex count, on the screen
// and in DXF: no fault, finite output, the record unchanged.
TEST_F(LineFrames, SweepOfRowsShapesAndCounts) {
  const std::vector<WalkPoint> pts = {{100, 100}, {140, 160}, {180, 90}, {260, 200}, {300, 120}};
  for (int i = 0; i < SymbolTables::kRows; ++i) tables.LineSymbolCodes[i] = 1000 + i;
  for (int symbol = -1; symbol <= 300; ++symbol)
    for (int shape : {-1, 0, 1, 2, 3})
      for (int n = 0; n <= 5; ++n) {
        TLINE l = PixelLine({pts.begin(), pts.begin() + n}, shape, symbol);
        l.width = 0.7;
        if (n == 0) l.count = 0;
        const TLINE before = l;
        dc.Clear();
        Draw(l);
        Write(l);
        const std::string out = Take();
        ASSERT_EQ(out.find("nan"), std::string::npos);
        ASSERT_EQ(out.find("inf"), std::string::npos);
        EXPECT_EQ(l.shape, before.shape);
        EXPECT_EQ(l.count, before.count);
        EXPECT_EQ(l.width, before.width);
        EXPECT_EQ(l.vertices, before.vertices);
        EXPECT_EQ(l.symbol, before.symbol);
        nextPoint = 0;
      }
}

}  // namespace
}  // namespace qv
