// The small geometry the figures are built with (symbols/line_figures.h,
// line_figure_marks.h, vertex_figures.h), in their coordinates: screen
// points in floating pixels, DXF points in east and north.  Directions are
// the Azimuth of a segment's differences in radians with pi taken as
// 3.14159, as the system has always drawn them.
#pragma once

#include <cmath>

#include "core/geometry.h"
#include "symbols/line_figures.h"

namespace qv::figure {

constexpr double kPi = 3.14159;
constexpr double kDegree = kPi / 180;  // 0.017453277777777776

inline bool OnScreen(const FigureFrame& f) { return f.side == FigureSide::Screen; }

inline double Sign(double v) { return v >= 0 ? 1.0 : -1.0; }

// The direction of travel from a to b in radians.
inline double Direction(WalkPoint a, WalkPoint b) {
  return Azimuth(b.x - a.x, b.y - a.y) * kDegree;
}

// The point len from p at the angle phi (radians) of the figure's own
// coordinates.
inline WalkPoint At(WalkPoint p, double phi, double len) {
  return {p.x + len * std::cos(phi), p.y + len * std::sin(phi)};
}

// The segment a-b moved by OffsetSegment(d).
inline void Offset(double d, WalkPoint a, WalkPoint b, WalkPoint& oa, WalkPoint& ob) {
  OffsetSegment(d, a.x, a.y, b.x, b.y, oa.x, oa.y, ob.x, ob.y);
}

// The start of the segment a-b moved by OffsetSegment(d).
inline WalkPoint OffsetStart(double d, WalkPoint a, WalkPoint b) {
  WalkPoint oa, ob;
  Offset(d, a, b, oa, ob);
  return oa;
}

}  // namespace qv::figure
