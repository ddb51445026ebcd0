// The line figures made of marks: bars across the ends of a double line or
// a segment, a band with circled corners hatched across, circles at the
// vertices with arrows or dots near the ends of every segment, boxes at the
// vertices, squares at the vertices, a direction arrow on the first segment
// and hash marks at the vertices.  Each is one function with its screen side
// and its DXF side, in the coordinates and turns of line_figures.h: screen
// points in floating pixels (truncated only when drawn), DXF points in east
// and north; turns clockwise as seen on the map.
//
// Directions are the Azimuth of a segment's differences in radians with pi
// taken as 3.14159, as the system has always drawn them; a segment of zero
// length has the direction 270 degrees.
#pragma once

#include <span>

#include "symbols/line_figures.h"

namespace qv {

// The double line of FlaredDoubleLine with three bars across each end, the
// outer ones on the ends: 3 px / s apart.
void FlaredDoubleLineBarredEnds(const FigureFrame& f, const WalkPoint v[3], FigurePaths& out);

// The segment v1-v2 with its ends flared on both sides and three bars
// across it near each end, 3 px / s apart beginning 3 px / s inside the end.
// On the screen the bars run from 2 px left of the line to 4 px right of it,
// in DXF from 0.5s right to 0.5s left.
void FlaredSegmentBarredEnds(const FigureFrame& f, const WalkPoint v[2], FigurePaths& out);

// The segment v1-v2 and its parallel through v3 with a circle on each of the
// four corners (2 px / 0.4s), hatched across every 6 px / 1.6s.  In DXF the
// two long sides stop at the circles.
void CircledHatchedBand(const FigureFrame& f, const WalkPoint v[3], FigurePaths& out);

enum class SegmentEndMarks {
  DoubleArrows,  // a shaft with two arrowheads pointing away from each vertex
  Arrows,        // a shaft with one arrowhead
  Dots,          // a shaft with a dot
};
// A circle at every vertex (2 px / 0.5s) and, on every segment long enough
// (more than 25 px; in DXF 5s for the arrows and 25 drawing units for the
// dots), the marks near both of its ends; a shorter segment is drawn whole
// (in DXF cut back to the circles).
void VertexCirclesWithMarks(const FigureFrame& f, std::span<const WalkPoint> v,
                            SegmentEndMarks marks, FigurePaths& out);

// A box on the left of every vertex (6 px by 3 px / 2s by s), the last one
// turned like the last segment; in DXF each box holds a zig-zag.
void VertexBoxes(const FigureFrame& f, std::span<const WalkPoint> v, FigurePaths& out);

// A square with both diagonals centred on every vertex, its sides along and
// across the segment that leaves the vertex (the last vertex: the last
// segment): 6 px / 2s.  The small squares are 3 px on the screen and in DXF
// squares of side s ruled along the segment 0.1s apart.
void VertexSquares(const FigureFrame& f, std::span<const WalkPoint> v, bool small,
                   FigurePaths& out);

enum class ArrowHead {
  RightBarbFirst,  // the head written from its barb on the right
  LeftBarbFirst,   // the head written from its barb on the left
  Feathered,       // as LeftBarbFirst, with three feathers at the tail
};
// An arrow from v1 towards v2 of a fixed length (25 px / 7s), whatever the
// segment's length; barbs turned 150 degrees (5 and 7 px / s).
void DirectionArrow(const FigureFrame& f, const WalkPoint v[2], ArrowHead head, FigurePaths& out);

// Two bars each way across every vertex along the screen's axes (east and
// north in DXF), whatever the line's direction.
void VertexHashMarks(const FigureFrame& f, std::span<const WalkPoint> v, FigurePaths& out);

}  // namespace qv
