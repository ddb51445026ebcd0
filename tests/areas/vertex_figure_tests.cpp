// The figures drawn from the vertices (the bands on the first edges, the
// marks on every segment or vertex, the arrows on the first edge), one
// hand-checked case per figure and side, worked from their description; and
// the area rows that use them and the shape steps, on the screen and in DXF.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "area_harness.h"
#include "symbols/area_rows.h"
#include "symbols/vertex_figures.h"

namespace qv::test {
namespace {

using Calls = std::vector<std::string>;
using Pts = std::vector<PointD>;

constexpr double kTol = 2e-3;  // the offsets' and directions' own value of pi

// A circle's box.
struct Box {
  double x0, y0, x1, y1;
};

// A figure's polylines and its circles, apart.
struct Figure {
  FigurePaths lines;
  std::vector<Box> circles;
};

Figure Build(VertexFigureId id, FigureSide side, Pts v, double s = 1) {
  FigureFrame f;
  f.side = side;
  f.s = s;
  FigurePaths paths;
  BuildVertexFigure(id, f, v, paths);
  Figure out;
  for (int i = 0; i < paths.Count(); ++i) {
    const PointD* p = paths.At(i);
    if (paths.IsCircle(i)) {
      out.circles.push_back({p[0].x, p[0].y, p[1].x, p[1].y});
    } else {
      out.lines.points.insert(out.lines.points.end(), p, p + paths.Size(i));
      out.lines.ends.push_back(static_cast<int32_t>(out.lines.points.size()));
    }
  }
  return out;
}

Pts Path(const Figure& p, int i) {
  return Pts(p.lines.At(i), p.lines.At(i) + p.lines.Size(i));
}

void ExpectPath(const Figure& p, int i, Pts want) {
  ASSERT_LT(i, p.lines.Count());
  const Pts got = Path(p, i);
  ASSERT_EQ(got.size(), want.size()) << "path " << i;
  for (size_t k = 0; k < want.size(); ++k) {
    EXPECT_NEAR(got[k].x, want[k].x, kTol) << "path " << i << " point " << k;
    EXPECT_NEAR(got[k].y, want[k].y, kTol) << "path " << i << " point " << k;
  }
}

void ExpectCircle(const Figure& p, int i, Box want) {
  ASSERT_LT(size_t(i), p.circles.size());
  const Box& c = p.circles[i];
  EXPECT_NEAR(c.x0, want.x0, kTol);
  EXPECT_NEAR(c.y0, want.y0, kTol);
  EXPECT_NEAR(c.x1, want.x1, kTol);
  EXPECT_NEAR(c.y1, want.y1, kTol);
}

constexpr FigureSide kScreen = FigureSide::Screen, kDxf = FigureSide::Dxf;

TEST(VertexFigures, FlaredDoubleLineWithRungs) {
  // Band from (0,0)-(40,0) to the parallel through (0,10): after the six
  // strokes of the double line, rungs at 0, 3, 6 px from the first end and
  // 0, 3, 6 px inside the second (s apart in DXF).
  const Pts v{{0, 0}, {40, 0}, {0, 10}};
  const Figure s = Build(VertexFigureId::FlaredDoubleLineWithRungs, kScreen, v);
  ASSERT_EQ(s.lines.Count(), 12);
  const double xs[] = {0, 3, 6, 40, 37, 34};
  for (int i = 0; i < 6; ++i) ExpectPath(s, 6 + i, {{xs[i], 0}, {xs[i], 10}});
  const Figure d = Build(VertexFigureId::FlaredDoubleLineWithRungs, kDxf, v);
  ASSERT_EQ(d.lines.Count(), 8);  // two flared polylines, six rungs
  const double xd[] = {0, 1, 2, 40, 39, 38};
  for (int i = 0; i < 6; ++i) ExpectPath(d, 2 + i, {{xd[i], 0}, {xd[i], 10}});
  // Two vertices: nothing.
  EXPECT_EQ(Build(VertexFigureId::FlaredDoubleLineWithRungs, kScreen, {{0, 0}, {40, 0}})
                .lines.Count(),
            0);
}

TEST(VertexFigures, FlaredSegmentWithRungs) {
  const Pts v{{0, 0}, {40, 0}};
  // Screen: the forked edge, then rungs from 2 px on one side to 4 px on
  // the other, 3, 6, 9 px inside each end.
  const Figure s = Build(VertexFigureId::FlaredSegmentWithRungs, kScreen, v);
  ASSERT_EQ(s.lines.Count(), 11);
  ExpectPath(s, 0, {{0, 0}, {40, 0}});
  const double xs[] = {3, 6, 9, 37, 34, 31};
  for (int i = 0; i < 6; ++i) ExpectPath(s, 5 + i, {{xs[i], -2}, {xs[i], 4}});
  // DXF: five lines, then bars of length s, s apart.
  const Figure d = Build(VertexFigureId::FlaredSegmentWithRungs, kDxf, v);
  ASSERT_EQ(d.lines.Count(), 11);
  ExpectPath(d, 0, {{0, 0}, {40, 0}});
  ExpectPath(d, 1, {{0, 0}, {-0.7071, -0.7071}});  // a - 135 degrees
  ExpectPath(d, 2, {{0, 0}, {-0.7071, 0.7071}});
  const double xd[] = {1, 2, 3, 39, 38, 37};
  for (int i = 0; i < 6; ++i) ExpectPath(d, 5 + i, {{xd[i], -0.5}, {xd[i], 0.5}});
}

TEST(VertexFigures, RingedDoubleLine) {
  const Pts v{{0, 0}, {40, 0}, {20, 10}};
  const Figure s = Build(VertexFigureId::RingedDoubleLine, kScreen, v);
  // Both sides, rings of 2 px on the corners, rungs every 6 px up to the
  // foot of the third vertex (20 px: three), none on the first vertex.
  ASSERT_EQ(s.lines.Count(), 5);
  ExpectPath(s, 0, {{0, 0}, {40, 0}});
  ExpectPath(s, 1, {{0, 10}, {40, 10}});
  for (int i = 0; i < 3; ++i) ExpectPath(s, 2 + i, {{6.0 * (i + 1), 7}, {6.0 * (i + 1), 3}});
  ASSERT_EQ(s.circles.size(), 4u);
  ExpectCircle(s, 3, {38, 8, 42, 12});
  // The third vertex less than 6 px from the first: no rung.
  EXPECT_EQ(Build(VertexFigureId::RingedDoubleLine, kScreen, {{0, 0}, {40, 0}, {4, 10}})
                .lines.Count(),
            2);
  // DXF: rings of 0.4 s, sides from ring edge to ring edge, bars every
  // 1.6 s along the whole edge (40.5 x 0.625: 25) from the offset d + s to
  // the offset -s.
  const Figure d =
      Build(VertexFigureId::RingedDoubleLine, kDxf, {{0, 0}, {40.5, 0}, {20, 10}});
  ASSERT_EQ(d.circles.size(), 4u);
  ExpectCircle(d, 0, {-0.4, -0.4, 0.4, 0.4});
  ASSERT_EQ(d.lines.Count(), 2 + 25);
  ExpectPath(d, 0, {{0.4, 0}, {40.1, 0}});
  ExpectPath(d, 1, {{0.4, 10}, {40.1, 10}});
  ExpectPath(d, 2, {{1.6, 11}, {1.6, -1}});
  ExpectPath(d, 26, {{40, 11}, {40, -1}});
  EXPECT_EQ(Build(VertexFigureId::RingedDoubleLine, kDxf, {{0, 0}, {40, 0}}).lines.Count(), 0);
}

TEST(VertexFigures, ArrowsIntoEveryLongSegment) {
  // Screen: a 100 px segment gets a ring, a shaft from 2 to 15 px and heads
  // at 15 and 11 px from each end, their tips truncated; a 10 px one is a
  // plain line.
  const Pts v{{0.5, 0.5}, {100.5, 0.5}, {110.5, 0.5}};
  const Figure s = Build(VertexFigureId::DoubleArrowsIntoSegments, kScreen, v);
  ASSERT_EQ(s.lines.Count(), 7);
  ExpectPath(s, 0, {{2.5, 0.5}, {15.5, 0.5}});
  ExpectPath(s, 1, {{10.673, -2.506}, {15, 0}, {9.808, 3.007}});
  ExpectPath(s, 2, {{6.673, -2.506}, {11, 0}, {5.808, 3.007}});
  ExpectPath(s, 3, {{98.5, 0.5}, {85.5, 0.5}});
  ExpectPath(s, 6, {{100.5, 0.5}, {110.5, 0.5}});
  ASSERT_EQ(s.circles.size(), 3u);
  ExpectCircle(s, 2, {108.5, -1.5, 112.5, 2.5});
  // Single heads: the heads at 11 px left out.
  EXPECT_EQ(Build(VertexFigureId::ArrowsIntoSegments, kScreen, v).lines.Count(), 5);
  // DXF: longer than 5 s: shaft 0.5 s to 4 s, heads at 4 s and 3 s; a
  // shorter segment one line between the rings.
  const Figure d =
      Build(VertexFigureId::DoubleArrowsIntoSegments, kDxf, {{0, 0}, {100, 0}, {104, 0}});
  ASSERT_EQ(d.lines.Count(), 7);
  ExpectPath(d, 0, {{0.5, 0}, {4, 0}});
  ExpectPath(d, 6, {{100.5, 0}, {103.5, 0}});
  ASSERT_EQ(d.circles.size(), 3u);
  ExpectCircle(d, 1, {99.5, -0.5, 100.5, 0.5});
  EXPECT_EQ(Build(VertexFigureId::ArrowsIntoSegments, kDxf, {{0, 0}, {100, 0}}).lines.Count(),
            4);
}

TEST(VertexFigures, RingsAtTheEndsOfEveryLongSegment) {
  const Figure s =
      Build(VertexFigureId::RingedSegmentEnds, kScreen, {{0.5, 0.5}, {100.5, 0.5}});
  ASSERT_EQ(s.circles.size(), 4u);
  ExpectCircle(s, 1, {8, -2, 11, 1});  // the small ring's box from its integer centre
  ExpectCircle(s, 2, {88, -2, 91, 1});
  ASSERT_EQ(s.lines.Count(), 2);
  ExpectPath(s, 0, {{2.5, 0.5}, {15.5, 0.5}});
  // DXF: the length is tested against 25 drawing units whatever s is.
  const Figure shortSeg =
      Build(VertexFigureId::RingedSegmentEnds, kDxf, {{0, 0}, {20, 0}}, 2);
  ASSERT_EQ(shortSeg.lines.Count(), 1);
  ExpectPath(shortSeg, 0, {{1, 0}, {19, 0}});
  const Figure longSeg =
      Build(VertexFigureId::RingedSegmentEnds, kDxf, {{0, 0}, {30, 0}}, 2);
  ASSERT_EQ(longSeg.circles.size(), 4u);
  ExpectCircle(longSeg, 1, {7.7, -0.3, 8.3, 0.3});
  ExpectPath(longSeg, 0, {{1, 0}, {10, 0}});
}

TEST(VertexFigures, FlagsAndSquaresAtTheVertices) {
  const Pts v{{0, 0}, {100, 0}};
  const Figure flags = Build(VertexFigureId::FlagsAtVertices, kScreen, v);
  ASSERT_EQ(flags.lines.Count(), 2);
  ExpectPath(flags, 0, {{0, 0}, {0, -6}, {3, -6}, {3, 0}, {0, 0}});
  ExpectPath(flags, 1, {{100, 0}, {100, -6}, {103, -6}, {103, 0}, {100, 0}});
  const Figure dflags = Build(VertexFigureId::FlagsAtVertices, kDxf, v);
  ASSERT_EQ(dflags.lines.Count(), 4);
  ExpectPath(dflags, 0, {{0, 0}, {0, 2}, {1, 2}, {1, 0}, {0, 0}});

  const Figure sq = Build(VertexFigureId::CrossedSquaresAtVertices, kScreen, v);
  ASSERT_EQ(sq.lines.Count(), 6);
  ExpectPath(sq, 0, {{3, 3}, {3, -3}, {-3, -3}, {-3, 3}, {3, 3}});
  ExpectPath(sq, 1, {{3, 3}, {-3, -3}});
  const Figure dsq = Build(VertexFigureId::CrossedSquaresAtVertices, kDxf, v);
  ExpectPath(dsq, 0, {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}});
  const Figure small = Build(VertexFigureId::SmallSquaresAtVertices, kScreen, v);
  ExpectPath(small, 0, {{1.5, 1.5}, {1.5, -1.5}, {-1.5, -1.5}, {-1.5, 1.5}, {1.5, 1.5}});
  // DXF: eleven strokes (the middle one twice) of length s, 0.1 s apart.
  const Figure hatch = Build(VertexFigureId::SmallSquaresAtVertices, kDxf, v);
  ASSERT_EQ(hatch.lines.Count(), 24);
  ExpectPath(hatch, 0, {{0.5, 0}, {-0.5, 0}});
  ExpectPath(hatch, 10, {{0.5, 0.5}, {-0.5, 0.5}});
  ExpectPath(hatch, 11, {{0.5, -0.5}, {-0.5, -0.5}});
}

TEST(VertexFigures, ArrowsOnTheFirstEdgeAndGridMarks) {
  // A 10 px first edge still gets the whole 25 px arrow.
  const Pts v{{0, 0}, {10, 0}, {10, 50}};
  const Figure a = Build(VertexFigureId::ArrowOnFirstEdge, kScreen, v);
  ASSERT_EQ(a.lines.Count(), 2);
  ExpectPath(a, 0, {{0, 0}, {25, 0}});
  ExpectPath(a, 1, {{20.670, 2.500}, {25, 0}, {18.938, -3.500}});
  const Figure f = Build(VertexFigureId::FeatheredArrowOnFirstEdge, kScreen, v);
  ASSERT_EQ(f.lines.Count(), 5);
  ExpectPath(f, 3, {{4, 0}, {-0.596, 3.857}});
  // DXF: 7 s long toward (3, 4); rows 183 and 185 list the barbs in
  // opposite order.
  const Pts d{{0, 0}, {3, 4}};
  const Figure north = Build(VertexFigureId::ArrowOnFirstEdge, kDxf, d);
  const Figure east = Build(VertexFigureId::ArrowOnFirstEdgeBarbsReversed, kDxf, d);
  ExpectPath(north, 0, {{0, 0}, {4.2, 5.6}});
  ExpectPath(east, 0, {{0, 0}, {4.2, 5.6}});
  const Pts n1 = Path(north, 1), e1 = Path(east, 1);
  ExpectPath(east, 1, {n1[2], n1[1], n1[0]});
  EXPECT_NEAR(n1[0].x, 4.2 - 0.6 * 0.8660 + 0.8 * 0.5, kTol);  // barb at t - 150 degrees
  const Figure feathers = Build(VertexFigureId::FeatheredArrowOnFirstEdge, kDxf, d);
  ASSERT_EQ(feathers.lines.Count(), 5);
  ExpectPath(feathers, 3, {{0.6, 0.8}, {0.6 - 0.6 * 0.7660 + 0.8 * 0.6428, 0.8 - 0.8 * 0.7660 - 0.6 * 0.6428}});

  const Figure g = Build(VertexFigureId::GridMarksAtVertices, kScreen, {{100, 100}, {200, 100}});
  ASSERT_EQ(g.lines.Count(), 8);
  ExpectPath(g, 0, {{98, 96}, {98, 105}});
  ExpectPath(g, 3, {{96, 102}, {105, 102}});
  const Figure dg = Build(VertexFigureId::GridMarksAtVertices, kDxf, {{0, 0}, {5, 5}}, 2);
  ExpectPath(dg, 0, {{-1.6, -2.6}, {-1.6, 2.6}});
  ExpectPath(dg, 2, {{-2.6, -1.6}, {2.6, -1.6}});
}

TEST(VertexFigures, EveryNameReadsBack) {
  for (int i = 0; i <= int(VertexFigureId::GridMarksAtVertices); ++i) {
    const auto id = static_cast<VertexFigureId>(i);
    EXPECT_EQ(FindVertexFigure(VertexFigureName(id)), id) << i;
  }
  EXPECT_FALSE(FindVertexFigure("arrow").has_value());
}

// ---- The rows ------------------------------------------------------------

const std::vector<std::pair<double, double>> kFive{
    {100, 100}, {160, 100}, {180, 140}, {130, 170}, {90, 140}};

int Ellipses(const Calls& c) {
  return static_cast<int>(
      std::count_if(c.begin(), c.end(), [](const std::string& s) { return s.starts_with("Ellipse"); }));
}

TEST(AreaLateRows, ShapeResettingRowsDrawTheirCurveAreaAsAPolylineAndKeepTheRecord) {
  AreaMap m;
  for (int row : {215, 227, 231, 240, 255}) {
    const TPOLYGON curve = m.Area(kFive, row, 1), poly = m.Area(kFive, row, 0);
    EXPECT_EQ(m.Draw(curve), m.Draw(poly)) << row;
    EXPECT_EQ(curve.shape, 1);
    // Drawn again: the same picture.
    EXPECT_EQ(m.Draw(curve), m.Draw(poly)) << row;
  }
  // Row 215 in DXF keeps the record's shape: the curve's SPLINE.
  EXPECT_NE(m.Dxf(m.Area(kFive, 215, 1)).find("SPLINE"), std::string::npos);
}

TEST(AreaLateRows, OutlineKindsByShape) {
  AreaMap m;
  // Row 204: a polyline area shows only the circles of its series; a curve
  // its curve first.
  const Calls p204 = m.Draw(m.Area(kFive, 204, 0));
  EXPECT_EQ(Ellipses(p204), static_cast<int>(p204.size()));
  const Calls c204 = m.Draw(m.Area(kFive, 204, 1));
  EXPECT_TRUE(c204[0].starts_with("Polyline")) << c204[0];
  // Row 270: a polyline area draws its outline, a curve only the strokes.
  EXPECT_EQ(m.Draw(m.Area(kFive, 270, 0))[0],
            "Polyline 100,100 160,100 180,140 130,170 90,140");
  const Calls c270 = m.Draw(m.Area(kFive, 270, 1));
  EXPECT_TRUE(std::none_of(c270.begin(), c270.end(), [](const std::string& s) {
    return std::count(s.begin(), s.end(), ' ') > 2;
  }));
  // Rows 176 and 177: the straight vertex polyline even for a curve.
  for (int row : {176, 177})
    EXPECT_EQ(m.Draw(m.Area(kFive, row, 1))[0],
              "Polyline 100,100 160,100 180,140 130,170 90,140")
        << row;
  // Rows 201, 202, 205, 207: the first series 7.5 px long at a narrow width.
  const Calls c202 = m.Draw(m.Area({{100, 100}, {200, 100}}, 202, 0, 1));
  EXPECT_EQ(c202[1], "Polyline 100,100 99,107");  // 7.5 px, truncated
}

TEST(AreaLateRows, FiguresOnTwoVerticesDrawNothingButTheFill) {
  AreaMap m;
  const std::vector<std::pair<double, double>> two{{100, 100}, {160, 100}};
  for (int row : {158, 160, 161}) {
    EXPECT_TRUE(m.Draw(m.Area(two, row)).empty()) << row;
    EXPECT_EQ(m.Dxf(m.Area(two, row)), "") << row;
  }
  // The fill still runs after a figure that draws nothing.
  const Calls filled = m.Draw(m.Area({{100, 100}, {160, 100}, {160, 160}}, 160, 0, 0, 1));
  EXPECT_FALSE(filled.empty());
}

// The figures' circles stand in the order of their steps among the lines
// on both sides: each segment begins with its ring at its first vertex
// (rows 169 and 174), and row 174's small rings come before their strokes.
TEST(AreaLateRows, FigureCirclesInStepOrder) {
  AreaMap m;
  const std::vector<std::pair<double, double>> four{{100, 100}, {200, 100}, {200, 200}, {100, 200}};
  auto screen = [&](int row) {
    std::string k;
    for (const std::string& c : m.Draw(m.Area(four, row))) k += c.starts_with("Ellipse") ? 'E' : 'P';
    return k;
  };
  auto dxf = [&](int row) {
    std::string k;
    for (const auto& e : DxfEntities(m.Dxf(m.Area(four, row))))
      k += e[0].second == "CIRCLE" ? 'E' : e[0].second == "LWPOLYLINE" ? 'P' : '?';
    return k;
  };
  // Row 169: a ring, then a shaft and two heads from each end, per segment;
  // a ring at the last vertex.
  EXPECT_EQ(screen(169), "EPPPPPPEPPPPPPEPPPPPPE");
  EXPECT_EQ(dxf(169), "EPPPPPPEPPPPPPEPPPPPPE");
  // Row 174: a ring, then a small ring and its stroke at each end.
  EXPECT_EQ(screen(174), "EEPEPEEPEPEEPEPE");
  EXPECT_EQ(dxf(174), "EEPEPEEPEPEEPEPE");
}

TEST(AreaLateRows, DxfOutlineKinds) {
  AreaMap m;
  auto types = [&](const TPOLYGON& a) {
    std::vector<std::string> t;
    for (const auto& e : DxfEntities(m.Dxf(a))) t.push_back(e[0].second);
    return t;
  };
  // Row 277: circles of radius 0.5 along the outline, no boundary.
  for (const auto& e : DxfEntities(m.Dxf(m.Ground({{0, 0}, {100, 0}, {100, 50}}, 277)))) {
    EXPECT_EQ(e[0].second, "CIRCLE");
    EXPECT_EQ(std::find(e.begin(), e.end(), std::pair<int, std::string>{40, "0.500000"}) != e.end(),
              true);
  }
  // Rows 205 to 209 write no boundary for a circle, but ticks and parallel
  // still follow it; a polyline's boundary is written.
  const std::vector<std::pair<double, double>> tri{{0, 0}, {100, 0}, {50, 80}};
  for (int row : {205, 206, 207, 208, 209}) {
    const std::vector<std::string> circle = types(m.Ground(tri, row, 2));
    const std::vector<std::string> poly = types(m.Ground(tri, row, 0));
    EXPECT_FALSE(circle.empty()) << row;
    // The polyline's first entity is its boundary, four points.
    const auto first = DxfEntities(m.Dxf(m.Ground(tri, row, 0)))[0];
    EXPECT_EQ(std::count_if(first.begin(), first.end(), [](auto& p) { return p.first == 10; }), 3)
        << row;
    const auto firstCircle = DxfEntities(m.Dxf(m.Ground(tri, row, 2)))[0];
    EXPECT_LT(std::count_if(firstCircle.begin(), firstCircle.end(),
                            [](auto& p) { return p.first == 10; }),
              300)
        << row;
  }
}

TEST(AreaLateRows, RowsSharingABodyWithEarlierRowsHaveTheSameSteps) {
  // Row 161 is row 156's band; the plain rows among 157..277 are the plain
  // outline; rows 170, 172 and 175 one body.
  EXPECT_EQ(FindAreaRow(161)->screen, FindAreaRow(156)->screen);
  EXPECT_EQ(FindAreaRow(161)->dxf, FindAreaRow(156)->dxf);
  for (int r : {166, 167, 181, 182, 188, 190, 194, 195, 196, 199, 212, 214, 218, 226, 258, 259,
                261, 267, 269, 276}) {
    EXPECT_EQ(FindAreaRow(r)->screen, PlainAreaRow().screen) << r;
    EXPECT_EQ(FindAreaRow(r)->dxf, PlainAreaRow().dxf) << r;
  }
  EXPECT_EQ(FindAreaRow(170), FindAreaRow(172));
  EXPECT_EQ(FindAreaRow(170), FindAreaRow(175));
  // Row 157 is the line symbols' forked segment on both sides.
  EXPECT_EQ(FindAreaRow(157)->screen.back().kind, StepKind::Figure);
  EXPECT_EQ(FindAreaRow(157)->screen.back().figure, FigureId::FlaredSegment);
  // Screen rows that reset the shape: 215 and 227 to 255, and no other.
  for (int r = 0; r < kAreaRowCount; ++r) {
    const auto& s = FindAreaRow(r)->screen;
    const bool resets = !s.empty() && s[0].kind == StepKind::StraightShape;
    EXPECT_EQ(resets, r == 215 || (r >= 227 && r <= 255)) << r;
  }
}

}  // namespace
}  // namespace qv::test
