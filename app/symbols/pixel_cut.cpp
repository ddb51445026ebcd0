#include "symbols/pixel_cut.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// Ends within this distance of the origin are cut as a + t (b - a): the
// point is then placed to 2^40 x 2^-52 = 1/4096 pixel.
constexpr double kNearCut = 1099511627776.0;  // 2^40

bool Near(WalkPoint p) { return std::fabs(p.x) <= kNearCut && std::fabs(p.y) <= kNearCut; }

// a d - b c to about an ulp of the result, however much the two products
// cancel (Kahan's way, with fused multiply-adds).
double Det(double a, double b, double c, double d) {
  const double w = b * c;
  const double e = std::fma(-b, c, w);
  const double f = std::fma(a, d, -w);
  return f + e;
}

// The line through p and q as its equation dx y - dy x + 2^shift c = 0,
// with dx = q.x - p.x, dy = q.y - p.y and c = p.x q.y - p.y q.x for p and q
// divided by 2^shift, so that the products of coordinates beyond 1e154 do
// not overflow.  Its crossings with lines x = X and y = Y are exact to
// rounding whatever the magnitude of p and q: the differences lose only
// their last bits, and c is exact to its last bit however much its two
// products cancel.  A crossing too far to be a double is infinite.
struct LineEq {
  double dx, dy, c;
  int shift = 0;
  LineEq(WalkPoint p, WalkPoint q) {
    const double m = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(q.x), std::fabs(q.y)});
    if (m > 0x1p500) shift = std::ilogb(m) - 500;
    p = {std::ldexp(p.x, -shift), std::ldexp(p.y, -shift)};
    q = {std::ldexp(q.x, -shift), std::ldexp(q.y, -shift)};
    dx = q.x - p.x;
    dy = q.y - p.y;
    c = Det(p.x, p.y, q.x, q.y);
  }
  // The y of the line at x (dx not 0), and its x at y (dy not 0).
  double YAt(double x) const { return dy * x / dx - std::ldexp(c / dx, shift); }
  double XAt(double y) const { return dx * y / dy + std::ldexp(c / dy, shift); }
};

bool Finite(WalkPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The part of a-b inside the box for finite ends of which one lies far
// beyond it.  Where a + t (b - a) runs inside cannot be told from t here (t
// would need far more than a double's digits), so the crossings of the
// segment's line with the box's edges are placed from its equation, and
// ordered, with the ends, along the axis the segment runs most along.
bool CutFar(WalkPoint& a, WalkPoint& b, const WalkBounds& box) {
  const LineEq l(a, b);
  const bool alongX = std::fabs(b.x - a.x) >= std::fabs(b.y - a.y);
  if (!(alongX ? b.x != a.x : b.y != a.y)) return false;  // a point, and outside
  const double sign = (alongX ? b.x > a.x : b.y > a.y) ? 1.0 : -1.0;
  auto key = [&](WalkPoint p) { return sign * (alongX ? p.x : p.y); };
  WalkPoint lo{}, hi{};
  bool any = false;
  auto add = [&](WalkPoint p) {
    if (!any || key(p) < key(lo)) lo = p;
    if (!any || key(p) > key(hi)) hi = p;
    any = true;
  };
  if (l.dx != 0)
    for (double x : {box.minX, box.maxX}) {
      const double y = l.YAt(x);
      if (y >= box.minY && y <= box.maxY) add({x, y});
    }
  if (l.dy != 0)
    for (double y : {box.minY, box.maxY}) {
      const double x = l.XAt(y);
      if (x >= box.minX && x <= box.maxX) add({x, y});
    }
  if (!any || key(b) < key(lo) || key(a) > key(hi)) return false;
  if (key(a) < key(lo)) a = lo;
  if (key(b) > key(hi)) b = hi;
  return true;
}

}  // namespace

bool CutSegment(WalkPoint& a, WalkPoint& b, const WalkBounds& box) {
  if (!Near(a) || !Near(b)) return Finite(a) && Finite(b) && CutFar(a, b, box);
  // The range [t0, t1] of a + t (b - a) inside the box.
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  if (!ClipWalkRange(a, {dx, dy}, box, t0, t1)) return false;
  const WalkPoint from{a.x + t0 * dx, a.y + t0 * dy};
  b = {a.x + t1 * dx, a.y + t1 * dy};
  a = from;
  return Finite(a) && Finite(b);
}

void DrawPixelPolyline(DeviceContext& dc, std::span<const WalkPoint> pts,
                       std::vector<TPoint>& pixels, std::vector<WalkPoint>& run) {
  DrawCutPolyline(dc, pts, kPixelBox, BoxPixel, pixels, run);
}

void DrawCutSegment(DeviceContext& dc, WalkPoint a, WalkPoint b) {
  if (!CutSegment(a, b, kPixelBox)) return;
  const TPoint seg[2] = {BoxPixel(a), BoxPixel(b)};
  dc.Polyline(seg, 2);
}

void DrawPixelEllipse(DeviceContext& dc, WalkPoint lo, WalkPoint hi) {
  if (!(InBox(lo, kPixelBox) & InBox(hi, kPixelBox))) return;
  const TPoint a = BoxPixel(lo), b = BoxPixel(hi);
  dc.Ellipse(a.x, a.y, b.x, b.y);
}

namespace {

// One side of the box as a half-plane: inside, the crossing of a segment
// with its edge, and the foot of a point on that edge.
struct Side {
  int edge;  // 0 left, 1 right, 2 top, 3 bottom
  const WalkBounds& box;
  bool Inside(WalkPoint p) const {
    switch (edge) {
      case 0: return p.x >= box.minX;
      case 1: return p.x <= box.maxX;
      case 2: return p.y >= box.minY;
      default: return p.y <= box.maxY;
    }
  }
  // The crossing of the segment p-q, whose ends lie on either side.
  WalkPoint Crossing(WalkPoint p, WalkPoint q) const {
    const LineEq l(p, q);
    const bool acrossX = edge < 2;
    const double at = edge == 0 ? box.minX : edge == 1 ? box.maxX : edge == 2 ? box.minY : box.maxY;
    double v = acrossX ? l.YAt(at) : l.XAt(at);
    if (!std::isfinite(v)) {
      // Beyond any double (a near-vertical line's, far from the box): from
      // the segment's ends, between which it lies.
      const double t = acrossX ? (at - p.x) / (q.x - p.x) : (at - p.y) / (q.y - p.y);
      v = acrossX ? p.y + t * q.y - t * p.y : p.x + t * q.x - t * p.x;
    }
    // The sides across x come first: a crossing of a side across y keeps
    // x between them.
    if (acrossX) return {at, v};
    return {std::clamp(v, box.minX, box.maxX), at};
  }
  WalkPoint Foot(WalkPoint p) const {
    switch (edge) {
      case 0: return {box.minX, p.y};
      case 1: return {box.maxX, p.y};
      case 2: return {p.x, box.minY};
      default: return {p.x, box.maxY};
    }
  }
};

// Sutherland-Hodgman on one side for an open chain of finite points: the
// stretches outside become the edge between their crossings, an end outside
// its foot.
void CutChainSide(std::span<const WalkPoint> in, const Side& s, std::vector<WalkPoint>& out) {
  out.clear();
  const size_t n = in.size();
  for (size_t i = 0; i < n; ++i) {
    const WalkPoint p = in[i];
    const bool inside = s.Inside(p);
    if (i == 0) {
      out.push_back(inside ? p : s.Foot(p));
    } else {
      const WalkPoint o = in[i - 1];
      const bool was = s.Inside(o);
      if (was != inside) out.push_back(s.Crossing(o, p));
      if (inside) out.push_back(p);
    }
    if (i + 1 == n && !inside && n > 1) out.push_back(s.Foot(p));
  }
}

}  // namespace

void CutChain(std::span<const WalkPoint> pts, const WalkBounds& box, std::vector<WalkPoint>& out,
              std::vector<WalkPoint>& work) {
  out.clear();
  thread_local std::vector<WalkPoint> part;
  const WalkPoint gap{std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::quiet_NaN()};
  size_t begin = 0;
  while (begin < pts.size()) {
    size_t end = begin;
    while (end < pts.size() && Finite(pts[end])) ++end;
    if (end > begin) {
      part.assign(pts.begin() + begin, pts.begin() + end);
      for (int e = 0; e < 4; ++e) {
        CutChainSide(part, Side{e, box}, work);
        part.swap(work);
      }
      if (!out.empty()) out.push_back(gap);
      out.insert(out.end(), part.begin(), part.end());
    }
    begin = end + 1;
  }
}

}  // namespace qv
