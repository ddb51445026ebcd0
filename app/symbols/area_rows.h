// The area symbols as a table: for each boundary row (a row of the
// line-symbol table) its screen body and its DXF body, side by side, in the
// notation of symbols/line_steps.h, run by the same engine as the line
// symbols.  Rows 0 to 277 have their own boundary; every other row draws
// the plain outline (the base line on the screen, one entity in DXF).
//
// An area's body works on the area's own outline: "base line" is the
// outline by shape (smooth curve, circle through the first three vertices,
// or polyline); "curve points only" computes the curve without drawing it
// (a polyline draws nothing, a smooth curve of two or three vertices its
// straight outline); "curve points only, or the Polyline of a polyline"
// draws a polyline's outline.  "count := n" keeps the first n vertices for
// the rest of the body and for the fill that follows; the record is never
// changed.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "symbols/line_rows.h"

namespace qv {

constexpr int kAreaRowCount = 278;

// The table as written, and read into steps (once, on first use).
std::span<const LineRowEntry> AreaRowEntries();
const std::vector<LineRow>& AreaRows();
// The body of a boundary row; null for a row without one (the plain
// outline).
const LineRow* FindAreaRow(int32_t symbol);
// The plain outline's body.
const LineRow& PlainAreaRow();

}  // namespace qv
