#include "symbols/walker.h"

#include <algorithm>
#include <cstring>

#include "core/geometry.h"
#include "symbols/pixel_cut.h"

namespace qv {

namespace {

// The same double, bit for bit (so -0 and 0 differ, and a NaN matches itself).
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

namespace walk_detail {

bool ClipToView(WalkPoint& a, WalkPoint& b, const ViewClip& v) {
  // Cut to the pixel box first: the view's clip places its ends from the
  // segment's slope and an end, which a far end's coordinates would swamp.
  if (!(InBox(a, kPixelBox) && InBox(b, kPixelBox)) && !CutSegment(a, b, kPixelBox)) return false;
  return ClipSegmentToView(a.x, a.y, b.x, b.y, v.width, v.height) == 0;
}

void CosSin(double r, double& c, double& s) {
  // The tick series turn by a few fixed angles, asked for on every line:
  // the last answers are kept.
  struct Entry {
    double r, c, s;
  };
  constexpr int kEntries = 8;
  thread_local Entry kept[kEntries];
  thread_local int used = 0, next = 0;
  for (int i = 0; i < used; ++i)
    if (SameBits(kept[i].r, r)) {
      c = kept[i].c;
      s = kept[i].s;
      return;
    }
  c = std::cos(r);
  s = std::sin(r);
  kept[next] = {r, c, s};
  next = (next + 1) % kEntries;
  used = std::max(used, next == 0 ? kEntries : next);
}

}  // namespace walk_detail

WalkBounds ViewWalkBounds(int width, int height) {
  constexpr double kMargin = 64.0;
  return {-kMargin, -kMargin, width + kMargin, height + kMargin};
}

bool ClipWalkRange(WalkPoint o, WalkPoint d, const WalkBounds& box, double& t0, double& t1) {
  // Liang-Barsky on each axis.
  auto axis = [&](double p, double dp, double lo, double hi) {
    if (dp == 0.0) return p >= lo && p <= hi;
    double a = (lo - p) / dp, b = (hi - p) / dp;
    if (a > b) std::swap(a, b);
    if (a > t0) t0 = a;
    if (b < t1) t1 = b;
    return t0 <= t1;
  };
  return axis(o.x, d.x, box.minX, box.maxX) && axis(o.y, d.y, box.minY, box.maxY);
}

namespace {

// The offset of a walk with no two neighbours equal.
void OffsetDistinct(std::span<const WalkPoint> p, double d, double turn,
                    std::vector<WalkPoint>& out) {
  const size_t m = p.size();
  // The unit normal of a segment on the offset's side: to the right as seen
  // for d > 0 (on the screen, y down, the direction turned by +90 degrees; on
  // the ground by -90), to the left for d < 0.
  const double side = (d > 0 ? 1.0 : -1.0) * turn;
  auto normal = [&](WalkPoint from, WalkPoint to) {
    double dx = to.x - from.x, dy = to.y - from.y;
    const double L = std::sqrt(dx * dx + dy * dy);
    if (L > 0) {
      dx /= L;
      dy /= L;
    } else {
      dx = 0, dy = -1;  // points so close their distance underflows
    }
    return WalkPoint{-dy * side, dx * side};
  };
  const double a = std::fabs(d);
  out.resize(m);
  // The ends, square to their segments.
  WalkPoint n1 = normal(p[0], p[1]);
  out[0] = {p[0].x + a * n1.x, p[0].y + a * n1.y};
  // The inner points where the two offset segments meet, on the bisector of
  // the corner (a corner that turns straight back keeps its point).
  constexpr double kMaxMitre2 = kMaxMitre * kMaxMitre;
  for (size_t i = 1; i + 1 < m; ++i) {
    const WalkPoint n2 = normal(p[i], p[i + 1]);
    const double c = 1.0 + n1.x * n2.x + n1.y * n2.y;
    if (c > 1e-12) {
      // The corner point lies a x sqrt(2 / c) from its walk point.
      double k = a / c;
      if (2.0 / c > kMaxMitre2) k = a * kMaxMitre / std::sqrt(2.0 * c);
      out[i] = {p[i].x + k * (n1.x + n2.x), p[i].y + k * (n1.y + n2.y)};
    } else
      out[i] = p[i];
    n1 = n2;
  }
  out[m - 1] = {p[m - 1].x + a * n1.x, p[m - 1].y + a * n1.y};
}

bool SamePoint(WalkPoint a, WalkPoint b) { return a.x == b.x && a.y == b.y; }

}  // namespace

bool OffsetWalk(std::span<const WalkPoint> p, double d, double turn, std::vector<WalkPoint>& out) {
  const size_t m = p.size();
  if (d == 0.0 || m < 2) return false;
  size_t distinct = 1;
  for (size_t i = 1; i < m; ++i) distinct += !SamePoint(p[i], p[i - 1]);
  if (distinct == m) {
    OffsetDistinct(p, d, turn, out);
    return true;
  }
  if (distinct < 2) {
    out.clear();
    return false;
  }
  // Repeated points (a point measured twice, a closing vertex typed again):
  // the walk without its repeats is offset, and every repeat takes its
  // twin's point.
  thread_local std::vector<WalkPoint> runs, moved;
  runs.clear();
  runs.push_back(p[0]);
  for (size_t i = 1; i < m; ++i)
    if (!SamePoint(p[i], p[i - 1])) runs.push_back(p[i]);
  OffsetDistinct(runs, d, turn, moved);
  out.resize(m);
  size_t k = 0;
  out[0] = moved[0];
  for (size_t i = 1; i < m; ++i) {
    if (!SamePoint(p[i], p[i - 1])) ++k;
    out[i] = moved[k];
  }
  return true;
}

namespace {

// The arrays of the spline's work, indexed 1 .. n: h, lambda, mu, kappa,
// and per coordinate rhs, g, t.
template <class D>
struct SplineArrays {
  D *h, *lam, *mu, *kap, *rx, *ry, *gx, *gy, *tx, *ty;
  SplineArrays(D* w, size_t N)
      : h(w), lam(h + N), mu(lam + N), kap(mu + N), rx(kap + N), ry(rx + N), gx(ry + N),
        gy(gx + N), tx(gy + N), ty(tx + N) {}
};

size_t SplineStride(size_t n) { return n + 2; }

}  // namespace

void SmoothCurveTangents(std::span<const WalkPoint> v, std::vector<double>& work,
                         const SplinePivots& pivots) {
  const int n = static_cast<int>(v.size());
  if (n < 2) return;
  const int m = n - 1;
  const size_t N = SplineStride(v.size());
  work.assign(10 * N, 0.0);
  const SplineArrays<double> a(work.data(), N);
  double *h = a.h, *lam = a.lam, *mu = a.mu, *kap = a.kap, *rx = a.rx, *ry = a.ry, *gx = a.gx,
         *gy = a.gy, *tx = a.tx, *ty = a.ty;
  auto X = [&](int i) { return v[i - 1].x; };
  auto Y = [&](int i) { return v[i - 1].y; };
  for (int i = 1; i <= m; ++i) {
    const double dx = X(i + 1) - X(i), dy = Y(i + 1) - Y(i);
    double c = std::sqrt(dx * dx + dy * dy);
    if (!(std::fabs(c) > 0.005)) c = 0.005;
    h[i] = c;
  }
  for (int i = 2; i <= m; ++i) {
    lam[i] = h[i] / (h[i - 1] + h[i]);
    mu[i] = 1 - lam[i];
    rx[i] = 3 * (lam[i] * (X(i) - X(i - 1)) / h[i - 1] + mu[i] * (X(i + 1) - X(i)) / h[i]);
    ry[i] = 3 * (lam[i] * (Y(i) - Y(i - 1)) / h[i - 1] + mu[i] * (Y(i + 1) - Y(i)) / h[i]);
  }
  kap[1] = 0.5;
  gx[1] = 1.5 * (X(2) - X(1)) / h[1];
  gy[1] = 1.5 * (Y(2) - Y(1)) / h[1];
  for (int i = 2; i <= m; ++i) {
    double piv = 2 - lam[i] * kap[i - 1];
    if (std::fabs(piv) <= 0.0001) piv = pivots.inner;
    kap[i] = mu[i] / piv;
    gx[i] = (rx[i] - lam[i] * gx[i - 1]) / piv;
    gy[i] = (ry[i] - lam[i] * gy[i - 1]) / piv;
  }
  double piv = 2 - kap[m];
  if (std::fabs(piv) <= 0.001) piv = pivots.end;
  tx[n] = (3 * (X(n) - X(m)) / h[m] - gx[m]) / piv;
  ty[n] = (3 * (Y(n) - Y(m)) / h[m] - gy[m]) / piv;
  for (int i = m; i >= 1; --i) {
    tx[i] = gx[i] - kap[i] * tx[i + 1];
    ty[i] = gy[i] - kap[i] * ty[i + 1];
  }
}

void SmoothCurveFromTangents(std::span<const WalkPoint> v, const std::vector<double>& work,
                             std::vector<WalkPoint>& out) {
  const int n = static_cast<int>(v.size());
  out.clear();
  if (n < 2) {
    out.assign(v.begin(), v.end());
    return;
  }
  const int m = n - 1;
  const SplineArrays<const double> a(work.data(), SplineStride(v.size()));
  const double *h = a.h, *tx = a.tx, *ty = a.ty;
  auto X = [&](int i) { return v[i - 1].x; };
  auto Y = [&](int i) { return v[i - 1].y; };
  out.reserve(static_cast<size_t>(SmoothCurvePointCount(n)));
  for (int i = 1; i <= m; ++i) {
    out.push_back(v[i - 1]);
    for (int k = 1; k < kCurvePointsPerGap; ++k) {
      const double t = static_cast<double>(k) / kCurvePointsPerGap;
      const double t2 = t * t, t3 = t2 * t;
      const double h0 = 1 - 3 * t2 + 2 * t3, h1 = 3 * t2 - 2 * t3, h2 = t - 2 * t2 + t3,
                   h3 = t3 - t2;
      out.push_back({X(i) * h0 + X(i + 1) * h1 + (tx[i] * h2 + tx[i + 1] * h3) * h[i],
                     Y(i) * h0 + Y(i + 1) * h1 + (ty[i] * h2 + ty[i + 1] * h3) * h[i]});
    }
  }
  out.push_back(v[n - 1]);
}

WalkBounds SmoothCurveBounds(std::span<const WalkPoint> v, const std::vector<double>& work) {
  const int n = static_cast<int>(v.size());
  WalkBounds box{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  if (n < 2) {
    for (const WalkPoint& p : v) box = {p.x, p.y, p.x, p.y};
    return box;
  }
  const SplineArrays<const double> a(work.data(), SplineStride(v.size()));
  // A point of gap i is the blend of its two vertices (weights h0 + h1 = 1,
  // both in [0, 1]) plus (t_i h2 + t_i+1 h3) h_i, and |h2|, |h3| <= 4/27.
  for (int i = 1; i < n; ++i) {
    const WalkPoint p = v[i - 1], q = v[i];
    const double bx = (std::fabs(a.tx[i]) + std::fabs(a.tx[i + 1])) * a.h[i] * (4.0 / 27.0);
    const double by = (std::fabs(a.ty[i]) + std::fabs(a.ty[i + 1])) * a.h[i] * (4.0 / 27.0);
    const double x0 = std::min(p.x, q.x) - bx, x1 = std::max(p.x, q.x) + bx;
    const double y0 = std::min(p.y, q.y) - by, y1 = std::max(p.y, q.y) + by;
    if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1)))
      return {-HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL};
    box = {std::min(box.minX, x0), std::min(box.minY, y0), std::max(box.maxX, x1),
           std::max(box.maxY, y1)};
  }
  return box;
}

void SmoothCurvePoints(std::span<const WalkPoint> v, std::vector<WalkPoint>& out,
                       std::vector<double>& work, const SplinePivots& pivots) {
  SmoothCurveTangents(v, work, pivots);
  SmoothCurveFromTangents(v, work, out);
}

bool CircleThrough(WalkPoint p1, WalkPoint p2, WalkPoint p3, Circle3& c) {
  // Relative to the first point, so ground coordinates of millions of metres
  // keep their precision; the same centre as the absolute formula.
  const double x1 = 0, y1 = 0, x2 = p2.x - p1.x, y2 = p2.y - p1.y, x3 = p3.x - p1.x,
               y3 = p3.y - p1.y;
  const double dx1 = x1 - x2, dy1 = y1 - y2, dx2 = x2 - x3, dy2 = y2 - y3;
  const double det = dx1 * dy2 - dy1 * dx2;
  if (det == 0.0 || !std::isfinite(det)) return false;
  const double f = (x1 * x1 + y1 * y1 - x2 * x2 - y2 * y2) / 2;
  const double g = (x2 * x2 + y2 * y2 - x3 * x3 - y3 * y3) / 2;
  const double cx = (f * dy2 - g * dy1) / det, cy = (g * dx1 - f * dx2) / det;
  if (!std::isfinite(cx) || !std::isfinite(cy)) return false;
  c.cx = p1.x + cx;
  c.cy = p1.y + cy;
  c.r = std::hypot(x2 - cx, y2 - cy);
  return std::isfinite(c.r);
}

void ArcPoints(const Circle3& c, double from, double to, int count, std::vector<WalkPoint>& out) {
  out.resize(count > 0 ? static_cast<size_t>(count) : 0);
  for (int j = 0; j < count; ++j) {
    const double phi = count > 1 ? from + j * (to - from) / (count - 1) : from;
    out[j] = {c.cx + c.r * std::cos(phi), c.cy + c.r * std::sin(phi)};
  }
}

void CirclePoints(const Circle3& c, double step, int count, bool reversed,
                  std::vector<WalkPoint>& out) {
  out.resize(count > 0 ? static_cast<size_t>(count) : 0);
  // Every circle takes the same angles: their cosines and sines are kept
  // for the last step and count.
  thread_local std::vector<WalkPoint> unit;
  thread_local double unitStep = 0;
  thread_local bool unitSet = false;
  if (!unitSet || !SameBits(unitStep, step) || unit.size() != out.size()) {
    unit.resize(out.size());
    for (int i = 0; i < count; ++i) {
      const double phi = i * step;
      unit[i] = {std::cos(phi), std::sin(phi)};
    }
    unitStep = step;
    unitSet = true;
  }
  for (int i = 0; i < count; ++i)
    out[reversed ? count - 1 - i : i] = {c.cx + c.r * unit[i].x, c.cy + c.r * unit[i].y};
}

void ScreenArcSweep(const Circle3& c, WalkPoint p1, WalkPoint p2, WalkPoint p3, double& from,
                    double& to) {
  auto angle = [&](WalkPoint p) { return Azimuth(p.x - c.cx, p.y - c.cy) * 3.1416 / 180; };
  double t1 = angle(p1), t2 = angle(p2), t3 = angle(p3);
  if ((t2 > t1 && t2 > t3) || (t2 < t1 && t2 < t3)) {
    if (t1 > t3)
      t1 -= 6.2832;
    else if (t3 > t1)
      t3 -= 6.2832;
  }
  from = t1;
  to = t3;
}

GroundArc GroundArcSweep(const Circle3& c, WalkPoint p1, WalkPoint p2, WalkPoint p3) {
  constexpr double kPi = 3.14159265359;
  auto angle = [&](WalkPoint p) { return Azimuth(p.x - c.cx, p.y - c.cy) * 2 * kPi / 360; };
  double t1 = angle(p1), t2 = angle(p2), t3 = angle(p3);
  auto ccw = [&](double from, double to) {  // counterclockwise turn from one angle to another
    double d = std::fmod(to - from, 2 * kPi);
    return d < 0 ? d + 2 * kPi : d;
  };
  GroundArc a;
  if (ccw(t1, t2) > ccw(t1, t3)) {
    std::swap(t1, t3);
    a.swapped = true;
  }
  a.start = t1;
  a.end = t3;
  a.sweepEnd = t3 < t1 ? t3 + 2 * kPi : t3;
  return a;
}

}  // namespace qv
