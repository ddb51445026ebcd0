// The walker and the spline shared by the line and area symbols.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "symbols/walker.h"

namespace qv {
namespace {

struct Piece {
  double x1, y1, x2, y2;
};

std::vector<Piece> Dashes(std::vector<WalkPoint> walk, double a, double b,
                          DashWalkOptions o = {}) {
  std::vector<Piece> out;
  WalkDashes(walk, a, b, o, [&](WalkPoint p, WalkPoint q) { out.push_back({p.x, p.y, q.x, q.y}); });
  return out;
}

std::vector<TickMark> Ticks(std::vector<WalkPoint> walk, TickSeries s, TickWalkOptions o = {}) {
  std::vector<TickMark> out;
  WalkTicks(walk, s, o, [&](const TickMark& k) { out.push_back(k); });
  return out;
}

void ExpectNear(WalkPoint p, double x, double y, double eps = 1e-6) {
  EXPECT_NEAR(p.x, x, eps);
  EXPECT_NEAR(p.y, y, eps);
}

TEST(WalkDashes, PatternOnASegmentThenTheRestSolid) {
  auto d = Dashes({{0, 0}, {40, 0}}, 10, 5);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_DOUBLE_EQ(d[0].x1, 0);
  EXPECT_DOUBLE_EQ(d[0].x2, 10);
  EXPECT_DOUBLE_EQ(d[1].x1, 15);
  EXPECT_DOUBLE_EQ(d[1].x2, 25);
  EXPECT_DOUBLE_EQ(d[2].x1, 30);
  EXPECT_DOUBLE_EQ(d[2].x2, 40);
  // Shorter than one period: one solid piece.
  d = Dashes({{0, 0}, {12, 0}}, 10, 5);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_DOUBLE_EQ(d[0].x2, 12);
  // The pattern restarts at every walk point.
  d = Dashes({{0, 0}, {20, 0}, {20, 20}}, 10, 5);
  ASSERT_EQ(d.size(), 4u);
  EXPECT_DOUBLE_EQ(d[2].y1, 0);
  EXPECT_DOUBLE_EQ(d[2].y2, 10);
}

TEST(WalkDashes, ScreenStartsAtTheTruncatedPointAndDegeneratePeriodsDrawSolid) {
  auto d = Dashes({{0.7, 0}, {40.7, 0}}, 10, 5);
  EXPECT_DOUBLE_EQ(d[0].x1, 0);
  EXPECT_DOUBLE_EQ(d[2].x2, 40.7);
  DashWalkOptions ground;
  ground.truncateStart = false;
  EXPECT_DOUBLE_EQ(Dashes({{0.7, 0}, {40.7, 0}}, 10, 5, ground)[0].x1, 0.7);
  for (double period : {0.0, -3.0, double(NAN)}) {
    d = Dashes({{0, 0}, {1e12, 0}}, period, 0);
    ASSERT_EQ(d.size(), 1u) << period;
  }
}

TEST(WalkTicks, PhaseCarriedOverAVertex) {
  auto t = Ticks({{0, 0}, {25, 0}, {50, 0}}, {0, 90, 0, 0, 5, 10});
  std::vector<double> at;
  for (const auto& k : t) at.push_back(k.a.x);
  EXPECT_EQ(at, (std::vector<double>{0, 10, 20, 30, 40, 50}));
  // Strokes point to the right as seen: on the screen (y down), below a line
  // running east.
  ExpectNear(t[0].t, 0, 5);
  // On the ground (y up) the same values point south.
  TickWalkOptions g;
  g.turn = kGroundTurn;
  ExpectNear(Ticks({{0, 0}, {25, 0}}, {0, 90, 0, 0, 2, 4}, g)[0].t, 0, -2);
}

TEST(WalkTicks, LastStrokeOfADashSeriesRunsToTheVertexOnTheScreenOnly) {
  auto t = Ticks({{0, 0}, {30, 0}}, {0, 0, 0, 0, 4, 7});
  ASSERT_EQ(t.size(), 5u);
  for (int i = 0; i < 4; ++i) ExpectNear(t[i].t, 7 * i + 4, 0);
  ExpectNear(t[4].b, 28, 0);
  ExpectNear(t[4].t, 30, 0);
  TickWalkOptions g;
  g.turn = kGroundTurn;
  g.lastStrokeToVertex = false;
  ExpectNear(Ticks({{0, 0}, {30, 0}}, {0, 0, 0, 0, 4, 7}, g)[4].t, 32, 0);
}

TEST(WalkTicks, CirclesStartsAndSpacings) {
  auto c = Ticks({{0, 0}, {30, 0}}, {90, 0, 0, 2, -3, 10});
  ASSERT_EQ(c.size(), 4u);
  EXPECT_TRUE(c[0].circle);
  EXPECT_EQ(c[0].radius, 3);
  ExpectNear(c[1].b, 10, 2);  // moved 2 to the right (down on the screen)
  // A start beyond the first segment begins on a later one.
  auto t = Ticks({{0, 0}, {10, 0}, {10, 30}}, {0, 90, 15, 0, 2, 10});
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].segment, 1);
  ExpectNear(t[0].a, 10, 5);
  // No spacing, no walk.
  for (double sp : {0.0, -1.0, double(NAN)})
    EXPECT_TRUE(Ticks({{0, 0}, {1e12, 0}}, {0, 90, 0, 0, 2, sp}).empty());
}

TEST(WalkTicks, BoundedWalkKeepsThePictureInsideTheBox) {
  // A long zigzag through a small box: the bounded walk gives every mark of
  // the full walk that reaches the box, with the same coordinates.
  std::vector<WalkPoint> walk;
  for (int i = 0; i < 40; ++i) walk.push_back({i * 97.3 - 1500, (i % 2 ? 1 : -1) * 700.0 + i});
  const WalkBounds box{-20, -20, 120, 90};
  for (TickSeries s : {TickSeries{0, 90, 3, 0, 6, 7.3}, TickSeries{0, 0, 1, 0, 4, 11},
                       TickSeries{90, 0, -40, 5, -2, 3.1}}) {
    auto full = Ticks(walk, s);
    TickWalkOptions o;
    o.bounds = &box;
    auto part = Ticks(walk, s, o);
    EXPECT_LT(part.size(), full.size() / 4);
    size_t j = 0, inside = 0;
    for (const auto& k : full) {
      const bool in = k.b.x >= box.minX && k.b.x <= box.maxX && k.b.y >= box.minY &&
                      k.b.y <= box.maxY;
      if (!in) continue;
      ++inside;
      while (j < part.size() && (part[j].b.x != k.b.x || part[j].b.y != k.b.y)) ++j;
      ASSERT_LT(j, part.size()) << "missing mark at " << k.b.x << "," << k.b.y;
      EXPECT_EQ(part[j].t.x, k.t.x);
      EXPECT_EQ(part[j].t.y, k.t.y);
    }
    EXPECT_GT(inside, 3u);
  }
}

TEST(WalkDashes, BoundedWalkKeepsThePiecesThatReachTheBox) {
  std::vector<WalkPoint> walk;
  for (int i = 0; i < 30; ++i) walk.push_back({i * 83.1 - 1200, (i % 2 ? 1 : -1) * 600.0 + i});
  const WalkBounds box{-20, -20, 120, 90};
  auto full = Dashes(walk, 7, 3);
  DashWalkOptions o;
  o.bounds = &box;
  auto part = Dashes(walk, 7, 3, o);
  EXPECT_LT(part.size(), full.size() / 4);
  auto touches = [&](const Piece& p) {
    double t0 = 0, t1 = 1;
    return ClipWalkRange({p.x1, p.y1}, {p.x2 - p.x1, p.y2 - p.y1}, box, t0, t1);
  };
  size_t j = 0, inside = 0;
  for (const Piece& p : full) {
    if (!touches(p)) continue;
    ++inside;
    while (j < part.size() && (part[j].x1 != p.x1 || part[j].y1 != p.y1 || part[j].x2 != p.x2))
      ++j;
    ASSERT_LT(j, part.size());
  }
  EXPECT_GT(inside, 5u);
}

TEST(WalkTicks, DeepZoomIsBounded) {
  // A segment of 1e12 pixels with 5-pixel spacing: only the view's marks.
  const WalkBounds box = ViewWalkBounds(746, 445);
  TickWalkOptions o;
  o.bounds = &box;
  auto t = Ticks({{-5e11, 200}, {5e11, 200}}, {0, 90, 0, 0, 5, 5}, o);
  EXPECT_GT(t.size(), 150u);
  EXPECT_LT(t.size(), 250u);
  std::vector<Piece> d;
  DashWalkOptions od;
  od.bounds = &box;
  EXPECT_LT(Dashes({{-5e11, 200}, {5e11, 200}}, 3, 2, od).size(), 400u);
}

// A segment from a point so far away that its pieces near the view cannot
// be placed (a damaged coordinate) is drawn plain, in one piece, at every
// distance; a segment leaving the view towards such a point keeps its
// pieces near the view, which are placed from its start.
TEST(FarWalk, APieceThatCannotBePlacedIsTheSegmentPlain) {
  const WalkBounds box = ViewWalkBounds(800, 600);
  DashWalkOptions od;
  od.bounds = &box;
  TickWalkOptions ot;
  ot.bounds = &box;
  const TickSeries across{0, 90, 0, 0, 5, 1.0}, circles{0, 0, 0, 0, -1, 3};
  for (double d : {3e14, 1e17, 1e19, 1e25, 1e150, 1e300, 1.7e308}) {
    SCOPED_TRACE(d);
    const WalkPoint far{300 - 0.8 * d, 200 - 0.6 * d}, near{300, 200}, next{500, 300};
    // Into the view: one plain piece, then the next segment's own pattern.
    auto dashes = Dashes({far, near, next}, 4, 3, od);
    ASSERT_EQ(dashes.size(), 1u + 32u);
    EXPECT_EQ(dashes[0].x1, far.x);
    EXPECT_EQ(dashes[0].x2, near.x);
    EXPECT_EQ(dashes.back().x2, next.x);
    for (const TickSeries& s : {across, circles}) {
      auto ticks = Ticks({far, near, next}, s, ot);
      ASSERT_FALSE(ticks.empty());
      EXPECT_FALSE(ticks[0].circle);
      EXPECT_EQ(ticks[0].b.x, far.x);
      EXPECT_EQ(ticks[0].t.x, near.x);
      // The phase runs on within one spacing: the next segment's first mark
      // lies within a spacing of its start, and it gets its full series.
      ASSERT_GT(ticks.size(), 1u);
      EXPECT_EQ(ticks[1].segment, 1);
      EXPECT_LE(std::hypot(ticks[1].a.x - near.x, ticks[1].a.y - near.y), s.spacing + 1e-9);
      EXPECT_GE(ticks.size(), 1 + static_cast<size_t>(std::hypot(200, 100) / s.spacing));
    }
    // Out of the view: the pieces near the view are those of an ordinary
    // segment in the same direction; nothing is drawn towards the far end.
    const WalkPoint out{300 + 0.8 * d, 200 + 0.6 * d}, edge{300 + 0.8 * 2000, 200 + 0.6 * 2000};
    auto leaving = Dashes({near, out}, 4, 3, od);
    auto ordinary = Dashes({near, edge}, 4, 3, od);
    ASSERT_EQ(leaving.size() + 1, ordinary.size());  // no rest piece
    for (size_t i = 0; i < leaving.size(); ++i) {
      EXPECT_NEAR(leaving[i].x1, ordinary[i].x1, 1e-9);
      EXPECT_NEAR(leaving[i].y2, ordinary[i].y2, 1e-9);
    }
    auto ticksOut = Ticks({near, out}, across, ot);
    auto ticksEdge = Ticks({near, edge}, across, ot);
    ASSERT_EQ(ticksOut.size(), ticksEdge.size());
    EXPECT_NEAR(ticksOut.back().b.x, ticksEdge.back().b.x, 1e-9);
  }
}

TEST(OffsetWalk, EndsSquareAndInnerPointsMitred) {
  std::vector<WalkPoint> out;
  EXPECT_FALSE(OffsetWalk(std::vector<WalkPoint>{{0, 0}, {10, 0}}, 0, kScreenTurn, out));
  // Straight: the middle point moves exactly |d|.
  ASSERT_TRUE(OffsetWalk(std::vector<WalkPoint>{{0, 0}, {10, 0}, {20, 0}}, 5, kScreenTurn, out));
  ASSERT_EQ(out.size(), 3u);
  for (int i = 0; i < 3; ++i) ExpectNear(out[i], 10 * i, 5, 1e-6);  // below on the screen
  ASSERT_TRUE(OffsetWalk(std::vector<WalkPoint>{{0, 0}, {10, 0}, {20, 0}}, 1, kGroundTurn, out));
  for (int i = 0; i < 3; ++i) ExpectNear(out[i], 10 * i, -1, 1e-6);  // south on the ground
  ASSERT_TRUE(OffsetWalk(std::vector<WalkPoint>{{0, 0}, {10, 0}, {20, 0}}, -1, kGroundTurn, out));
  ExpectNear(out[1], 10, 1, 1e-6);
  // A right-angle corner: the mitre point lies on the bisector, d / sin 45.
  ASSERT_TRUE(OffsetWalk(std::vector<WalkPoint>{{0, 0}, {10, 0}, {10, 10}}, -2, kScreenTurn, out));
  ExpectNear(out[1], 12, -2, 1e-6);
  // A line turning back on itself keeps its middle point.
  ASSERT_TRUE(OffsetWalk(std::vector<WalkPoint>{{0, 0}, {10, 0}, {0, 0}}, 3, kScreenTurn, out));
  ExpectNear(out[1], 10, 0);
  // One that all but turns back: its corner point is cut off at ten offsets,
  // on the bisector.
  ASSERT_TRUE(OffsetWalk(std::vector<WalkPoint>{{0, 0}, {300, 0}, {0, 0.5}}, 3, kGroundTurn, out));
  EXPECT_NEAR(std::hypot(out[1].x - 300, out[1].y), 30, 1e-9);
  EXPECT_GT(out[1].x, 329.9);
  // A walk of one repeated point has no direction to offset in.
  EXPECT_FALSE(OffsetWalk(std::vector<WalkPoint>{{4, 4}, {4, 4}, {4, 4}}, 3, kScreenTurn, out));
  EXPECT_TRUE(out.empty());
}

TEST(SmoothCurve, ElevenPointsPerGapThroughTheVertices) {
  std::vector<WalkPoint> v{{0, 0}, {10, 5}, {20, -3}, {35, 2}}, out;
  std::vector<double> work;
  SmoothCurvePoints(v, out, work);
  ASSERT_EQ(out.size(), 34u);
  EXPECT_EQ(SmoothCurvePointCount(4), 34);
  for (int i = 0; i < 4; ++i) ExpectNear(out[11 * i], v[i].x, v[i].y, 0);
  // Coincident vertices: their chord counts as 0.005, the curve stays finite.
  v = {{0, 0}, {10, 0}, {10, 0}, {20, 5}, {30, 0}};
  SmoothCurvePoints(v, out, work);
  ASSERT_EQ(out.size(), 45u);
  for (auto p : out) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  // A straight run stays on its line.
  v = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  SmoothCurvePoints(v, out, work);
  for (auto p : out) EXPECT_NEAR(p.x, p.y, 1e-9);
}

TEST(SmoothCurve, TangentBoxHoldsThePointsAndTwoStepsMakeTheSameCurve) {
  // Hairpins, near-coincident vertices and a long run after a short one.
  const std::vector<std::vector<WalkPoint>> lines = {
      {{0, 0}, {10, 5}, {20, -3}, {35, 2}},
      {{0, 0}, {100, 0}, {0.001, 0.002}, {100, 1}, {0, 3}},
      {{0, 0}, {0.004, 0}, {0.004, 0.003}, {500, 400}, {-300, 20}, {7, 7}},
      {{5, 5}, {5, 5}, {5, 5}, {5, 5}},
  };
  for (const auto& v : lines) {
    std::vector<WalkPoint> whole, parts;
    std::vector<double> work;
    SmoothCurvePoints(v, whole, work);
    SmoothCurveTangents(v, work);
    const WalkBounds box = SmoothCurveBounds(v, work);
    SmoothCurveFromTangents(v, work, parts);
    ASSERT_EQ(whole.size(), parts.size());
    for (size_t i = 0; i < whole.size(); ++i) {
      EXPECT_EQ(whole[i].x, parts[i].x);
      EXPECT_EQ(whole[i].y, parts[i].y);
      EXPECT_GE(whole[i].x, box.minX - 1e-9);
      EXPECT_LE(whole[i].x, box.maxX + 1e-9);
      EXPECT_GE(whole[i].y, box.minY - 1e-9);
      EXPECT_LE(whole[i].y, box.maxY + 1e-9);
    }
  }
}

TEST(Arc, ScreenArcRunsFromTheFirstPointThroughTheSecond) {
  for (bool reversed : {false, true}) {
    WalkPoint p1{0, 0}, p2{10, 10}, p3{20, 0};
    if (reversed) std::swap(p1, p3);
    Circle3 c;
    ASSERT_TRUE(CircleThrough(p1, p2, p3, c));
    EXPECT_NEAR(c.cx, 10, 1e-12);
    EXPECT_NEAR(c.cy, 0, 1e-12);
    EXPECT_NEAR(c.r, 10, 1e-12);
    double from, to;
    ScreenArcSweep(c, p1, p2, p3, from, to);
    std::vector<WalkPoint> out;
    ArcPoints(c, from, to, 37, out);
    ASSERT_EQ(out.size(), 37u);
    ExpectNear(out[0], p1.x, p1.y, 1e-3);
    ExpectNear(out[18], 10, 10, 1e-3);
    ExpectNear(out[36], p3.x, p3.y, 1e-3);
  }
  Circle3 c;
  EXPECT_FALSE(CircleThrough({0, 0}, {5, 5}, {10, 10}, c));
  EXPECT_FALSE(CircleThrough({3, 3}, {3, 3}, {10, 10}, c));
}

TEST(Arc, GroundArcRunsCounterclockwise) {
  struct Case {
    WalkPoint p1, p2, p3;
    double start, end;
    bool swapped;
  } cases[] = {{{0, 0}, {10, 10}, {20, 0}, 360, 180, true},
               {{20, 0}, {10, -10}, {0, 0}, 180, 360, true},
               {{20, 0}, {10, 10}, {0, 0}, 360, 180, false}};
  for (const Case& k : cases) {
    Circle3 c;
    ASSERT_TRUE(CircleThrough(k.p1, k.p2, k.p3, c));
    GroundArc a = GroundArcSweep(c, k.p1, k.p2, k.p3);
    EXPECT_NEAR(GroundArcDegrees(a.start), k.start, 1e-9);
    EXPECT_NEAR(GroundArcDegrees(a.end), k.end, 1e-9);
    EXPECT_EQ(a.swapped, k.swapped);
    std::vector<WalkPoint> out;
    ArcPoints(c, a.start, a.sweepEnd, 361, out);
    ExpectNear(out[180], k.p2.x, k.p2.y, 1e-6);
  }
  // Far from the origin the centre keeps its precision.
  Circle3 c;
  ASSERT_TRUE(CircleThrough({500000, 3400000}, {500010, 3400010}, {500020, 3400000}, c));
  EXPECT_NEAR(c.cx, 500010, 1e-9);
  EXPECT_NEAR(c.cy, 3400000, 1e-9);
}

}  // namespace
}  // namespace qv
