#include "symbols/line_figure_marks.h"

#include <cmath>

#include "core/geometry.h"
#include "symbols/figure_geometry.h"

namespace qv {

using namespace figure;

namespace {

constexpr double kQuarterTurn = 1.570795;

// Whether the figure's marks have a size: in DXF a size unit s of zero (an
// output scale of 0) or below leaves only the lines themselves.
bool Marked(const FigureFrame& f) { return OnScreen(f) || (f.s > 0 && std::isfinite(f.s)); }

// The point len from p in the direction theta turned by turn (radians,
// clockwise as seen on the map): on the screen theta + turn, in DXF
// theta - turn.
WalkPoint Turned(const FigureFrame& f, WalkPoint p, double theta, double turn, double len) {
  return At(p, OnScreen(f) ? theta + turn : theta - turn, len);
}

// The segment a-b moved by each offset in turn, one stroke each.
void Bars(WalkPoint a, WalkPoint b, std::initializer_list<double> offsets, FigurePaths& out) {
  for (double t : offsets) {
    WalkPoint p, q;
    Offset(t, a, b, p, q);
    out.Add({p, q});
  }
}

// A screen point truncated to whole pixels, as the figures that build on a
// drawn point take it.
WalkPoint Whole(WalkPoint p) { return {std::trunc(p.x), std::trunc(p.y)}; }

double Dist(WalkPoint a, WalkPoint b) { return Distance(a.x, a.y, b.x, b.y); }

}  // namespace

void FlaredDoubleLineBarredEnds(const FigureFrame& f, const WalkPoint v[3], FigurePaths& out) {
  FlaredDoubleLine(f, v, false, out);
  if (!Marked(f)) return;
  WalkPoint v1 = v[0], q1, q2;
  Offset(SignedDistanceToLine(v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y), v[0], v[1], q1,
         q2);
  const double e = SignedDistanceToLine(v1.x, v1.y, q1.x, q1.y, v[1].x, v[1].y);
  const double step = (OnScreen(f) ? 3 : f.s) * Sign(e);
  Bars(v1, q1, {0, step, 2 * step, e, e - step, e - 2 * step}, out);
}

void FlaredSegmentBarredEnds(const FigureFrame& f, const WalkPoint v[2], FigurePaths& out) {
  const WalkPoint v1 = v[0], v2 = v[1];
  const double theta = Direction(v1, v2);
  const bool screen = OnScreen(f);
  const double len = screen ? 6 : f.s;
  const WalkPoint flares[4] = {Turned(f, v1, theta, 135 * kDegree, len),
                               Turned(f, v1, theta, -135 * kDegree, len),
                               Turned(f, v2, theta, 45 * kDegree, len),
                               Turned(f, v2, theta, -45 * kDegree, len)};
  out.Add({v1, v2});
  if (!Marked(f)) return;
  for (int i = 0; i < 4; ++i) out.Add({i < 2 ? v1 : v2, flares[i]});
  // The bars: the segment r1-q1 across the line at v1, moved along it.
  const WalkPoint r1 = OffsetStart(screen ? -2 : -0.5 * f.s, v1, v2);
  const WalkPoint q1 = OffsetStart(screen ? 4 : 0.5 * f.s, v1, v2);
  const double e = SignedDistanceToLine(r1.x, r1.y, q1.x, q1.y, v2.x, v2.y);
  const double step = (screen ? 3 : f.s) * Sign(e);
  Bars(r1, q1, {step, 2 * step, 3 * step, e - step, e - 2 * step, e - 3 * step}, out);
}

void CircledHatchedBand(const FigureFrame& f, const WalkPoint v[3], FigurePaths& out) {
  const WalkPoint v1 = v[0], v2 = v[1];
  const double d = SignedDistanceToLine(v1.x, v1.y, v2.x, v2.y, v[2].x, v[2].y);
  WalkPoint q1, q2;
  Offset(d, v1, v2, q1, q2);
  const bool screen = OnScreen(f);
  const double r = screen ? 2 : 0.4 * f.s;
  if (screen) {
    out.Add({v1, v2});
    out.Add({q1, q2});
  }
  if (!Marked(f)) {
    out.Add({v1, v2});
    out.Add({q1, q2});
    return;
  }
  for (WalkPoint c : {v1, v2, q1, q2}) out.AddCircle(c, r);
  if (!screen) {
    // The long sides stop at the circles.
    const double theta = Direction(v1, v2);
    out.Add({At(v1, theta, r), At(v2, theta + kPi, r)});
    out.Add({At(q1, theta, r), At(q2, theta + kPi, r)});
  }
  // Hatching across from a little beyond the parallel to a little beyond
  // the base line, along the band from v1.
  const double margin = screen ? 3 : f.s;  // right of the line: + on the screen, - in DXF
  const WalkPoint p = OffsetStart(screen ? d - margin : d + margin, v1, v2);
  WalkPoint r1, r2;
  Offset(screen ? margin : -margin, v1, v2, r1, r2);
  const double e = SignedDistanceToLine(p.x, p.y, r1.x, r1.y, r2.x, r2.y);
  // One stroke per 6 px / 1.6s of the band's length, counted on the length
  // itself: the distance e across the slightly turned first stroke falls a
  // hair short of it, which would drop the stroke at the far end.
  const double length = Dist(v1, v2);
  const int64_t n =
      screen ? StrokeCount(length * (1.0 / 6)) : StrokeCount(std::fabs(length / f.s * 0.625));
  OffsetStrokes(f, p, r1, (screen ? 6 : 1.6 * f.s) * Sign(e), 1, n, out);
}

void VertexCirclesWithMarks(const FigureFrame& f, std::span<const WalkPoint> v,
                            SegmentEndMarks marks, FigurePaths& out) {
  if (v.size() < 2) return;
  if (!Marked(f)) {
    for (size_t i = 0; i + 1 < v.size(); ++i) out.Add({v[i], v[i + 1]});
    return;
  }
  const bool screen = OnScreen(f);
  const double s = f.s;
  const double circle = screen ? 2 : 0.5 * s;
  // An arrowhead with its tip at t pointing along theta.
  constexpr double kBarb = 2.6166666666666667;
  auto head = [&](WalkPoint t, double theta) {
    if (screen)
      out.Add({Turned(f, t, theta, -kBarb, 5), t, Turned(f, t, theta, kBarb, 6)});
    else
      out.Add({Turned(f, t, theta, kBarb, s), t, Turned(f, t, theta, -kBarb, s)});
  };
  // The marks near the end at p, pointing away from it along theta.
  auto endMarks = [&](WalkPoint p, double theta) {
    if (marks == SegmentEndMarks::Dots) {
      if (screen) {
        const WalkPoint c = Whole(At(p, theta, 10));
        out.AddEllipseBox({c.x - 2, c.y - 2}, {c.x + 1, c.y + 1});
        out.Add({At(p, theta, 2), At(p, theta, 15)});
      } else {
        out.AddCircle(At(p, theta, 4 * s), 0.15 * s);
        out.Add({At(p, theta, 0.5 * s), At(p, theta, 5 * s)});
      }
      return;
    }
    if (screen) {
      out.Add({At(p, theta, 2), At(p, theta, 15)});
      head(Whole(At(p, theta, 15)), theta);
      if (marks == SegmentEndMarks::DoubleArrows) head(Whole(At(p, theta, 11)), theta);
    } else {
      out.Add({At(p, theta, 0.5 * s), At(p, theta, 4 * s)});
      head(At(p, theta, 4 * s), theta);
      if (marks == SegmentEndMarks::DoubleArrows) head(At(p, theta, 3 * s), theta);
    }
  };
  // A segment longer than this gets its marks.
  const double least = screen ? 25 : marks == SegmentEndMarks::Dots ? 25 : 5 * s;
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    const WalkPoint a = v[i], b = v[i + 1];
    out.AddCircle(a, circle);
    const double theta = Direction(a, b);
    if (Dist(a, b) > least) {
      endMarks(a, theta);
      endMarks(b, theta + kPi);
    } else if (screen) {
      out.Add({a, b});
    } else {
      out.Add({At(a, theta, 0.5 * s), At(b, theta + kPi, 0.5 * s)});
    }
  }
  out.AddCircle(v.back(), circle);
}

void VertexBoxes(const FigureFrame& f, std::span<const WalkPoint> v, FigurePaths& out) {
  if (v.size() < 2 || !Marked(f)) return;
  const bool screen = OnScreen(f);
  const double s = f.s;
  const double across = screen ? 6 : 2 * s, along = screen ? 3 : s;
  auto marks = [&](WalkPoint p, double theta) {
    const WalkPoint b1 = Turned(f, p, theta, -kQuarterTurn, across);
    const WalkPoint b2 = At(b1, theta, along);
    const WalkPoint b3 = Turned(f, b2, theta, kQuarterTurn, across);
    out.Add({p, b1, b2, b3, p});
    if (screen) return;
    // The zig-zag inside the box: 40, 50 and 60 degrees to the left.
    const WalkPoint c1 = Turned(f, p, theta, -0.6981311111111111, 0.3 * s);
    const WalkPoint c2 = Turned(f, p, theta, -0.8726638888888889, 1.2 * s);
    const WalkPoint c3 = At(c2, theta + kPi, 0.5 * s);
    const WalkPoint c4 = Turned(f, c3, theta, -1.0471966666666666, 0.8 * s);
    out.Add({c1, c2, c3, c4});
  };
  double theta = 0;
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    theta = Direction(v[i], v[i + 1]);
    marks(v[i], theta);
  }
  marks(v.back(), theta);
}

void VertexSquares(const FigureFrame& f, std::span<const WalkPoint> v, bool small,
                   FigurePaths& out) {
  if (v.size() < 2 || !Marked(f)) return;
  const bool screen = OnScreen(f);
  const double s = f.s;
  auto square = [&](WalkPoint p, double a) {
    if (!screen && small) {
      // Ruled along the segment, 0.1s apart, the centre line twice.
      const WalkPoint front = At(p, a, 0.5 * s), back = At(p, a + 3.1415, 0.5 * s);
      for (int k = 0; k <= 5; ++k)
        Bars(front, back, {-0.1 * k * s, 0.1 * k * s}, out);
      return;
    }
    const double r = screen ? (small ? 2.12 : 4.24) : 1.4142 * s;
    const double side = screen ? (small ? 3 : 6) : 2 * s;
    const WalkPoint pa = Turned(f, p, a, 0.7853975, r);     // front right
    const WalkPoint pb = Turned(f, pa, a, -kQuarterTurn, side);  // front left
    WalkPoint pa2, pb2;                                     // back right, back left
    Offset(screen ? -side : side, pa, pb, pa2, pb2);
    out.Add({pa, pb, pb2, pa2, pa});
    out.Add({pa, pb2});
    out.Add({pb, pa2});
  };
  double a = 0;
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    a = Direction(v[i], v[i + 1]);
    square(v[i], a);
  }
  square(v.back(), a);
}

void DirectionArrow(const FigureFrame& f, const WalkPoint v[2], ArrowHead head, FigurePaths& out) {
  constexpr double kBarb = 2.6179916666666667;   // 150 degrees
  constexpr double kFeather = 2.443458888888889;  // 140 degrees
  if (!Marked(f)) return;
  const WalkPoint v1 = v[0];
  if (OnScreen(f)) {
    const double a = Direction(v1, v[1]);
    const WalkPoint t = At(v1, a, 25);
    out.Add({v1, t});
    out.Add({Turned(f, t, a, kBarb, 5), t, Turned(f, t, a, -kBarb, 7)});
    if (head == ArrowHead::Feathered)
      for (double d : {0, 4, 8}) {
        const WalkPoint p = At(v1, a, d);
        out.Add({p, Turned(f, p, a, kFeather, 6)});
      }
    return;
  }
  const double s = f.s;
  if (head == ArrowHead::RightBarbFirst) {
    // Told as a bearing from north, clockwise: a segment of zero length
    // points west.
    const double b = Azimuth(v[1].y - v1.y, v[1].x - v1.x) * kDegree;
    auto bearing = [](WalkPoint p, double phi, double len) {
      return WalkPoint{p.x + len * std::sin(phi), p.y + len * std::cos(phi)};
    };
    const WalkPoint t = bearing(v1, b, 7 * s);
    out.Add({v1, t});
    out.Add({bearing(t, b + kBarb, s), t, bearing(t, b - kBarb, s)});
    return;
  }
  const double a = Direction(v1, v[1]);
  const WalkPoint t = At(v1, a, 7 * s);
  out.Add({v1, t});
  out.Add({Turned(f, t, a, -kBarb, s), t, Turned(f, t, a, kBarb, s)});
  if (head == ArrowHead::Feathered)
    for (double d : {0.0, s, 2 * s}) {
      const WalkPoint p = At(v1, a, d);
      out.Add({p, Turned(f, p, a, kFeather, s)});
    }
}

void VertexHashMarks(const FigureFrame& f, std::span<const WalkPoint> v, FigurePaths& out) {
  // Bars at +-near across, from -far to +farEnd along each axis.
  if (!Marked(f)) return;
  const bool screen = OnScreen(f);
  const double near = screen ? 2 : 0.8 * f.s;
  const double from = screen ? -4 : -1.3 * f.s, to = screen ? 5 : 1.3 * f.s;
  for (WalkPoint p : v) {
    out.Add({{p.x - near, p.y + from}, {p.x - near, p.y + to}});
    out.Add({{p.x + near, p.y + from}, {p.x + near, p.y + to}});
    out.Add({{p.x + from, p.y - near}, {p.x + to, p.y - near}});
    out.Add({{p.x + from, p.y + near}, {p.x + to, p.y + near}});
  }
}

}  // namespace qv
