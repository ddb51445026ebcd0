// The one walker and the one spline that the line and area symbols share.
//
// A walk is a run of points (WalkPoint) in the units of one frame: screen
// pixels (x to the right, y downwards) or ground units (x = east, y = north,
// metres or drawing units).  The decorations of a symbol are laid along the
// walk: dash patterns, series of ticks or circles, the line offset to one
// side.  The curves that a walk may follow are made here too: the smooth
// curve through the vertices (an interpolating cubic with chord-length
// parameter, 11 points per vertex gap) and the arc or circle through three
// points.
//
// Nothing here draws or writes: each walker hands its pieces to a callback,
// and the back ends (line_primitives.h: the device context and the DXF
// writer) turn them into Polyline, Ellipse, LWPOLYLINE or CIRCLE.  What
// differs between the screen and DXF, and between lines and areas, is a
// parameter of the walk, never a copy of it:
//   - `turn`: +1 on the screen, -1 on the ground.  Decoration angles turn
//     clockwise as seen on a north-up map, 90 degrees being the right-hand
//     side of the direction of travel (first point towards the last); on the
//     screen (y down) that is adding the angle, on the ground subtracting it.
//   - the last-stroke rule of the screen's dash-like tick series
//     (TickWalkOptions::lastStrokeToVertex);
//   - the work bound: a WalkBounds box (the view plus a margin) inside which
//     the screen's ticks and dashes are generated, with the phase computed as
//     from the walk's start, so the picture is unchanged and a deep zoom
//     stays fast; or the areas' per-segment clip to the view (ViewClip);
//   - the spline's pivot floors (SplinePivots), the arc's sweep rule (screen
//     arc, DXF arc, full circle) and the number of arc points.
//
// All functions are pure: every buffer is the caller's (growable vectors,
// reused from call to call for their capacity only), so a walk never sees
// another feature's points.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace qv {

struct WalkPoint {
  double x = 0.0, y = 0.0;
};

// The value of pi of the decoration angles (`DegreesToRadians`, `Azimuth`).
constexpr double kWalkPi = 3.1415926545;

// Screen pixels (y grows downwards) and ground units (y grows upwards).
constexpr double kScreenTurn = 1.0;
constexpr double kGroundTurn = -1.0;

// ---- Work bounds ----------------------------------------------------------

// A box in the walk's units.  Ticks and dashes whose pieces cannot reach it
// are not generated (their phase still advances as if they were).
struct WalkBounds {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  // The box grown by m on every side.
  WalkBounds Grown(double m) const { return {minX - m, minY - m, maxX + m, maxY + m}; }
};

// How far along a segment, in the walk's units, a tick or dash is still
// placed to a small part of a pixel: 2^48, where the spacing of doubles is
// 1/16.  No survey reaches it (at the closest zoom of a million pixels per
// metre it is 281 000 km).  A segment whose pieces would lie farther along
// it (a damaged coordinate far away) is drawn plain, as one piece from its
// start to its end, and the phase of a tick series runs on from it within
// one spacing, so the walk's work stays that of its visible part.
constexpr double kFarAlongWalk = 281474976710656.0;

// Indices of ticks and dashes below this are whole doubles: they are
// counted as integers.  A series with more on one segment (a spacing too
// small for its length) draws the segment plain.
constexpr double kWholeIndices = 9007199254740992.0;  // 2^53

// The view of width x height pixels, grown by a margin of 64 pixels: what
// the screen back ends use as their work bound.
WalkBounds ViewWalkBounds(int width, int height);

// Clips the points o + t * d, t in [t0, t1], to the box: narrows t0 and t1
// and returns false when no point of the range lies in the box.
bool ClipWalkRange(WalkPoint o, WalkPoint d, const WalkBounds& box, double& t0, double& t1);

// The areas' screen tick rule: each segment is first clipped to the view of
// width x height pixels (ClipSegmentToView, after the cut to the pixel box
// of symbols/pixel_cut.h); a segment that is not visible is skipped and
// keeps the phase, a visible one is walked from its clipped start.
struct ViewClip {
  int width = 0, height = 0;
};

// ---- Tick series ----------------------------------------------------------

// One series of ticks along a walk (sizes in the walk's units, angles in
// degrees):
//   offsetAngle (alpha), strokeAngle (beta): turned from the segment's
//     direction, clockwise as seen (90 = right-hand side);
//   start: distance from the walk's start to the first stroke;
//   side: distance from the walk point A to the stroke's start B, along
//     alpha;
//   length: stroke length from B along beta; negative: a circle of radius
//     |length| centred on B instead of a stroke;
//   spacing: distance between strokes; the phase runs on over the vertices.
// (0, 0, s0, 0, L, P): dashes of L every P from s0; (0, 90, s0, 0, L, P):
// strokes of L across the line to the right; (90, 90, s0, d, L, P): strokes
// starting d to the right and pointing further right.
struct TickSeries {
  double offsetAngle = 0, strokeAngle = 0, start = 0, side = 0, length = 0, spacing = 0;
};

// One generated tick: the walk point A, the stroke's start B and its tip T
// (for a circle: centre B, radius `radius`).
struct TickMark {
  WalkPoint a, b, t;
  bool circle = false;
  double radius = 0;
  int segment = 0;  // index of the walk point the segment starts at (0-based)
};

struct TickWalkOptions {
  double turn = kScreenTurn;
  // The screen's rule: the last stroke of a segment (of a series with both
  // angles 0, on a segment longer than the spacing) ends on the segment's
  // end vertex instead of its own tip.
  bool lastStrokeToVertex = true;
  // Work bound (screen): null walks everything.
  const WalkBounds* bounds = nullptr;
  // The areas' per-segment view clip (screen areas only); null: none.
  const ViewClip* clip = nullptr;
  // A series whose spacing is not at least this draws nothing (a spacing of
  // 0 or less never draws: no endless walk).
  double minSpacing = 0.0;
};

// Walks one series along walk[0 .. m-1], calling emit(const TickMark&) for
// every tick in walk order.  A segment whose ticks near the bound would lie
// kFarAlongWalk or farther along it gets one stroke instead, from its start
// (A = B) to its end (T), whatever the series.
template <class Emit>
void WalkTicks(std::span<const WalkPoint> walk, const TickSeries& s, const TickWalkOptions& o,
               Emit&& emit);

// ---- Dash patterns --------------------------------------------------------

struct DashWalkOptions {
  // The screen's rule: the pattern of a segment starts at its start point
  // truncated to whole pixels.
  bool truncateStart = true;
  // Work bound (screen): null walks everything.
  const WalkBounds* bounds = nullptr;
  // A period (dash + gap) below this draws each segment solid.
  double minPeriod = 0.0;
};

// Dash a, gap b along each segment of the walk; the pattern restarts at
// every walk point.  A segment shorter than a + b is one solid piece;
// otherwise q = trunc(L / (a + b)) dashes from O + i (a + b) to
// O + (i (a + b) + a), then one piece from O + q (a + b) to the segment's
// end (the rest drawn solid).  A segment whose pieces near the bound would
// lie kFarAlongWalk or farther along it is one piece from its start to its
// end.  Calls emit(WalkPoint from, WalkPoint to).
template <class Emit>
void WalkDashes(std::span<const WalkPoint> walk, double a, double b, const DashWalkOptions& o,
                Emit&& emit);

// ---- Offset line ----------------------------------------------------------

// How far a parallel's corner point may lie from its walk point, in offsets:
// a corner that all but folds back is cut off there (on its bisector).
constexpr double kMaxMitre = 10.0;

// The walk moved |d| to the right-hand side as seen (d > 0) or to the left
// (d < 0): the two ends square to their segments, every inner point on the
// bisector of its corner (mitred, at most kMaxMitre x |d| from its point; a
// corner that turns straight back keeps its point).  A point equal to its
// neighbour takes its twin's offset point: the corner is taken between the
// nearest distinct neighbours, and a run of equal points at an end is that
// end.  out gets as many points as the walk.  False when d is 0 or the walk
// has fewer than two points (out untouched), or when all its points are
// equal (out emptied: there is no direction to offset in).
bool OffsetWalk(std::span<const WalkPoint> walk, double d, double turn, std::vector<WalkPoint>& out);

// ---- Smooth curve ---------------------------------------------------------

// The pivot floors of the spline's elimination: a pivot whose magnitude is
// at most 0.0001 becomes `inner`, the end pivot at most 0.001 becomes `end`.
// Lines (screen and DXF) and the areas' DXF use 0.0005; the areas' screen
// uses 0.001.
struct SplinePivots {
  double inner = 0.0005;
  double end = 0.005;
};

constexpr int kCurvePointsPerGap = 11;

// The number of curve points through n vertices: (n - 1) x 11 + 1.
inline int SmoothCurvePointCount(int n) { return n < 2 ? n : (n - 1) * kCurvePointsPerGap + 1; }

// The interpolating cubic through v[0 .. n-1] with chord-length parameter
// (chords below 0.005 count as 0.005) and natural ends: for each gap the
// vertex and 10 points at 1/11 .. 10/11, then the last vertex.  n >= 2.
// work is scratch.
void SmoothCurvePoints(std::span<const WalkPoint> v, std::vector<WalkPoint>& out,
                       std::vector<double>& work, const SplinePivots& pivots = {});
// The same in two steps: the curve's tangents at the vertices into work,
// then the points from them.
void SmoothCurveTangents(std::span<const WalkPoint> v, std::vector<double>& work,
                         const SplinePivots& pivots = {});
void SmoothCurveFromTangents(std::span<const WalkPoint> v, const std::vector<double>& work,
                             std::vector<WalkPoint>& out);
// From the tangents in work: a box holding every point of the curve (each
// gap's points lie near its two vertices); the whole plane when a value is
// not finite.
WalkBounds SmoothCurveBounds(std::span<const WalkPoint> v, const std::vector<double>& work);

// ---- Arc and circle through three points ----------------------------------

struct Circle3 {
  double cx = 0, cy = 0, r = 0;
};

// The circle through three points.  False for collinear or coincident
// points (and for a centre that is not finite).
bool CircleThrough(WalkPoint p1, WalkPoint p2, WalkPoint p3, Circle3& c);

// count points c + r (cos phi, sin phi), phi = from + j (to - from) /
// (count - 1), j = 0 .. count - 1 (angles in radians).
void ArcPoints(const Circle3& c, double from, double to, int count, std::vector<WalkPoint>& out);

// The full circle: count points c + r (cos phi, sin phi) at phi = i x step
// radians, i = 0 .. count - 1; reversed stores point i at count - 1 - i.
void CirclePoints(const Circle3& c, double step, int count, bool reversed,
                  std::vector<WalkPoint>& out);

// The screen arc's sweep (angles with pi taken as 3.1416): from the first
// point's angle to the third's, through the second.
void ScreenArcSweep(const Circle3& c, WalkPoint p1, WalkPoint p2, WalkPoint p3, double& from,
                    double& to);

// The ground arc's sweep (a DXF ARC runs counterclockwise from its start
// angle to its end angle; pi 3.14159265359): start and end in radians, the
// end angle below the start when the arc turns clockwise from p1 to p3
// (`swapped`: the counterclockwise run goes from p3 to p1).
struct GroundArc {
  double start = 0, end = 0;  // the ARC's angles (end may lie below start)
  double sweepEnd = 0;        // end, plus 2 pi when end < start
  bool swapped = false;
};
GroundArc GroundArcSweep(const Circle3& c, WalkPoint p1, WalkPoint p2, WalkPoint p3);
// Radians of the ground arc to degrees, as the ARC entity carries them.
inline double GroundArcDegrees(double radians) { return radians * 180.0 / 3.14159265359; }

// ===========================================================================
// Implementation of the templates.

namespace walk_detail {
bool ClipToView(WalkPoint& a, WalkPoint& b, const ViewClip& v);
// cos r and sin r, the same as std::cos and std::sin.
void CosSin(double r, double& c, double& s);
// Whether the segment ending at q, of direction u and length L, meets the
// box, clipped from q: the clip from a start beyond 1e300 units may miss a
// box its end lies in.
inline bool SeenFromEnd(WalkPoint q, WalkPoint u, double L, const WalkBounds& box) {
  double s0 = 0, s1 = L;
  return ClipWalkRange(q, {-u.x, -u.y}, box, s0, s1);
}
// The length of (dx, dy); where its square overflows (a point beyond 1e154
// units), the length all the same.
inline double Length(double dx, double dy) {
  const double L = std::sqrt(dx * dx + dy * dy);
  return std::isinf(L) ? std::hypot(dx, dy) : L;
}
}  // namespace walk_detail

template <class Emit>
void WalkTicks(std::span<const WalkPoint> walk, const TickSeries& s, const TickWalkOptions& o,
               Emit&& emit) {
  const double sp = s.spacing;
  if (!(sp > 0.0) || !(sp >= o.minSpacing) || !std::isfinite(sp)) return;
  const bool circle = s.length < 0;
  const double len = circle ? -s.length : s.length;
  const bool stretch = o.lastStrokeToVertex && !circle && s.offsetAngle == 0 && s.strokeAngle == 0;
  // How far a mark reaches from its walk point (the stretched last stroke up
  // to one spacing further).
  const double reach = std::fabs(s.side) + std::fabs(len) + (stretch ? sp : 0.0) + 2.0;
  WalkBounds box;
  if (o.bounds) box = o.bounds->Grown(reach);
  // The offset and stroke directions turn the segment's direction by alpha
  // and beta: rotations fixed for the series.
  const double ra = o.turn * s.offsetAngle * kWalkPi / 180.0;
  const double rb = o.turn * s.strokeAngle * kWalkPi / 180.0;
  double ca, sa, cb, sb;
  walk_detail::CosSin(ra, ca, sa);
  walk_detail::CosSin(rb, cb, sb);
  double phase = s.start;
  const size_t m = walk.size();
  for (size_t i = 0; i + 1 < m; ++i) {
    WalkPoint p = walk[i], q = walk[i + 1];
    if (o.clip && !walk_detail::ClipToView(p, q, *o.clip)) continue;
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double L = walk_detail::Length(dx, dy);
    if (!std::isfinite(L) || !std::isfinite(phase)) return;
    if (!(L > phase)) {
      phase -= L;
      continue;
    }
    const double qn = std::trunc((L - phase) / sp);  // strokes 0 .. qn on this segment
    const double nextPhase = sp - ((L - phase) - qn * sp);
    // Along the segment by its own unit vector, so a long segment's ticks
    // stay on it however deep the zoom (a segment of length 0 points along
    // the direction angle 270).
    const WalkPoint u = L > 0 ? WalkPoint{dx / L, dy / L} : WalkPoint{0.0, -1.0};
    // The strokes rlo .. rhi may reach the bound; plain: they would lie too
    // far along the segment to be placed.
    double rlo = 0, rhi = qn;
    bool plain = L >= kFarAlongWalk;
    if (o.bounds) {
      double t0 = phase < 0 ? phase : 0.0, t1 = L;
      if (ClipWalkRange(p, u, box, t0, t1)) {
        rlo = std::max(0.0, std::ceil((t0 - phase) / sp));
        rhi = std::min(qn, std::floor((t1 - phase) / sp));
        plain = t1 >= kFarAlongWalk;
      } else if (!plain || !walk_detail::SeenFromEnd(q, u, L, box)) {
        rlo = 1, rhi = 0;
        plain = false;
      }
    }
    plain = plain || !(rhi < kWholeIndices);
    if (plain) {
      if (rlo <= rhi) {
        TickMark k;
        k.segment = static_cast<int>(i);
        k.a = k.b = p;
        k.t = q;
        emit(static_cast<const TickMark&>(k));
      }
    } else if (rlo <= rhi) {
      const WalkPoint ua{u.x * ca - u.y * sa, u.x * sa + u.y * ca};
      const WalkPoint ub{u.x * cb - u.y * sb, u.x * sb + u.y * cb};
      const bool stretchHere = stretch && L > sp;
      // Counted, r takes each index in turn.
      const int64_t count = static_cast<int64_t>(rhi - rlo) + 1;
      for (int64_t c = 0; c < count; ++c) {
        const double r = rlo + static_cast<double>(c);
        const double t = phase + r * sp;
        TickMark k;
        k.segment = static_cast<int>(i);
        k.a = {p.x + t * u.x, p.y + t * u.y};
        k.b = {k.a.x + s.side * ua.x, k.a.y + s.side * ua.y};
        k.circle = circle;
        k.radius = len;
        if (!circle)
          k.t = (stretchHere && r == qn) ? q : WalkPoint{k.b.x + len * ub.x, k.b.y + len * ub.y};
        emit(static_cast<const TickMark&>(k));
      }
    }
    phase = L < kFarAlongWalk ? nextPhase : sp - std::fmod(L - phase, sp);
  }
}

template <class Emit>
void WalkDashes(std::span<const WalkPoint> walk, double a, double b, const DashWalkOptions& o,
                Emit&& emit) {
  const double period = a + b;
  WalkBounds box;
  if (o.bounds) box = o.bounds->Grown(std::fabs(a) + std::fabs(b) + 2.0);
  const size_t m = walk.size();
  for (size_t j = 0; j + 1 < m; ++j) {
    const WalkPoint p = walk[j], q = walk[j + 1];
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double L = walk_detail::Length(dx, dy);
    if (!(period <= L) || !(period > 0.0) || !(period >= o.minPeriod) || !std::isfinite(L)) {
      emit(p, q);
      continue;
    }
    const double n = std::trunc(L / period);
    const WalkPoint u{dx / L, dy / L};
    const WalkPoint org = o.truncateStart ? WalkPoint{std::trunc(p.x), std::trunc(p.y)} : p;
    // The dashes ilo .. ihi may reach the bound; plain: they would lie too
    // far along the segment to be placed.
    double ilo = 0, ihi = n - 1;
    bool plain = L >= kFarAlongWalk;
    if (o.bounds) {
      double t0 = 0, t1 = L;
      if (ClipWalkRange(org, u, box, t0, t1)) {
        ilo = std::max(0.0, std::floor(t0 / period) - 1);
        ihi = std::min(n - 1, std::ceil(t1 / period));
        plain = t1 >= kFarAlongWalk;
      } else {
        // No dash reaches the bound: an ordinary segment still draws its
        // rest, a far one only when its end may show.
        ilo = 1, ihi = 0;
        if (plain && !walk_detail::SeenFromEnd(q, u, L, box)) continue;
      }
    }
    if (plain || !(ihi < kWholeIndices)) {
      emit(p, q);
      continue;
    }
    // Counted, i takes each index in turn.
    const int64_t count = ilo <= ihi ? static_cast<int64_t>(ihi - ilo) + 1 : 0;
    for (int64_t c = 0; c < count; ++c) {
      const double t = (ilo + static_cast<double>(c)) * period;
      emit(WalkPoint{org.x + t * u.x, org.y + t * u.y},
           WalkPoint{org.x + (t + a) * u.x, org.y + (t + a) * u.y});
    }
    // The rest, drawn solid (beyond the bound when the segment is so long
    // that its end cannot be placed from its start).
    if (L < kFarAlongWalk) {
      const double t = n * period;
      emit(WalkPoint{org.x + t * u.x, org.y + t * u.y}, q);
    }
  }
}

}  // namespace qv
