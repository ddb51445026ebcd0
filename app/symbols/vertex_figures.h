// The boundary figures of the areas that are drawn from the vertices
// themselves rather than along the walked outline: the bands on the first
// edges (forks, rungs, ringed corners), the marks on every segment or
// vertex (arrows into long segments, rings at the segment ends, flags,
// crossed or hatched squares, grid marks) and the arrows on the first edge.
// The marks and the arrows are those the line figures draw
// (symbols/line_figure_marks.h) under the areas' names.  Each is one
// function with its screen side and its DXF side, computed from
// the vertices into polylines and circles (FigurePaths: a circle is a path
// marked round, given by the box it is inscribed in); the caller draws them
// (truncated to pixels) or writes them (one LWPOLYLINE or CIRCLE each).
//
// Coordinates and turns as in symbols/line_figures.h: floating pixels (x
// right, y down) on the screen, (east, north) in DXF.  A figure that needs
// three vertices adds nothing for fewer; no figure reads past the vertices
// it is given.  Points that are not finite are never added.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "symbols/line_figures.h"

namespace qv {

using PointD = WalkPoint;

enum class VertexFigureId : uint8_t {
  FlaredDoubleLineWithRungs,    // two parallels with splayed ends and three rungs at each end
  FlaredSegmentWithRungs,       // the first edge with forks and short rungs near its ends
  RingedDoubleLine,             // two parallels with ringed corners and rungs
  DoubleArrowsIntoSegments,     // double arrows at both ends of every long segment
  ArrowsIntoSegments,           // single arrows at both ends of every long segment
  FlagsAtVertices,              // a flag on the left of every vertex
  RingedSegmentEnds,            // small rings and end strokes on every long segment
  CrossedSquaresAtVertices,     // a square with both diagonals on every vertex
  SmallSquaresAtVertices,       // a small crossed (DXF: hatched) square on every vertex
  ArrowOnFirstEdge,             // an arrow from the first vertex toward the second
  ArrowOnFirstEdgeBarbsReversed,  // the same arrow, its barbs in the other order (DXF)
  FeatheredArrowOnFirstEdge,    // the arrow with three feathers at its tail
  GridMarksAtVertices,          // a # mark parallel to the axes on every vertex
};

// The figure's name in the row notation ("arrows into every long segment").
std::string_view VertexFigureName(VertexFigureId id);
std::optional<VertexFigureId> FindVertexFigure(std::string_view name);
// How many vertices the figure needs; it uses the first that many, or all
// of them for the figures on every segment or vertex (0 here).
int VertexFigureNeeds(VertexFigureId id);

// The figure from the vertices v onto out (cleared first).
void BuildVertexFigure(VertexFigureId id, const FigureFrame& f, std::span<const PointD> v,
                       FigurePaths& out);

}  // namespace qv
