#include "symbols/vertex_figures.h"

#include <cmath>

#include "core/geometry.h"
#include "symbols/figure_geometry.h"
#include "symbols/line_figure_marks.h"

namespace qv {

using namespace figure;

namespace {

bool Finite(PointD p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// p moved by l in the direction phi (radians).
PointD Go(PointD p, double l, double phi) { return At(p, phi, l); }

class Out {
 public:
  explicit Out(FigurePaths& o) : o_(o) {}
  void Add(std::initializer_list<PointD> pts) {
    for (const PointD& p : pts)
      if (!Finite(p)) return;
    o_.Add(pts);
  }
  void Line(PointD a, PointD b) { Add({a, b}); }
  // The segment a-b moved by d.
  void OffsetLine(double d, PointD a, PointD b) {
    PointD oa, ob;
    Offset(d, a, b, oa, ob);
    Line(oa, ob);
  }
  void Circle(PointD c, double r) { Box(c.x - r, c.y - r, c.x + r, c.y + r); }
  void Box(double x0, double y0, double x1, double y1) {
    if (std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))
      o_.AddEllipseBox({x0, y0}, {x1, y1});
  }
  FigurePaths& paths() { return o_; }

 private:
  FigurePaths& o_;
};

// Drops every path (polyline or circle) that has a point that is not finite.
void KeepFinite(FigurePaths& p) {
  p.round.resize(p.ends.size());
  size_t kept = 0, to = 0, from = 0;
  for (size_t i = 0; i < p.ends.size(); ++i) {
    const size_t end = static_cast<size_t>(p.ends[i]);
    bool finite = true;
    for (size_t k = from; k < end; ++k) finite = finite && Finite(p.points[k]);
    if (finite) {
      for (size_t k = from; k < end; ++k) p.points[to++] = p.points[k];
      p.ends[kept] = static_cast<int32_t>(to);
      p.round[kept] = p.round[i];
      ++kept;
    }
    from = end;
  }
  p.points.resize(to);
  p.ends.resize(kept);
  p.round.resize(kept);
}

// ---- The bands on the first edges ------------------------------------------

// The double line of the flared ends, then three rungs across the band at
// each end, the first on the end itself: 3 px / s apart.
void FlaredDoubleLineWithRungs(const FigureFrame& f, std::span<const PointD> v, Out& out) {
  if (v.size() < 3) return;
  FlaredDoubleLine(f, v.data(), false, out.paths());
  const PointD p0 = v[0], p1 = v[1];
  PointD q0, q1;
  Offset(SignedDistanceToLine(p0.x, p0.y, p1.x, p1.y, v[2].x, v[2].y), p0, p1, q0, q1);
  const double e = SignedDistanceToLine(p0.x, p0.y, q0.x, q0.y, p1.x, p1.y);
  const double step = (OnScreen(f) ? 3.0 : f.s) * Sign(e);
  for (int i = 0; i < 3; ++i) out.OffsetLine(i * step, p0, q0);
  for (int i = 0; i < 3; ++i) out.OffsetLine(e - i * step, p0, q0);
}

// The first edge with a fork at each end, and three short rungs across it
// near each end.
void FlaredSegmentWithRungs(const FigureFrame& f, std::span<const PointD> v, Out& out) {
  const PointD p0 = v[0], p1 = v[1];
  double hi, lo, unit;
  if (OnScreen(f)) {
    FlaredSegment(f, v.data(), out.paths());
    hi = 4, lo = -2, unit = 3;
  } else {
    // The same fork as five separate lines.
    const double a = Azimuth(p1.x - p0.x, p1.y - p0.y);
    out.Line(p0, p1);
    out.Line(p0, Go(p0, f.s, (a - 135) * kDegree));
    out.Line(p0, Go(p0, f.s, (a + 135) * kDegree));
    out.Line(p1, Go(p1, f.s, (a - 45) * kDegree));
    out.Line(p1, Go(p1, f.s, (a + 45) * kDegree));
    hi = 0.5 * f.s, lo = -0.5 * f.s, unit = f.s;
  }
  const PointD a = OffsetStart(hi, p0, p1), b = OffsetStart(lo, p0, p1);
  const double e = SignedDistanceToLine(b.x, b.y, a.x, a.y, p1.x, p1.y);
  const double step = unit * Sign(e);
  for (int i = 1; i <= 3; ++i) out.OffsetLine(i * step, b, a);
  for (int i = 1; i <= 3; ++i) out.OffsetLine(e - i * step, b, a);
}

// The first edge and its parallel through the third vertex, rings on the
// four corners, and rungs across from the first vertex on.
void RingedDoubleLine(const FigureFrame& f, std::span<const PointD> v, Out& out) {
  if (v.size() < 3) return;
  const PointD p0 = v[0], p1 = v[1], p2 = v[2];
  const double d = SignedDistanceToLine(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y);
  PointD q0, q1;
  Offset(d, p0, p1, q0, q1);
  if (OnScreen(f)) {
    out.Line(p0, p1);
    out.Line(q0, q1);
    for (PointD c : {p0, p1, q0, q1}) out.Circle(c, 2);
    // The rungs every 6 px from the first vertex toward the foot of the
    // third; none on the first vertex itself.
    const PointD a = OffsetStart(d - 3, p0, p1), b = OffsetStart(3, p0, p1);
    const double e = SignedDistanceToLine(a.x, a.y, b.x, b.y, p2.x, p2.y);
    OffsetStrokes(f, a, b, 6 * Sign(e), 1, StrokeCount(std::fabs(e * 0.16666666666666666)),
                  out.paths());
    return;
  }
  const double u = f.s, r = 0.4 * u;
  for (PointD c : {p0, p1, q0, q1}) out.Circle(c, r);
  // The long sides from ring edge to ring edge.
  const double t = Direction(p0, p1);
  out.Line(Go(p0, r, t), Go(p1, r, t + kPi));
  out.Line(Go(q0, r, t), Go(q1, r, t + kPi));
  // Cross bars every 1.6 s from the first vertex toward the second.
  const PointD a0 = OffsetStart(d + u, p0, p1);
  PointD b0, b1;
  Offset(-u, p0, p1, b0, b1);
  const double e = SignedDistanceToLine(a0.x, a0.y, b0.x, b0.y, b1.x, b1.y);
  OffsetStrokes(f, a0, b0, 1.6 * u * Sign(e), 1, StrokeCount(std::fabs(e / u * 0.625)),
                out.paths());
}

struct Named {
  std::string_view name;
  VertexFigureId id;
  int needs;
};

constexpr Named kNames[] = {
    {"double line with flared ends and rungs", VertexFigureId::FlaredDoubleLineWithRungs, 3},
    {"segment with flared ends and rungs", VertexFigureId::FlaredSegmentWithRungs, 2},
    {"double line with ringed corners and rungs", VertexFigureId::RingedDoubleLine, 3},
    {"double arrows into every long segment", VertexFigureId::DoubleArrowsIntoSegments, 0},
    {"arrows into every long segment", VertexFigureId::ArrowsIntoSegments, 0},
    {"flags at the vertices", VertexFigureId::FlagsAtVertices, 0},
    {"rings at the ends of every long segment", VertexFigureId::RingedSegmentEnds, 0},
    {"crossed squares at the vertices", VertexFigureId::CrossedSquaresAtVertices, 0},
    {"small squares at the vertices", VertexFigureId::SmallSquaresAtVertices, 0},
    {"arrow on the first edge, barbs reversed", VertexFigureId::ArrowOnFirstEdgeBarbsReversed, 2},
    {"arrow on the first edge", VertexFigureId::ArrowOnFirstEdge, 2},
    {"feathered arrow on the first edge", VertexFigureId::FeatheredArrowOnFirstEdge, 2},
    {"grid marks at the vertices", VertexFigureId::GridMarksAtVertices, 0},
};

const Named& Entry(VertexFigureId id) {
  for (const Named& n : kNames)
    if (n.id == id) return n;
  return kNames[0];
}

}  // namespace

std::string_view VertexFigureName(VertexFigureId id) { return Entry(id).name; }

std::optional<VertexFigureId> FindVertexFigure(std::string_view name) {
  for (const Named& n : kNames)
    if (n.name == name) return n.id;
  return std::nullopt;
}

int VertexFigureNeeds(VertexFigureId id) { return Entry(id).needs; }

void BuildVertexFigure(VertexFigureId id, const FigureFrame& f, std::span<const PointD> v,
                       FigurePaths& paths) {
  paths.Clear();
  const int needs = VertexFigureNeeds(id);
  if (v.size() < 2 || v.size() < static_cast<size_t>(needs)) return;
  Out out(paths);
  switch (id) {
    case VertexFigureId::FlaredDoubleLineWithRungs: FlaredDoubleLineWithRungs(f, v, out); return;
    case VertexFigureId::FlaredSegmentWithRungs: FlaredSegmentWithRungs(f, v, out); return;
    case VertexFigureId::RingedDoubleLine: RingedDoubleLine(f, v, out); return;
    // The marks and the arrows are the line figures' own.
    case VertexFigureId::DoubleArrowsIntoSegments:
      VertexCirclesWithMarks(f, v, SegmentEndMarks::DoubleArrows, paths);
      break;
    case VertexFigureId::ArrowsIntoSegments:
      VertexCirclesWithMarks(f, v, SegmentEndMarks::Arrows, paths);
      break;
    case VertexFigureId::RingedSegmentEnds:
      VertexCirclesWithMarks(f, v, SegmentEndMarks::Dots, paths);
      break;
    case VertexFigureId::FlagsAtVertices: VertexBoxes(f, v, paths); break;
    case VertexFigureId::CrossedSquaresAtVertices: VertexSquares(f, v, false, paths); break;
    case VertexFigureId::SmallSquaresAtVertices: VertexSquares(f, v, true, paths); break;
    case VertexFigureId::ArrowOnFirstEdge:
      DirectionArrow(f, v.data(), ArrowHead::RightBarbFirst, paths);
      break;
    case VertexFigureId::ArrowOnFirstEdgeBarbsReversed:
      DirectionArrow(f, v.data(), ArrowHead::LeftBarbFirst, paths);
      break;
    case VertexFigureId::FeatheredArrowOnFirstEdge:
      DirectionArrow(f, v.data(), ArrowHead::Feathered, paths);
      break;
    case VertexFigureId::GridMarksAtVertices: VertexHashMarks(f, v, paths); break;
  }
  KeepFinite(paths);
}

}  // namespace qv
