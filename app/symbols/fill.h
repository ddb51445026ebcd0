// The fill of an area: point symbols on a lattice inside the area's outline.
//
// The lattice is anchored at the lower bounds of the outline's box (every
// outline point but the last): column i lies at x = i dx + minX, row j at
// y = j dy + minY, and the even rows (the first included) are shifted by
// half the column spacing.  A node is inside when the even-odd test of
// PointInPolygon over the outline's edges (first point to last, the ring as
// stored) gives 1.  The nodes are visited column by column, each column by
// ascending rows: on the screen (y downwards) from the top, on the ground
// (y = north) from the south.
//
// The work is the lattice's columns taken as spans: the outline's edges are
// cut once per column they cross, and a column's nodes are told inside or
// outside by counting those cuts, with the same arithmetic as
// PointInPolygon, so the result is node for node the point-in-polygon test
// at the cost of the cuts and the nodes visited.  A window restricts the
// visit to the nodes near a box (the view on the screen) without moving the
// lattice; the ground fill visits the whole lattice, which the caller bounds
// first (FillWork).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace qv {

struct FillLattice {
  double dx = 0, dy = 0;    // column and row spacing (positive)
  double shift = 0;         // added to x on the even rows
  double minX = 0, minY = 0;
  // Last column and row index (whole numbers held as doubles: a lattice over
  // a far vertex may have more columns than any integer type counts); -1
  // when the lattice is empty.
  double lastColumn = -1, lastRow = -1;

  bool Empty() const { return lastColumn < 0 || lastRow < 0; }
  // Number of nodes of the whole lattice, as a double.
  double Nodes() const { return Empty() ? 0.0 : (lastColumn + 1) * (lastRow + 1); }
};

// The lattice of a fill with column spacing dx and row spacing dy over the
// outline (xs, ys).  A negative dx asks for the shift |dx x 0.5| of the even
// rows (the spacing is then |dx|); a non-negative dx shifts nothing.  Empty
// for fewer than two outline points, a spacing that is not positive, or
// bounds that are not finite.
FillLattice MakeFillLattice(std::span<const double> xs, std::span<const double> ys, double dx,
                            double dy);

// The same lattice with its nodes kept to those within the box [x0, x1] x
// [y0, y1]: where the outline reaches beyond the box, the lattice is
// anchored anew at its first column at or before x0 (its first even row at
// or before y0, so the even rows stay the shifted ones) and ends at the
// box, so the nodes near the box keep their places, to the rounding of the
// far anchor, however far the outline reaches.  The lattice of
// MakeFillLattice when the outline's box lies within it.
FillLattice MakeFillLatticeWithin(std::span<const double> xs, std::span<const double> ys,
                                  double dx, double dy, double x0, double y0, double x1,
                                  double y1);

// A range of column and row indices (inclusive) of a lattice.
struct FillWindow {
  double firstColumn = 0, lastColumn = -1, firstRow = 0, lastRow = -1;
  bool Empty() const { return lastColumn < firstColumn || lastRow < firstRow; }
};

// The whole lattice.
FillWindow WholeFillWindow(const FillLattice& lattice);
// The nodes whose position lies within the box [x0, x1] x [y0, y1] (and
// possibly a few beyond it); the lattice stays where it is.
FillWindow FillWindowWithin(const FillLattice& lattice, double x0, double y0, double x1, double y1);

// The work a fill of the whole lattice costs: its nodes, and the cuts of
// the outline's edges by its columns.
struct FillWork {
  double nodes = 0, cuts = 0;
};
FillWork EstimateFillWork(const FillLattice& lattice, std::span<const double> xs);

// Calls node(x, y) for every lattice node of the window inside the outline,
// column by column, each column by ascending rows.  cuts is scratch, reused
// from call to call for its capacity.
struct FillCut {
  int64_t column;  // 2 i, plus 1 for the shifted column of the even rows
  double y;
};
void ForEachFillNode(const FillLattice& lattice, const FillWindow& window,
                     std::span<const double> xs, std::span<const double> ys,
                     std::vector<FillCut>& cuts, const std::function<void(double, double)>& node);

}  // namespace qv
