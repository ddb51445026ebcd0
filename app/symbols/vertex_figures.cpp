#include "symbols/vertex_figures.h"

#include <cmath>

#include "core/geometry.h"

namespace qv {

namespace {

constexpr double kPi = 3.14159;
constexpr double kDeg = 3.14159 / 180;  // degrees to radians as the figures take them
constexpr double kQuarter = 1.570795;   // 90 degrees
constexpr double kEighth = 0.7853975;   // 45 degrees

bool OnScreen(const FigureFrame& f) { return f.side == FigureSide::Screen; }

bool Finite(PointD p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The direction from a to b in radians.
double Rad(PointD a, PointD b) { return Azimuth(b.x - a.x, b.y - a.y) * kDeg; }

// p moved by l in the direction phi (radians).
PointD Go(PointD p, double l, double phi) {
  return {p.x + l * std::cos(phi), p.y + l * std::sin(phi)};
}

PointD Trunc(PointD p) { return {std::trunc(p.x), std::trunc(p.y)}; }

double Sign(double v) { return v >= 0 ? 1.0 : -1.0; }

void Offset(double d, PointD a, PointD b, PointD& oa, PointD& ob) {
  OffsetSegment(d, a.x, a.y, b.x, b.y, oa.x, oa.y, ob.x, ob.y);
}
PointD OffsetStart(double d, PointD a, PointD b) {
  PointD oa, ob;
  Offset(d, a, b, oa, ob);
  return oa;
}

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
    out.Line(p0, Go(p0, f.s, (a - 135) * kDeg));
    out.Line(p0, Go(p0, f.s, (a + 135) * kDeg));
    out.Line(p1, Go(p1, f.s, (a - 45) * kDeg));
    out.Line(p1, Go(p1, f.s, (a + 45) * kDeg));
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
  const double t = Rad(p0, p1);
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

// ---- Marks on every segment or vertex ----------------------------------------

// Arrows pointing into every segment longer than the threshold from both of
// its ends, the middle left open; a shorter segment is one line between the
// rings.  A ring on every vertex.
void ArrowsIntoSegments(const FigureFrame& f, std::span<const PointD> v, bool twoHeads, Out& out) {
  const bool screen = OnScreen(f);
  const double u = f.s;
  const double ring = screen ? 2 : 0.5 * u;
  const double longer = screen ? 25 : 5 * u;
  const double inset = screen ? 0 : 0.5 * u;  // the short segment's ends
  const double shaft0 = screen ? 2 : 0.5 * u, shaft1 = screen ? 15 : 4 * u;
  const double head2 = screen ? 11 : 3 * u;
  const double barbL = screen ? 5 : u, barbR = screen ? 6 : u;
  constexpr double kBarb = 2.6166666666666667;
  auto head = [&](PointD x, double a) {
    if (screen) x = Trunc(x);
    out.Add({Go(x, barbL, a - kBarb), x, Go(x, barbR, a + kBarb)});
  };
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    const PointD a = v[i], b = v[i + 1];
    out.Circle(a, ring);
    const double t = Rad(a, b);
    if (Distance(a.x, a.y, b.x, b.y) > longer) {
      for (int end = 0; end < 2; ++end) {
        const PointD x = end == 0 ? a : b;
        const double dir = end == 0 ? t : t + kPi;
        out.Line(Go(x, shaft0, dir), Go(x, shaft1, dir));
        head(Go(x, shaft1, dir), dir);
        if (twoHeads) head(Go(x, head2, dir), dir);
      }
    } else {
      out.Line(Go(a, inset, t), Go(b, inset, t + kPi));
    }
  }
  out.Circle(v.back(), ring);
}

// Rings on every vertex; on a segment longer than 25 (pixels, or drawing
// units whatever the scale) a small ring and a stroke from each end, the
// middle left open; a shorter segment one line between the rings.
void RingedSegmentEnds(const FigureFrame& f, std::span<const PointD> v, Out& out) {
  const bool screen = OnScreen(f);
  const double u = f.s;
  const double ring = screen ? 2 : 0.5 * u;
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    const PointD a = v[i], b = v[i + 1];
    out.Circle(a, ring);
    const double t = Rad(a, b);
    if (Distance(a.x, a.y, b.x, b.y) > 25) {
      for (int end = 0; end < 2; ++end) {
        const PointD x = end == 0 ? a : b;
        const double dir = end == 0 ? t : t + kPi;
        if (screen) {
          const PointD c = Trunc(Go(x, 10, dir));
          out.Box(c.x - 2, c.y - 2, c.x + 1, c.y + 1);
          out.Line(Go(x, 2, dir), Go(x, 15, dir));
        } else {
          out.Circle(Go(x, 4 * u, dir), 0.15 * u);
          out.Line(Go(x, 0.5 * u, dir), Go(x, 5 * u, dir));
        }
      }
    } else if (screen) {
      out.Line(a, b);
    } else {
      out.Line(Go(a, 0.5 * u, t), Go(b, 0.5 * u, t + kPi));
    }
  }
  out.Circle(v.back(), ring);
}

// The mark at every vertex, turned with the segment that starts there (the
// last vertex with the last segment).
template <typename Mark>
void AtEveryVertex(std::span<const PointD> v, Mark mark) {
  double t = 0;
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    t = Rad(v[i], v[i + 1]);
    mark(v[i], t);
  }
  mark(v.back(), t);
}

// A flag on the left of the boundary at every vertex.
void FlagsAtVertices(const FigureFrame& f, std::span<const PointD> v, Out& out) {
  if (OnScreen(f)) {
    AtEveryVertex(v, [&](PointD p, double a) {
      const PointD c1 = Go(p, 6, a - kQuarter), c2 = Go(c1, 3, a), c3 = Go(c2, 6, a + kQuarter);
      out.Add({p, c1, c2, c3, p});
    });
    return;
  }
  const double u = f.s;
  AtEveryVertex(v, [&](PointD p, double t) {
    const PointD a = Go(p, 2 * u, t + kQuarter), b = Go(a, u, t), k = Go(b, 2 * u, t - kQuarter);
    out.Add({p, a, b, k, p});
    const PointD d0 = Go(p, 0.3 * u, t + 0.6981311111111111);
    const PointD d1 = Go(p, 1.2 * u, t + 0.8726638888888889);
    const PointD d2 = Go(d1, 0.5 * u, t + kPi);
    const PointD d3 = Go(d2, 0.8 * u, t + 1.0471966666666666);
    out.Add({d0, d1, d2, d3});
  });
}

// A square centred on the vertex, aligned with the segment: from g = p moved
// by diag at the turn t1, its side to h at the turn t2, the opposite side by
// the offset off; closed, with both diagonals.
void CrossedSquare(PointD p, double a, double diag, double t1, double side, double t2,
                   double off, Out& out) {
  const PointD g = Go(p, diag, a + t1), h = Go(g, side, a + t2);
  PointD e, f;
  Offset(off, g, h, e, f);
  out.Add({g, h, f, e, g});
  out.Line(g, f);
  out.Line(h, e);
}

void CrossedSquaresAtVertices(const FigureFrame& f, std::span<const PointD> v, Out& out) {
  if (OnScreen(f))
    AtEveryVertex(v, [&](PointD p, double a) {
      CrossedSquare(p, a, 4.24, kEighth, 6, -kQuarter, -6, out);
    });
  else
    AtEveryVertex(v, [&](PointD p, double t) {
      CrossedSquare(p, t, 1.4142 * f.s, -kEighth, 2 * f.s, kQuarter, 2 * f.s, out);
    });
}

// Screen: a 3 px crossed square; DXF: a square of side s hatched along the
// boundary with eleven strokes 0.1 s apart (the middle one twice).
void SmallSquaresAtVertices(const FigureFrame& f, std::span<const PointD> v, Out& out) {
  if (OnScreen(f)) {
    AtEveryVertex(v, [&](PointD p, double a) {
      CrossedSquare(p, a, 2.12, kEighth, 3, -kQuarter, -3, out);
    });
    return;
  }
  const double u = f.s;
  AtEveryVertex(v, [&](PointD p, double t) {
    const PointD a = Go(p, 0.5 * u, t), b = Go(p, 0.5 * u, t + 3.1415);
    for (int j = 0; j <= 5; ++j) {
      out.OffsetLine(-0.1 * j * u, a, b);
      out.OffsetLine(0.1 * j * u, a, b);
    }
  });
}

// A # mark parallel to the axes on every vertex.
void GridMarksAtVertices(const FigureFrame& f, std::span<const PointD> v, Out& out) {
  const bool screen = OnScreen(f);
  for (const PointD& p : v) {
    const double x = p.x, y = p.y;
    if (screen) {
      out.Line({x - 2, y - 4}, {x - 2, y + 5});
      out.Line({x + 2, y - 4}, {x + 2, y + 5});
      out.Line({x - 4, y - 2}, {x + 5, y - 2});
      out.Line({x - 4, y + 2}, {x + 5, y + 2});
    } else {
      const double a = 0.8 * f.s, b = 1.3 * f.s;
      out.Line({x - a, y - b}, {x - a, y + b});
      out.Line({x + a, y - b}, {x + a, y + b});
      out.Line({x - b, y - a}, {x + b, y - a});
      out.Line({x - b, y + a}, {x + b, y + a});
    }
  }
}

// ---- The arrows on the first edge ------------------------------------------

constexpr double kArrowBarb = 2.6179916666666667;  // 150 degrees
constexpr double kFeather = 2.443458888888889;     // 140 degrees

// Screen: 25 px from the first vertex toward the second, barbs of 5 and
// 7 px; with feathers three barbs at its tail.
void ScreenArrow(std::span<const PointD> v, bool feathers, Out& out) {
  const PointD p0 = v[0];
  const double a = Rad(p0, v[1]);
  const PointD t = Go(p0, 25, a);
  out.Line(p0, t);
  out.Add({Go(t, 5, a + kArrowBarb), t, Go(t, 7, a - kArrowBarb)});
  if (feathers)
    for (double s : {0.0, 4.0, 8.0}) {
      const PointD x = Go(p0, s, a);
      out.Line(x, Go(x, 6, a + kFeather));
    }
}

// DXF: 7 s long, barbs of s at 150 degrees; the direction measured from
// north toward east, or (barbs reversed) from east toward north.
void DxfArrow(const FigureFrame& f, std::span<const PointD> v, bool fromNorth, Out& out) {
  const double u = f.s;
  const PointD p0 = v[0], p1 = v[1];
  if (fromNorth) {
    const double t = Azimuth(p1.y - p0.y, p1.x - p0.x) * kDeg;
    auto go = [](PointD p, double l, double t) {
      return PointD{p.x + l * std::sin(t), p.y + l * std::cos(t)};
    };
    const PointD tip = go(p0, 7 * u, t);
    out.Line(p0, tip);
    out.Add({go(tip, u, t + kArrowBarb), tip, go(tip, u, t - kArrowBarb)});
    return;
  }
  const double t = Rad(p0, p1);
  const PointD tip = Go(p0, 7 * u, t);
  out.Line(p0, tip);
  out.Add({Go(tip, u, t + kArrowBarb), tip, Go(tip, u, t - kArrowBarb)});
}

void FeatheredArrowOnFirstEdge(const FigureFrame& f, std::span<const PointD> v, Out& out) {
  if (OnScreen(f)) return ScreenArrow(v, true, out);
  DxfArrow(f, v, false, out);
  const double u = f.s, t = Rad(v[0], v[1]);
  for (int i = 0; i < 3; ++i) {
    const PointD x = Go(v[0], i * u, t);
    out.Line(x, Go(x, u, t - kFeather));
  }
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
    case VertexFigureId::FlaredDoubleLineWithRungs: FlaredDoubleLineWithRungs(f, v, out); break;
    case VertexFigureId::FlaredSegmentWithRungs: FlaredSegmentWithRungs(f, v, out); break;
    case VertexFigureId::RingedDoubleLine: RingedDoubleLine(f, v, out); break;
    case VertexFigureId::DoubleArrowsIntoSegments: ArrowsIntoSegments(f, v, true, out); break;
    case VertexFigureId::ArrowsIntoSegments: ArrowsIntoSegments(f, v, false, out); break;
    case VertexFigureId::FlagsAtVertices: FlagsAtVertices(f, v, out); break;
    case VertexFigureId::RingedSegmentEnds: RingedSegmentEnds(f, v, out); break;
    case VertexFigureId::CrossedSquaresAtVertices: CrossedSquaresAtVertices(f, v, out); break;
    case VertexFigureId::SmallSquaresAtVertices: SmallSquaresAtVertices(f, v, out); break;
    case VertexFigureId::ArrowOnFirstEdge:
      if (OnScreen(f))
        ScreenArrow(v, false, out);
      else
        DxfArrow(f, v, true, out);
      break;
    case VertexFigureId::ArrowOnFirstEdgeBarbsReversed:
      if (OnScreen(f))
        ScreenArrow(v, false, out);
      else
        DxfArrow(f, v, false, out);
      break;
    case VertexFigureId::FeatheredArrowOnFirstEdge: FeatheredArrowOnFirstEdge(f, v, out); break;
    case VertexFigureId::GridMarksAtVertices: GridMarksAtVertices(f, v, out); break;
  }
}

}  // namespace qv
