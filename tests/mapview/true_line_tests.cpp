// Lines and areas whose vertices lie far beyond the pixel limit are drawn
// where they lie: what is drawn is cut to the pixel box on its own line
// before it becomes pixels, a point that is not a number is left out, and
// an area's fill near the view is that of its whole outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <span>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/map_model.h"
#include "core/road_view.h"
#include "core/view.h"
#include "platform/device_context.h"
#include "symbols/area_feature.h"
#include "symbols/area_rows.h"
#include "symbols/fill.h"
#include "symbols/line_feature.h"
#include "symbols/line_primitives.h"
#include "symbols/line_rows.h"
#include "symbols/line_steps.h"
#include "symbols/pixel_cut.h"
#include "symbols/walker.h"

namespace qv {
namespace {

constexpr int W = 800, H = 600;

// ---- Exact distances from lines whose ends may lie 1e300 away ---------------

// a d - b c, exact to rounding (fused multiply-adds).
double Det(double a, double b, double c, double d) {
  const double w = b * c;
  return std::fma(a, d, -w) + std::fma(-b, c, w);
}

// The length of (x, y), for values that are scaled down.
double Length(double x, double y) { return std::sqrt(x * x + y * y); }

// Scales p, a and b down by a power of two, 2^k, so that the products of
// their coordinates cannot overflow; k (0 when they need not).  Up(v, k)
// scales a distance back.
int ScaleDown(WalkPoint& p, WalkPoint& a, WalkPoint& b) {
  const double m = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y),
                             std::fabs(p.x), std::fabs(p.y)});
  if (!(m > 0x1p400)) return 0;
  const int k = std::ilogb(m) - 300;
  for (WalkPoint* q : {&p, &a, &b}) *q = {std::ldexp(q->x, -k), std::ldexp(q->y, -k)};
  return k;
}
double Up(double v, int k) { return k ? std::ldexp(v, k) : v; }

// (b - a) x (p - a) as three determinants of the points themselves, never
// of their rounded differences (for points scaled down).
double Cross(WalkPoint p, WalkPoint a, WalkPoint b) {
  return Det(a.x, a.y, b.x, b.y) + Det(b.x, b.y, p.x, p.y) + Det(p.x, p.y, a.x, a.y);
}

// The signed distance of p from the line through a and b, positive on the
// side that turning from a-b towards +x to +y reaches.
double SideOfLine(WalkPoint p, WalkPoint a, WalkPoint b) {
  const int k = ScaleDown(p, a, b);
  return Up(Cross(p, a, b) / Length(b.x - a.x, b.y - a.y), k);
}

// The distance of p from the segment a-b, however far a and b lie.
double SegmentDistance(WalkPoint p, WalkPoint a, WalkPoint b) {
  const int k = ScaleDown(p, a, b);
  const double ux = b.x - a.x, uy = b.y - a.y;
  const double len2 = ux * ux + uy * uy;
  const double t = ((p.x - a.x) * ux + (p.y - a.y) * uy) / len2;
  if (!(len2 > 0) || t < 0 || t > 1)
    return Up(std::min(Length(p.x - a.x, p.y - a.y), Length(p.x - b.x, p.y - b.y)), k);
  return Up(std::fabs(Cross(p, a, b)) / std::sqrt(len2), k);
}

// The distance of p from a polyline (its segments of finite ends).
double PolylineDistance(WalkPoint p, const std::vector<WalkPoint>& line) {
  double d = HUGE_VAL;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const WalkPoint a = line[i], b = line[i + 1];
    if (std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y))
      d = std::min(d, SegmentDistance(p, a, b));
  }
  return d;
}

TEST(ExactDistance, HoldsForLinesFromFarAway) {
  // Off lines through points 1e300 and 2^1000 away, where a difference
  // from a far point would lose the near point's coordinates; off a line
  // 3 px above the origin through points 2^40 away; and off a segment's end.
  EXPECT_DOUBLE_EQ(SegmentDistance({5, 7}, {-1e300, 0}, {1e300, 0}), 7);
  EXPECT_NEAR(SegmentDistance({400, 200}, {-0x1p990, -0x1p989}, {0x1p990, 0x1p989}), 0, 1e-9);
  EXPECT_NEAR(SegmentDistance({0, 0}, {-0x1p40, -0x1p39 + 3}, {0x1p40, 0x1p39 + 3}),
              3 / std::sqrt(1.25), 1e-9);
  EXPECT_NEAR(SegmentDistance({3, 0}, {-0x1p1000, -0x1p999}, {0x1p1000, 0x1p999}),
              3 / std::sqrt(5.0), 1e-9);
  EXPECT_DOUBLE_EQ(SegmentDistance({0, 0}, {3, 4}, {100, 100}), 5);
}

// ---- The recording surface ---------------------------------------------------

// Records the lines and circles it is asked to draw (and counts the rest).
class ShapeDC : public DeviceContext {
 public:
  struct Call {
    bool ellipse = false;
    std::vector<TPoint> pts;  // a polyline's points, or an ellipse's two corners
  };
  std::vector<Call> calls;
  std::vector<TRect> rects;
  int others = 0;
  int Width() const override { return W; }
  int Height() const override { return H; }

 protected:
  void DoLine(TPoint a, TPoint b) override { calls.push_back({false, {a, b}}); }
  void DoPolyline(const TPoint* p, int n) override { calls.push_back({false, {p, p + n}}); }
  void DoPolygon(const TPoint* p, int n) override { ++others; }
  void DoPolyBezier(const TPoint*, int) override { ++others; }
  void DoEllipse(int l, int t, int r, int b) override {
    calls.push_back({true, {TPoint{l, t}, TPoint{r, b}}});
  }
  void DoRectangle(int l, int t, int r, int b) override { rects.push_back({l, t, r, b}); }
  void DoText(const std::string&, const TRect&, unsigned) override { ++others; }
};

// The part of the segment a-b on the view (pixels 0 .. W - 1, 0 .. H - 1);
// false when none.
bool OnView(WalkPoint& a, WalkPoint& b) {
  const WalkPoint d{b.x - a.x, b.y - a.y};
  double t0 = 0, t1 = 1;
  if (!ClipWalkRange(a, d, {0, 0, W - 1.0, H - 1.0}, t0, t1)) return false;
  b = {a.x + t1 * d.x, a.y + t1 * d.y};
  a = {a.x + t0 * d.x, a.y + t0 * d.y};
  return true;
}

// How far from the nearest of the references anything drawn on the view
// lies: the largest distance of a point of a visible piece (its ends and
// points every 16 pixels between), of a visible circle its centre's plus
// its radius; -1 when nothing is drawn on the view.
double FarthestOnView(const ShapeDC& dc, const std::vector<std::vector<WalkPoint>>& refs) {
  double far = -1;
  // A point raises the answer only when every reference lies farther.
  auto at = [&](WalkPoint p, double extra) {
    double d = HUGE_VAL;
    for (const auto& r : refs) {
      d = std::min(d, PolylineDistance(p, r) + extra);
      if (d <= far) return;
    }
    far = d;
  };
  for (const ShapeDC::Call& c : dc.calls) {
    if (c.ellipse) {
      const TPoint lo = c.pts[0], hi = c.pts[1];
      if (std::max(lo.x, hi.x) < 0 || std::min(lo.x, hi.x) >= W || std::max(lo.y, hi.y) < 0 ||
          std::min(lo.y, hi.y) >= H)
        continue;
      const double r = std::max(std::abs(hi.x - lo.x), std::abs(hi.y - lo.y)) * 0.5;
      at({(lo.x + hi.x) * 0.5, (lo.y + hi.y) * 0.5}, r);
      continue;
    }
    for (size_t i = 0; i + 1 < c.pts.size(); ++i) {
      WalkPoint a{double(c.pts[i].x), double(c.pts[i].y)};
      WalkPoint b{double(c.pts[i + 1].x), double(c.pts[i + 1].y)};
      if (!OnView(a, b)) continue;
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      const int steps = static_cast<int>(len / 16) + 1;
      for (int k = 0; k <= steps; ++k)
        at({a.x + (b.x - a.x) * k / steps, a.y + (b.y - a.y) * k / steps}, 0);
    }
  }
  return far;
}

// ---- The cut -------------------------------------------------------------------

std::vector<std::string> CallsOf(std::span<const WalkPoint> pts) {
  RecordingDC dc(W, H);
  std::vector<TPoint> pixels;
  std::vector<WalkPoint> run;
  DrawPixelPolyline(dc, pts, pixels, run);
  return dc.calls;
}

TEST(PixelCut, ACallWithinTheBoxIsTheTruncatedCall) {
  const double L = kPixelLimit;
  const std::vector<WalkPoint> pts{{0.9, -0.9}, {-L, L}, {L, -L}, {745.5, 444.999}, {-3.7, 12.2}};
  EXPECT_EQ(CallsOf(pts), std::vector<std::string>{
                              "Polyline 0,0 -16777216,16777216 16777216,-16777216 745,444 -3,12"});
}

TEST(PixelCut, ASegmentLeavingTheBoxEndsOnItsEdgeOnItsOwnLine) {
  const double L = kPixelLimit;
  const WalkPoint in{400.25, 300.75};
  for (double far : {3e7, 1e9, 0x1p45, 1e17, 1e100, 1e300})
    for (double angle = 0.1; angle < 6.3; angle += 0.7) {
      // From a point in the view to a far one, and from far to far across it.
      const WalkPoint out{in.x + far * std::cos(angle), in.y + far * std::sin(angle)};
      const WalkPoint back{in.x - far * std::cos(angle), in.y - far * std::sin(angle)};
      WalkPoint a = in, b = out;
      ASSERT_TRUE(CutSegment(a, b, kPixelBox)) << far << " " << angle;
      EXPECT_EQ(a.x, in.x);
      EXPECT_EQ(a.y, in.y);
      // On an edge of the box (to the rounding of a + t (b - a)), on the line.
      EXPECT_TRUE(InBox(b, kPixelBox));
      EXPECT_NEAR(std::max(std::fabs(b.x), std::fabs(b.y)), L, 1e-6) << far << " " << angle;
      EXPECT_LT(SegmentDistance(b, in, out), 1e-6) << far << " " << angle;
      a = back, b = out;
      ASSERT_TRUE(CutSegment(a, b, kPixelBox)) << far << " " << angle;
      for (WalkPoint p : {a, b}) {
        EXPECT_NEAR(std::max(std::fabs(p.x), std::fabs(p.y)), L, 1e-6) << far << " " << angle;
        EXPECT_LT(SegmentDistance(p, back, out), 1e-6) << far << " " << angle;
      }
    }
  // Wholly outside, beside the box, and ends that are not finite numbers.
  const double nan = std::nan("");
  for (auto [a, b] : std::vector<std::pair<WalkPoint, WalkPoint>>{
           {{2 * L, 0}, {1e300, 5}},
           {{-1e300, L + 1}, {1e300, L + 2}},
           {{0, 0}, {nan, 5}},
           {{nan, nan}, {1e300, 0}},
           {{0, 0}, {HUGE_VAL, 0}},
           {{1e300, 1e300}, {1e300, 1e300}}})
    EXPECT_FALSE(CutSegment(a, b, kPixelBox)) << a.x << "," << a.y << " " << b.x << "," << b.y;
}

TEST(PixelCut, APolylineDrawsItsRunsInsideAndLeavesOutPointsThatAreNoNumbers) {
  const double nan = std::nan("");
  // In the view, out through the right edge and back, a point that is not a
  // number, then on: three runs.
  const std::vector<WalkPoint> pts{{10, 10}, {100, 10}, {1e30, 10}, {200, 20},
                                   {300, 20}, {nan, nan}, {400, 30}, {500, 30}};
  EXPECT_EQ(CallsOf(pts), (std::vector<std::string>{"Polyline 10,10 100,10 16777216,10",
                                                    "Polyline 16777216,20 200,20 300,20",
                                                    "Polyline 400,30 500,30"}));
}

// The fill nodes inside an outline near a small box, by the whole outline
// and by the outline cut to the box.
TEST(PixelCut, AnOutlineCutToTheBoxTellsTheNodesInsideItAsTheWholeOutline) {
  std::mt19937 rng(32);
  std::uniform_real_distribution<double> near(-300, 300), far(-1e6, 1e6);
  const WalkBounds box{-100, -100, 100, 100};
  std::vector<WalkPoint> cut, work;
  for (int k = 0; k < 400; ++k) {
    std::vector<WalkPoint> outline;
    const int n = 3 + k % 9;
    for (int i = 0; i < n; ++i) outline.push_back(i % 3 ? WalkPoint{near(rng), near(rng)}
                                                         : WalkPoint{far(rng), far(rng)});
    if (k % 2) outline.push_back(outline.front());  // closed, or open as stored
    if (k % 5 == 0) outline.insert(outline.begin() + 2, WalkPoint{std::nan(""), 0});
    CutChain(outline, box, cut, work);
    for (const WalkPoint& p : cut) EXPECT_TRUE(std::isnan(p.x) || InBox(p, box)) << k;
    auto nodes = [&](const std::vector<WalkPoint>& o) {
      std::vector<double> xs, ys;
      for (const WalkPoint& p : o) xs.push_back(p.x), ys.push_back(p.y);
      const std::vector<double> bx{-90.5, 90.5, 90.5}, by{-90.5, -90.5, 90.5};
      const FillLattice l = MakeFillLattice(bx, by, -7, 3);
      std::vector<FillCut> cuts;
      std::vector<std::pair<double, double>> out;
      ForEachFillNode(l, WholeFillWindow(l), xs, ys, cuts,
                      [&](double x, double y) { out.push_back({x, y}); });
      return out;
    };
    EXPECT_EQ(nodes(cut), nodes(outline)) << k;
  }
}

TEST(PixelCut, AFillLatticeKeptToTheBoxKeepsItsNodesWhereTheyWere) {
  const std::vector<double> xs{-1e12, 1e12, 1e12, -1e12}, ys{-1e12, -1e12, 1e12, 1e12};
  const FillLattice whole = MakeFillLattice(xs, ys, -30, 15);
  const FillLattice kept = MakeFillLatticeWithin(xs, ys, -30, 15, -1e4, -1e4, 1e4, 1e4);
  EXPECT_LT(kept.Nodes(), 1e6);
  // The nodes near the view of both, and their shifted rows.
  auto nodes = [](const FillLattice& l) {
    const FillWindow w = FillWindowWithin(l, 0, 0, W, H);
    std::vector<std::pair<double, double>> out;
    for (double i = w.firstColumn; i <= w.lastColumn; ++i)
      for (double j = w.firstRow; j <= w.lastRow; ++j)
        out.push_back({i * l.dx + l.minX + (std::fmod(j, 2.0) == 0 ? l.shift : 0),
                       j * l.dy + l.minY});
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto a = nodes(whole), b = nodes(kept);
  ASSERT_FALSE(a.empty());
  for (const auto& p : b) {
    const auto it = std::lower_bound(a.begin(), a.end(), std::make_pair(p.first - 1e-3, -1e300));
    ASSERT_NE(it, a.end());
    EXPECT_NEAR(it->first, p.first, 1e-3);
  }
  EXPECT_NEAR(double(a.size()), double(b.size()), 0.1 * a.size());
  // Within the box it is the lattice itself.
  const std::vector<double> sx{0, 100, 100, 0}, sy{0, 0, 60, 60};
  const FillLattice s = MakeFillLattice(sx, sy, -30, 15),
                    t = MakeFillLatticeWithin(sx, sy, -30, 15, -1e4, -1e4, 1e4, 1e4);
  EXPECT_EQ(std::tie(s.minX, s.minY, s.lastColumn, s.lastRow),
            std::tie(t.minX, t.minY, t.lastColumn, t.lastRow));
}

// The road's drawing as its own clip made it before the cut was shared:
// the pixel products (x, north product) clipped to the image with a margin
// of 4096 pixels by Liang-Barsky, a new polyline where a segment comes in.
std::vector<std::string> FormerRoadCalls(const std::vector<WalkPoint>& p, int w, int h) {
  RecordingDC dc(w, h);
  const double x0 = -4096, x1 = w + 4096, n0 = -4096, n1 = h + 4096;
  auto clip = [&](double& ax, double& ay, double& bx, double& by) {
    double t0 = 0, t1 = 1, dx = bx - ax, dy = by - ay;
    const double pp[4] = {-dx, dx, -dy, dy}, qq[4] = {ax - x0, x1 - ax, ay - n0, n1 - ay};
    for (int i = 0; i < 4; ++i) {
      if (pp[i] == 0) {
        if (qq[i] < 0) return false;
        continue;
      }
      const double t = qq[i] / pp[i];
      if (pp[i] < 0) {
        if (t > t1) return false;
        t0 = std::max(t0, t);
      } else {
        if (t < t0) return false;
        t1 = std::min(t1, t);
      }
    }
    const double nax = ax + t0 * dx, nay = ay + t0 * dy;
    bx = ax + t1 * dx, by = ay + t1 * dy, ax = nax, ay = nay;
    return std::isfinite(ax) && std::isfinite(ay) && std::isfinite(bx) && std::isfinite(by);
  };
  auto pixel = [h](double x, double n) { return TPoint{SaturatePixel(x), h - SaturatePixel(n)}; };
  auto in = [&](WalkPoint q) { return q.x >= x0 && q.x <= x1 && q.y >= n0 && q.y <= n1; };
  std::vector<TPoint> pts;
  if (std::all_of(p.begin(), p.end(), in)) {
    for (WalkPoint q : p) pts.push_back(pixel(q.x, q.y));
    dc.Polyline(pts);
    return dc.calls;
  }
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    double ax = p[i].x, ay = p[i].y, bx = p[i + 1].x, by = p[i + 1].y;
    const bool clippedStart = !in(p[i]);
    if (!clip(ax, ay, bx, by)) {
      dc.Polyline(pts);
      pts.clear();
      continue;
    }
    if (clippedStart || pts.empty()) {
      dc.Polyline(pts);
      pts.clear();
      pts.push_back(pixel(ax, ay));
    }
    pts.push_back(pixel(bx, by));
  }
  dc.Polyline(pts);
  return dc.calls;
}

TEST(PixelCut, TheRoadDrawsWhatItsOwnClipDrewWithinTwoToTheFortyPixels) {
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> near(-500, 1200), far(-0x1p40, 0x1p40);
  std::uniform_int_distribution<int> count(2, 12);
  for (int k = 0; k < 2000; ++k) {
    TROAD road;
    road.hCount = count(rng);
    std::vector<WalkPoint> products;
    for (int i = 1; i <= road.hCount; ++i) {
      const bool isFar = (rng() % 3) == 0;
      road.ipE[i] = isFar ? far(rng) : near(rng);
      road.ipN[i] = isFar ? far(rng) : near(rng);
      products.push_back({road.ipE[i], road.ipN[i]});
    }
    RecordingDC dc(746, 445);
    DrawRoad(road, dc, ViewState{}, 746, 445, 1.0);
    ASSERT_EQ(dc.calls, FormerRoadCalls(products, 746, 445)) << k;
  }
}

// ---- Every row across the view, with its vertices near and far -------------

// A straight feature through the pixel q along (a, b): two vertices k (a,
// b) before and after q, or four (2k and k before, k and 2k after).  The
// vertices lie exactly on the line: while k (a, b) is below 2^50 they are
// whole pixels; farther, two vertices are the nearest doubles (the line
// through them is the feature), and four are whole multiples of a power of
// two along a line through the pixel origin (no other line holds four
// doubles that far apart).
struct Straight {
  WalkPoint q;
  int a, b;
  int count;
  bool Exact(double along) const { return along <= 0x1p50 || count == 2 || (q.x == 0 && q.y == 0); }
  std::vector<WalkPoint> Pixels(double along) const {
    const double n = std::hypot(a, b);
    double k = along / n;
    if (along <= 0x1p50) k = std::round(k);
    else if (count == 4) k = std::exp2(std::round(std::log2(k)));
    std::vector<WalkPoint> v;
    const double steps[2][4] = {{-1, 1}, {-2, -1, 1, 2}};
    for (int i = 0; i < count; ++i) {
      const double s = steps[count == 4][i] * k;
      v.push_back({q.x + s * a, q.y + s * b});
    }
    return v;
  }
};

// Directions: along the x axis, the diagonals and three others.
constexpr int kDirections[][2] = {{1, 0}, {1, 1}, {1, -1}, {2, 1}, {1, 3}, {3, -1}};
// How far along the feature its vertices lie: the reference, and farther.
constexpr double kNear = 1e6;
constexpr double kFar[] = {2e7, 1e9, 0x1p50, 1e17, 1e20, 1e100, 1e160, 1e300};

// The features in one direction: through the middle of the view, passing
// 12 pixels beyond its farthest corner on one side, and through its corner
// pixel (0, 0).
std::vector<Straight> Features(const int d[2], int count) {
  const double n = std::hypot(d[0], d[1]);
  const double nx = -d[1] / n, ny = d[0] / n;
  const double reach = std::fabs(nx) * 400 + std::fabs(ny) * 300 + 12;
  return {{{400, 300}, d[0], d[1], count},
          {{std::round(400 + nx * reach), std::round(300 + ny * reach)}, d[0], d[1], count},
          {{0, 0}, d[0], d[1], count}};
}

// The map of one feature: scale 1 and origin 0, so pixel (x, y) is ground
// (east x, north H - y), the same pixel again when projected while y is
// below 2^52.
struct Ground {
  std::vector<TPOINT> points;
  std::vector<WalkPoint> pixels;  // the vertices as the view projects them
  void Set(const std::vector<WalkPoint>& px) {
    points.assign(px.size(), TPOINT{});
    pixels.resize(px.size());
    for (size_t i = 0; i < px.size(); ++i) {
      points[i].east = px[i].x;
      points[i].north = H - px[i].y;
      pixels[i] = {ScreenXf(ViewState{}, points[i].east),
                   ScreenYf(ViewState{}, H, points[i].north)};
    }
  }
};

// The strokes of a row's figures as the figures compute them, before they
// become pixels: the row's steps run on a target that draws nothing else.
class FigureStrokes : public StepTarget {
 public:
  FigureStrokes(const std::vector<WalkPoint>& v, bool area) : v_(v), n_(int(v.size())), area_(area) {
    const WalkBounds b = ViewWalkBounds(W, H);
    view_ = {b.minX, b.minY, b.maxX, b.maxY};
  }
  std::vector<std::vector<WalkPoint>> strokes;
  FigureSide Side() const override { return FigureSide::Screen; }
  double Unit() const override { return 5.0; }
  double Width() const override { return 0.5; }
  double WidthFromMetres(double m) const override { return m; }
  int32_t VertexCount() const override { return n_; }
  void BaseLine() override {}
  void CurvePoints() override {}
  void VertexPolyline() override {}
  void Ticks(std::span<const TickSeries>) override {}
  void Parallel(double) override {}
  void LimitCount(int32_t n) override { n_ = area_ ? n : std::min(n_, n); }
  void TiesToEnds() override {}
  bool FigureVertices(int n, WalkPoint* out) override {
    if (n > n_ || n > int(v_.size())) return false;
    std::copy(v_.begin(), v_.begin() + n, out);
    return true;
  }
  const FigureBox* FigureView() const override { return &view_; }
  void Polylines(const FigurePaths& p) override {
    for (int i = 0; i < p.Count(); ++i) strokes.emplace_back(p.At(i), p.At(i) + p.Size(i));
  }

 private:
  const std::vector<WalkPoint>& v_;
  int n_;
  bool area_;
  FigureBox view_;
};

// Where a line or an area lies on the screen, for the distances: its
// vertices, its smooth curve or its arc where it has one (the curves of a
// straight feature lie on it, to their rounding), and its figures' strokes.
std::vector<std::vector<WalkPoint>> References(const std::vector<WalkPoint>& v, int row,
                                               int shape, bool area) {
  std::vector<std::vector<WalkPoint>> refs{v};
  if (shape == 1 && v.size() > 3) {
    std::vector<WalkPoint> curve;
    std::vector<double> work;
    SmoothCurvePoints(v, curve, work, area ? SplinePivots{0.001, 0.005} : SplinePivots{});
    refs.push_back(curve);
  }
  if (shape == 2 && !area) {
    LineCurve c;
    c.Begin(2, false);
    c.vertices = v;
    const std::span<const WalkPoint> walk = c.Walk();
    refs.emplace_back(walk.begin(), walk.end());
  }
  const LineRow* r = area ? &(FindAreaRow(row) ? *FindAreaRow(row) : PlainAreaRow())
                          : FindLineRow(row);
  if (r) {
    FigureStrokes figures(v, area);
    RunSteps(r->screen, figures);
    refs.insert(refs.end(), figures.strokes.begin(), figures.strokes.end());
  }
  return refs;
}

// Whether a stretch of at least 50 pixels drawn on the view lies along the
// line through the vertices (its middle within 1.5 pixels of it).
bool OnTheLine(const ShapeDC& dc, const std::vector<WalkPoint>& line) {
  for (const ShapeDC::Call& c : dc.calls) {
    if (c.ellipse) continue;
    for (size_t i = 0; i + 1 < c.pts.size(); ++i) {
      WalkPoint a{double(c.pts[i].x), double(c.pts[i].y)};
      WalkPoint b{double(c.pts[i + 1].x), double(c.pts[i + 1].y)};
      if (OnView(a, b) && std::hypot(b.x - a.x, b.y - a.y) >= 50 &&
          PolylineDistance({(a.x + b.x) / 2, (a.y + b.y) / 2}, line) <= 1.5)
        return true;
    }
  }
  return false;
}

// One drawing of a row on a feature, and how far from it it draws on the
// view.
struct RowDrawing {
  bool area;
  int row, shape;
  double Farthest(const Straight& f, double along, bool* onLine = nullptr) const {
    Ground g;
    g.Set(f.Pixels(along));
    ShapeDC dc;
    const ViewState view;
    if (area) {
      TPOLYGON a;
      a.symbol = row;
      a.shape = shape;
      a.fillSymbol = -1;
      a.width = 0.5;
      a.count = f.count;
      a.vertices.clear();
      for (int i = 0; i < f.count; ++i) a.vertices.push_back(i);
      DrawAreaFeature(dc, view, H, W, g.points, a);
    } else {
      TLINE l;
      l.symbol = row;
      l.shape = shape;
      l.width = 0.5;
      l.count = f.count;
      l.vertices.clear();
      for (int i = 0; i < f.count; ++i) l.vertices.push_back(i);
      DrawLineFeature(dc, view, H, W, g.points, l);
    }
    if (onLine) *onLine = OnTheLine(dc, g.pixels);
    return FarthestOnView(dc, References(g.pixels, row, shape, area));
  }
};

// Everything a row draws on the view lies within the distance from its
// feature at which it draws on the view when the vertices lie 1e6 pixels
// away (the farthest of the three features in that direction), and two
// pixels more, however far the vertices lie; and a row that draws a stretch
// of its line through the middle of the view at 1e6 pixels still does while
// the vertices are whole pixels.  Failures: the cases that break either.
std::vector<std::string> FarFeaturesOfEveryRow(bool area, size_t& cases, size_t& shown) {
  std::vector<std::string> failed;
  auto name = [](const RowDrawing& r, const Straight& f, double along) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s row %d shape %d, %d vertices along (%d, %d) through (%g, %g), %g px",
                  r.area ? "area" : "line", r.row, r.shape, f.count, f.a, f.b, f.q.x, f.q.y, along);
    return std::string(buf);
  };
  for (int row = 0; row <= (area ? kAreaRowCount : kLineRowCount); ++row)
    for (int count : {2, 4})
      for (int shape = 0; shape < (count == 4 ? 3 : 1); ++shape)
        for (const auto& dir : kDirections) {
          const RowDrawing r{area, row, shape};
          const std::vector<Straight> features = Features(dir, count);
          double near = 0;
          bool nearOnLine = false;
          for (const Straight& f : features)
            near = std::max(near, r.Farthest(f, kNear, &f == &features[0] ? &nearOnLine : nullptr));
          for (const Straight& f : features)
            for (double along : kFar) {
              if (!f.Exact(along)) continue;
              ++cases;
              bool onLine = false;
              const double d = r.Farthest(f, along, &onLine);
              shown += d >= 0;
              if (d > near + 2) {
                char buf[80];
                std::snprintf(buf, sizeof buf, ": %.1f px from it (%.1f at 1e6)", d, near);
                failed.push_back(name(r, f, along) + buf);
              }
              if (&f == &features[0] && nearOnLine && !onLine && along <= 0x1p50)
                failed.push_back(name(r, f, along) + ": its line is gone");
            }
        }
  return failed;
}

void ExpectNoFailures(const std::vector<std::string>& failed, size_t cases) {
  std::string some;
  for (size_t i = 0; i < failed.size() && i < 40; ++i) some += failed[i] + "\n";
  EXPECT_TRUE(failed.empty()) << failed.size() << " of " << cases << " cases:\n" << some;
}

TEST(TrueLine, EveryLineRowDrawsOnTheViewOnlyNearItsLineHoweverFarItsVertices) {
  size_t cases = 0, shown = 0;
  const std::vector<std::string> failed = FarFeaturesOfEveryRow(false, cases, shown);
  ExpectNoFailures(failed, cases);
  // Most of them draw on the view.
  EXPECT_GT(shown, cases / 2) << shown << " of " << cases;
}

TEST(TrueLine, EveryAreaRowDrawsOnTheViewOnlyNearItsEdgeHoweverFarItsVertices) {
  size_t cases = 0, shown = 0;
  const std::vector<std::string> failed = FarFeaturesOfEveryRow(true, cases, shown);
  ExpectNoFailures(failed, cases);
  EXPECT_GT(shown, cases / 2) << shown << " of " << cases;
}

// ---- An area's fill, and a curve through a point too far for its spline --

// A triangle whose first edge crosses the view, its third vertex far on one
// side: its fill (symbol 0, one small square a node) lies on that side of
// the edge and fills it as the lattice does, however far its vertices.
TEST(TrueLine, AnAreaFillsItsSideOfAnEdgeAcrossTheViewHoweverFarItsVertices) {
  const WalkPoint q{400, 300};
  for (double along : {kNear, 2e7, 1e9, 0x1p50, 1e17, 1e20, 1e100, 1e300}) {
    double k = along / std::sqrt(5.0);
    if (along <= 0x1p50) k = std::round(k);
    Ground g;
    g.Set({{q.x - 2 * k, q.y - k}, {q.x + 2 * k, q.y + k}, {q.x - k, q.y + 2 * k},
           {q.x - 2 * k, q.y - k}});
    TPOLYGON a;
    a.symbol = kAreaRowCount;
    a.fillSymbol = 0;
    a.count = 4;
    a.vertices = {0, 1, 2, 3};
    ShapeDC dc;
    DrawAreaFeature(dc, ViewState{}, H, W, g.points, a);
    const WalkPoint e0 = g.pixels[0], e1 = g.pixels[1], c = g.pixels[2];
    const double side = SideOfLine(c, e0, e1) > 0 ? 1 : -1;
    // The view's share on the third vertex's side, by its pixels.
    double share = 0;
    for (int y = 0; y < H; y += 4)
      for (int x = 0; x < W; x += 4) share += side * SideOfLine({x + 0.5, y + 0.5}, e0, e1) > 0;
    share /= (W / 4) * (H / 4);
    size_t inView = 0;
    for (const TRect& r : dc.rects) {
      const WalkPoint centre{(r.left + r.right) * 0.5, (r.top + r.bottom) * 0.5};
      EXPECT_GT(side * SideOfLine(centre, e0, e1), -1.5) << along << ": " << r.left << "," << r.top;
      inView += centre.x >= 0 && centre.x < W && centre.y >= 0 && centre.y < H;
    }
    // A node every 30 x 15 pixels.
    EXPECT_NEAR(double(inView), share * W * H / 450, 0.05 * W * H / 450 + 5) << along;
  }
}

// A smooth curve through a vertex beyond 1e154 pixels, whose spline gives
// points that are not numbers: they are left out, never drawn at pixel
// (0, 0).
TEST(TrueLine, ACurveWhosePointsAreNoNumbersDrawsNothingAtTheCorner) {
  Ground g;
  g.Set({{100, 500}, {300, 450}, {500, 520}, {700 + 1e200, 450}});
  for (int row : {0, 1, 31, kLineRowCount}) {
    TLINE l;
    l.symbol = row;
    l.shape = 1;
    l.count = 4;
    l.vertices = {0, 1, 2, 3};
    ShapeDC dc;
    DrawLineFeature(dc, ViewState{}, H, W, g.points, l);
    for (const ShapeDC::Call& c : dc.calls)
      for (const TPoint& p : c.pts) EXPECT_GT(std::hypot(p.x, p.y), 400) << row;
  }
}

}  // namespace
}  // namespace qv
