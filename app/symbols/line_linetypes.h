// The dash pattern of a line symbol's linetype, for the template pieces:
// taken from the row's screen body, so that a CAD program shows each line
// written as one entity with a rhythm like the map view's.
//
// One documented ratio: kLinetypeUnitsPerPixel drawing units per screen
// pixel at linetype scale 1 (u = 5 px becomes 1, the size unit s at the
// default output scale), so a pattern drawn at the entity's scale s has the
// proportions of the screen symbol.  Rows written at the scale 1.0 take the
// same pattern (s is 1 at the default output scale); rows written at
// wm / 1.414213 have their pattern in units of that scale (screen sizes in
// w become multiples of wm).
//
// A pattern is dashes along the line (positive), gaps (negative) and dots
// (0): dashes and the strokes of the row's tick series that run along the
// line (on it or beside it) keep their lengths; perpendicular ticks and
// circles, which a simple linetype cannot draw, become dots with a short
// gap on either side; a row with a solid base line is a long dash between
// those dots.  A plain row, or one without a rhythm, is continuous (no
// elements).
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

constexpr double kLinetypeUnitsPerPixel = 0.2;

struct LinetypePattern {
  // Whether the row writes its whole line as one entity with its linetype
  // (otherwise the linetype only names the code).
  bool entity = false;
  std::vector<double> elements;  // empty: continuous
};

LinetypePattern LineRowLinetype(int32_t row);

}  // namespace qv
