// The points of the known-point and stake-out grids as the map shows them,
// shared by the redraw and the drawing's DXF export.
#pragma once

#include "core/grid_cells.h"
#include "core/units.h"
#include "core/view.h"
#include "platform/components.h"
#include "platform/text.h"

namespace qv {

// The columns of a point list (StringGrid1 or StringGrid2): name, code,
// the plan coordinates and the elevation.
constexpr DataColumns kPointListColumns{0, 5};

// Calls fn(row) for each row of a point list that holds data, up to its last
// filled row; a blank row between them is skipped.
template <class Fn>
void ForEachGridPointRow(const TStringGrid& g, Fn&& fn) {
  ListRows(g, kPointListColumns).ForEachFilled(fn);
}

// The columns of a list grid's north and east cells by the coordinate order.
inline int GridNorthColumn(const Units& units) { return units.CoordinateOrder == 1 ? 3 : 2; }
inline int GridEastColumn(const Units& units) { return units.CoordinateOrder == 1 ? 2 : 3; }

// Calls fn(north, east, row) for each point of a list grid: the plan
// coordinates in columns 2 and 3 by the coordinate order, converted from the
// display length unit to metres.  A coordinate cell that is not a number
// raises EConvertError naming the cell (the points before it have been
// passed).
template <class Fn>
void ForEachGridPoint(const TStringGrid& g, const Units& units, Fn&& fn) {
  const double k = MetresPerDisplayUnit(units.LengthUnit);
  const int nCol = GridNorthColumn(units), eCol = GridEastColumn(units);
  ForEachGridPointRow(g, [&](int r) {
    fn(CellToFloat(g, nCol, r) * k, CellToFloat(g, eCol, r) * k, r);
  });
}

}  // namespace qv
