// The points of the known-point and stake-out grids as the map shows them,
// shared by the redraw and the drawing's DXF export.
#pragma once

#include "core/grid_cells.h"
#include "core/units.h"
#include "core/view.h"
#include "platform/components.h"
#include "platform/text.h"

namespace qv {

// Calls fn(row) for each row of a list grid (StringGrid1 or StringGrid2)
// that holds a point: rows from 1 up to the first row whose columns 0 to 4
// are all empty.
template <class Fn>
void ForEachGridPointRow(const TStringGrid& g, Fn&& fn) {
  for (int r = 1; r < g.RowCount(); ++r) {
    bool empty = true;
    for (int c = 0; c <= 4 && empty; ++c) empty = g.Cell(c, r).empty();
    if (empty) break;
    fn(r);
  }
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
