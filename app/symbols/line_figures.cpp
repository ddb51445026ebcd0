/*
 * Turns a line's first vertices into the polylines of each figure, appending them to a
 * FigurePaths; every figure picks its sizes by OnScreen(f), pixels on the screen and multiples of
 * f.s in DXF. The hatched and ruled figures make their strokes with OffsetStrokes, which offsets
 * one segment by whole multiples of a step and first narrows the multiples to those whose stroke
 * can meet f.view. DoubleBorderedHatchedBand draws its borders and then hands the inner band to
 * HatchedBand. Parallel copies come from SignedDistanceToLine followed by Offset, so a copy passes
 * through the given point.
 */
#include "symbols/line_figures.h"

#include <algorithm>
#include <cmath>

#include "core/geometry.h"
#include "symbols/figure_geometry.h"

namespace qv {

using figure::Offset;
using figure::OnScreen;
using figure::Sign;

namespace {

WalkPoint Mid(WalkPoint a, WalkPoint b) { return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5}; }

// The segment a-b moved onto the parallel through p.
void OntoParallelThrough(WalkPoint a, WalkPoint b, WalkPoint p, WalkPoint& oa, WalkPoint& ob) {
  // The signed distance of p from the line a-b is used as the offset, so the moved segment lies on
  // the line through p.
  Offset(SignedDistanceToLine(a.x, a.y, b.x, b.y, p.x, p.y), a, b, oa, ob);
}

// The range of j (real) for which the segment (a, b) moved by j x t meets
// the box [lo, hi] along one axis, the segment spanning [smin, smax] and
// moving by r per unit of j along it.  Narrows [jlo, jhi].
void NarrowOnAxis(double smin, double smax, double r, double lo, double hi, double& jlo,
                  double& jhi, bool& never) {
  // With no move along this axis the stroke's extent here never changes: it either always overlaps
  // [lo, hi], leaving the range alone, or never does.
  if (r == 0) {
    if (smin > hi || smax < lo) never = true;
    return;
  }
  // Example: a segment over [10, 20] moving by r = 4 meets [0, 100] for j in [-5, 22.5]; with r =
  // -4 the two bounds come out reversed and are swapped to [-22.5, 5].
  double j1 = (lo - smax) / r, j2 = (hi - smin) / r;
  if (r < 0) std::swap(j1, j2);
  jlo = std::max(jlo, j1);
  jhi = std::min(jhi, j2);
}

// A flare: the end of the segment of length len leaving r at the turn a
// (degrees, clockwise as seen) from the direction theta (degrees).
WalkPoint Flare(const FigureFrame& f, WalkPoint r, double theta, double a, double len) {
  // The turn is added on the screen and subtracted in DXF; degrees become radians with pi as
  // 3.14159, like the Azimuth directions.
  double phi = (OnScreen(f) ? theta + a : theta - a) * 3.14159 / 180;
  return {r.x + len * std::cos(phi), r.y + len * std::sin(phi)};
}

}  // namespace

int64_t StrokeCount(double v) {
  // The negated test also sends NaN to 0, and any value below 1 gives no stroke: 0.9 gives 0, 7.9
  // gives 7.
  if (!(v >= 1)) return 0;
  // Saturating before the cast keeps an enormous or infinite value within int64_t.
  if (v >= 1e18) return int64_t(1e18);
  return static_cast<int64_t>(v);
}

void OffsetStrokes(const FigureFrame& f, WalkPoint a, WalkPoint b, double step, int64_t first,
                   int64_t last, FigurePaths& out) {
  // A reversed range or any non-finite input appends nothing.
  if (last < first || !std::isfinite(step) || !std::isfinite(a.x) || !std::isfinite(a.y) ||
      !std::isfinite(b.x) || !std::isfinite(b.y))
    return;
  double jlo = static_cast<double>(first), jhi = static_cast<double>(last);
  if (f.view) {
    bool never = false;
    // The move per stroke, exactly as OffsetSegment makes it for j = 1.
    WalkPoint t, t2;
    // The displacement of stroke j = 1, found by offsetting the same direction placed at the
    // origin, is the move per unit of j along both axes.
    Offset(step, {0, 0}, {b.x - a.x, b.y - a.y}, t, t2);
    const FigureBox& v = *f.view;
    NarrowOnAxis(std::min(a.x, b.x), std::max(a.x, b.x), t.x, v.minX, v.maxX, jlo, jhi, never);
    NarrowOnAxis(std::min(a.y, b.y), std::max(a.y, b.y), t.y, v.minY, v.maxY, jlo, jhi, never);
    double dx = b.x - a.x, dy = b.y - a.y;
    if (dx != 0 || dy != 0) {
      // Across the strokes: the box's corners against the stroke's line.
      double nx = -dy, ny = dx, s0 = a.x * nx + a.y * ny;
      double c[4] = {v.minX * nx + v.minY * ny, v.maxX * nx + v.minY * ny,
                     v.minX * nx + v.maxY * ny, v.maxX * nx + v.maxY * ny};
      NarrowOnAxis(s0, s0, t.x * nx + t.y * ny, *std::min_element(c, c + 4),
                   *std::max_element(c, c + 4), jlo, jhi, never);
    }
    // One stroke more on each side against rounding.
    jlo = std::floor(jlo) - 1;
    jhi = std::ceil(jhi) + 1;
    // Empty once rounded, or out of the box on some axis: nothing is appended.
    if (never || !(jlo <= jhi)) return;
    // The widened range is clamped back to the requested first..last, so the casts below stay
    // within int64_t.
    jlo = std::max(jlo, static_cast<double>(first));
    jhi = std::min(jhi, static_cast<double>(last));
  }
  if (!(jlo <= jhi)) return;
  int64_t lo = static_cast<int64_t>(jlo), hi = static_cast<int64_t>(jhi);
  // However wide the range is, at most kMaxFigureStrokes strokes are appended, counted from lo.
  hi = std::min(hi, lo + kMaxFigureStrokes - 1);
  for (int64_t j = lo; j <= hi; ++j) {
    WalkPoint p, q;
    Offset(static_cast<double>(j) * step, a, b, p, q);
    out.Add({p, q});
  }
}

void HatchedBand(const FigureFrame& f, const WalkPoint v[3], FigurePaths& out) {
  WalkPoint p2 = v[1], p3 = v[2], q2, q3;
  OntoParallelThrough(p2, p3, v[0], q2, q3);
  out.Add({p2, p3, q3, q2});
  double len = Distance(p2.x, p2.y, p3.x, p3.y);
  // One stroke per 4 px on the screen or per s in DXF: a 18 px band gives StrokeCount(4.5) = 4
  // strokes, at 4, 8, 12 and 16 px from the end at v3.
  int64_t k = OnScreen(f) ? StrokeCount(len * 0.25) : StrokeCount(len / f.s);
  double step = OnScreen(f) ? 4 : f.s;
  // The sign makes the strokes step from the end p3-q3 towards the side where q2 lies, that is
  // towards the end at v2.
  if (SignedDistanceToLine(p3.x, p3.y, q3.x, q3.y, q2.x, q2.y) < 0) step = -step;
  OffsetStrokes(f, p3, q3, step, 1, k, out);
}

void DoubleBorderedHatchedBand(const FigureFrame& f, const WalkPoint v[3], FigurePaths& out) {
  WalkPoint p1 = v[0], p2 = v[1], p3 = v[2];
  double len = Distance(p1.x, p1.y, p2.x, p2.y);
  // side is +1 or -1 and sets which side of v2-v3 the borders go to; the two sides take it from
  // different points.
  double side = OnScreen(f) ? Sign(SignedDistanceToLine(p2.x, p2.y, p3.x, p3.y, p1.x, p1.y))
                            : Sign(SignedDistanceToLine(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y));
  double border = OnScreen(f) ? 2 : 2 * f.s;
  WalkPoint a2, a3, b2, b3, c2, c3;
  Offset(border * side, p2, p3, a2, a3);
  out.Add({p2, p3});
  out.Add({a2, a3});
  out.Add({a2, p2});
  // With border 2 and len 20 the lines lie at 0, 2, 18 and 20 from v2-v3; the hatched band reaches
  // from 0 to 18.
  Offset((len - border) * side, p2, p3, b2, b3);
  out.Add({b2, b3});
  Offset((len - border) * side, a2, a3, c2, c3);
  out.Add({c2, c3});
  out.Add({c2, b2});
  const WalkPoint band[3] = {b2, p2, p3};
  HatchedBand(f, band, out);
}

void RuledRectangle(const FigureFrame& f, const WalkPoint v[3], FigurePaths& out) {
  WalkPoint p1 = v[0], p2 = v[1], q1, q2;
  double d = SignedDistanceToLine(p1.x, p1.y, p2.x, p2.y, v[2].x, v[2].y);
  Offset(d, p1, p2, q1, q2);
  out.Add({p1, p2, q2, q1, p1});
  double d2 = SignedDistanceToLine(p2.x, p2.y, q2.x, q2.y, q1.x, q1.y);
  if (OnScreen(f)) {
    // Strokes parallel to v1-v2 every 5 px and parallel to the end at v2 every 10 px, each count
    // from the distance it covers.
    OffsetStrokes(f, p1, p2, Sign(d) * 5, 1, StrokeCount(std::fabs(d) * 0.2), out);
    OffsetStrokes(f, p2, q2, Sign(d2) * 10, 1, StrokeCount(std::fabs(d2) * 0.1), out);
  } else {
    OffsetStrokes(f, p1, p2, Sign(d) * f.s, 1, StrokeCount(std::fabs(d) / f.s), out);
    OffsetStrokes(f, p2, q2, Sign(d2) * (2 * f.s), 1, StrokeCount(std::fabs(d2) / f.s * 0.5),
                  out);
  }
}

void ParallelPair(const FigureFrame&, const WalkPoint v[3], FigurePaths& out) {
  WalkPoint q1, q2;
  OntoParallelThrough(v[0], v[1], v[2], q1, q2);
  out.Add({v[0], v[1]});
  out.Add({q2, q1});
}

void BandWithChevron(const FigureFrame&, const WalkPoint v[3], FigurePaths& out) {
  WalkPoint p2 = v[1], p3 = v[2], q2, q3;
  OntoParallelThrough(p2, p3, v[0], q2, q3);
  WalkPoint m = Mid(p3, q3);
  out.Add({p2, p3, q3, q2, p2});
  out.Add({p2, m, q2});
  out.Add({Mid(m, p2), Mid(m, q2)});
}

void FlaredDoubleLine(const FigureFrame& f, const WalkPoint v[3], bool crossLine, FigurePaths& out) {
  WalkPoint v1 = v[0], v2 = v[1], q1, q2;
  OntoParallelThrough(v1, v2, v[2], q1, q2);
  double theta = Azimuth(v2.x - v1.x, v2.y - v1.y);
  double len = OnScreen(f) ? 6 : f.s;
  // The flares at v1 and v2 turn 135 and 45 degrees; those on the parallel turn the other way.
  WalkPoint f1 = Flare(f, v1, theta, 135, len), f2 = Flare(f, v2, theta, 45, len);
  WalkPoint g1 = Flare(f, q1, theta, -135, len), g2 = Flare(f, q2, theta, -45, len);
  if (OnScreen(f)) {
    out.Add({v1, v2});
    out.Add({q1, q2});
    out.Add({v1, f1});
    out.Add({v2, f2});
    out.Add({q1, g1});
    out.Add({q2, g2});
  } else {
    // In DXF each line and its two flares form one polyline; the screen draws them as separate
    // segments.
    out.Add({f1, v1, v2, f2});
    out.Add({g1, q1, q2, g2});
  }
  if (crossLine) out.Add({Mid(v1, v2), Mid(q1, q2)});
}

void FlaredSegment(const FigureFrame& f, const WalkPoint v[2], FigurePaths& out) {
  WalkPoint v1 = v[0], v2 = v[1];
  double theta = Azimuth(v2.x - v1.x, v2.y - v1.y);
  double len = OnScreen(f) ? 6 : f.s;
  // Both flares at each end, turned to either side of the segment's direction.
  WalkPoint a = Flare(f, v1, theta, 135, len), b = Flare(f, v1, theta, -135, len);
  WalkPoint c = Flare(f, v2, theta, 45, len), d = Flare(f, v2, theta, -45, len);
  if (OnScreen(f)) {
    out.Add({v1, v2});
    out.Add({v1, a});
    out.Add({v1, b});
    out.Add({v2, c});
    out.Add({v2, d});
  } else {
    out.Add({a, v1, v2, c});
    out.Add({v1, b});
    out.Add({v2, d});
  }
}

}  // namespace qv
