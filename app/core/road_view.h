// The road alignment on the map and in the drawing's DXF file, and the one
// rule by which the road is refilled from its grids (used by the project
// save, the map redraw and the DXF export alike).
#pragma once

#include <cstdint>

#include "core/grid_cells.h"
#include "core/road.h"

namespace qv {

class DeviceContext;
class DxfWriter;
class TStringGrid;
struct ViewState;

// The columns of a road grid that hold an element: 1 to 5 of StringGrid5,
// 1 to 3 of StringGrid6.  Column 0 shows the element's number, which no
// reader takes: a row with nothing else is a blank row.
inline DataColumns RoadGridColumns(bool vertical) { return {1, vertical ? 4 : 6}; }

// Refills the horizontal elements from StringGrid5, one element per filled
// row up to the grid's last filled row, at most 255 of them.  Cells 1 and 2
// are the intersection point (north first for coordinate order 0, east
// first for 1) and must be numbers; empty cells 3 to 5 count as 0.  A cell
// that is not a number raises EConvertError (rows before it are kept).  A
// blank row between elements is skipped, or, with BlankRows::Refuse (the
// save), raises Exception naming it.  Values stay in the display length
// unit.  Returns hCount.
int32_t RefillRoadFromGrid(TROAD& road, const TStringGrid& grid, int coordinateOrder,
                           BlankRows blanks = BlankRows::Skip);
// Refills the vertical elements from StringGrid6 by the same rule: cells 1
// and 2 must be numbers, an empty cell 3 counts as 0.  Returns vCount.
int32_t RefillRoadVerticalFromGrid(TROAD& road, const TStringGrid& grid,
                                   BlankRows blanks = BlankRows::Skip);

// The road's drawing on the map: one polyline through intersection points 1
// .. hCount with the device context's pen, nothing for fewer than two.  The
// points are converted to metres by metresPerUnit and projected with the
// image height H; segments are clipped to the image (with a margin) in
// floating point, so a far point or a deep zoom keeps each segment's
// direction.  Returns 1.
int32_t DrawRoad(const TROAD& road, DeviceContext& dc, const ViewState& view, int W, int H,
                 double metresPerUnit);
// The road's polyline in the drawing's DXF file: one open LWPOLYLINE on
// layer "0", colour 0, linetype "1", width 0, its vertices (east, north) in
// metres; nothing when the road has no intersection point.  Returns 1.
int32_t WriteRoadDxf(const TROAD& road, DxfWriter& w, double metresPerUnit);

}  // namespace qv
