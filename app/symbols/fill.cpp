#include "symbols/fill.h"

#include <algorithm>
#include <cmath>

#include "core/geometry.h"

namespace qv {

namespace {

// The lattice over the box [minX, maxX] x [minY, maxY]; empty where it is
// not finite.
FillLattice LatticeOver(double minX, double minY, double maxX, double maxY, double dx, double dy,
                        double shift) {
  FillLattice l;
  const double nx = std::trunc((maxX - minX) / dx), ny = std::trunc((maxY - minY) / dy);
  if (!std::isfinite(nx) || !std::isfinite(ny) || nx < 0 || ny < 0) return l;
  l.dx = dx;
  l.dy = dy;
  l.shift = shift;
  l.minX = minX;
  l.minY = minY;
  l.lastColumn = nx;
  l.lastRow = ny;
  return l;
}

// The spacings of a lattice (false: no lattice) and the box of every
// outline point but the last.
bool LatticeBox(std::span<const double> xs, std::span<const double> ys, double& dx, double& dy,
                double& shift, double box[4]) {
  const size_t n = std::min(xs.size(), ys.size());
  if (n < 2) return false;
  shift = 0;
  if (dx < 0) {
    shift = std::fabs(dx * 0.5);
    dx = std::fabs(dx);
  }
  if (!(dx > 0) || !(dy > 0) || !std::isfinite(dx) || !std::isfinite(dy)) return false;
  double minX = 999999999.0, minY = 999999999.0, maxX = -999999999.0, maxY = -999999999.0;
  for (size_t i = 0; i + 1 < n; ++i) {
    minX = std::min(minX, xs[i]);
    maxX = std::max(maxX, xs[i]);
    minY = std::min(minY, ys[i]);
    maxY = std::max(maxY, ys[i]);
  }
  box[0] = minX, box[1] = minY, box[2] = maxX, box[3] = maxY;
  return true;
}

}  // namespace

FillLattice MakeFillLattice(std::span<const double> xs, std::span<const double> ys, double dx,
                            double dy) {
  double shift, b[4];
  if (!LatticeBox(xs, ys, dx, dy, shift, b)) return {};
  return LatticeOver(b[0], b[1], b[2], b[3], dx, dy, shift);
}

FillLattice MakeFillLatticeWithin(std::span<const double> xs, std::span<const double> ys,
                                  double dx, double dy, double x0, double y0, double x1,
                                  double y1) {
  double shift, b[4];
  if (!LatticeBox(xs, ys, dx, dy, shift, b)) return {};
  // The first column at or before x0, the first even row at or before y0
  // (fmod is exact: only the difference from a far anchor is rounded).
  const double minX = b[0] < x0 ? x0 - std::fmod(x0 - b[0], dx) : b[0];
  const double minY = b[1] < y0 ? y0 - std::fmod(y0 - b[1], 2 * dy) : b[1];
  return LatticeOver(minX, minY, std::min(b[2], x1), std::min(b[3], y1), dx, dy, shift);
}

FillWindow WholeFillWindow(const FillLattice& l) {
  if (l.Empty()) return {};
  return {0, l.lastColumn, 0, l.lastRow};
}

FillWindow FillWindowWithin(const FillLattice& l, double x0, double y0, double x1, double y1) {
  if (l.Empty() || !(x0 <= x1) || !(y0 <= y1)) return {};
  // One index of slack on each side keeps the floating divisions from
  // dropping a node at the box's edge.
  FillWindow w;
  w.firstColumn = std::max(0.0, std::floor((x0 - l.minX - l.shift) / l.dx) - 1);
  w.lastColumn = std::min(l.lastColumn, std::ceil((x1 - l.minX) / l.dx) + 1);
  w.firstRow = std::max(0.0, std::floor((y0 - l.minY) / l.dy) - 1);
  w.lastRow = std::min(l.lastRow, std::ceil((y1 - l.minY) / l.dy) + 1);
  if (!(w.firstColumn <= w.lastColumn) || !(w.firstRow <= w.lastRow)) return {};
  return w;
}

namespace {

// The column indices [first, last] within the window whose x may fall
// within [lo, hi], for the column set offset by off.
bool ColumnRange(const FillLattice& l, const FillWindow& w, double lo, double hi, double off,
                 double& first, double& last) {
  first = std::max(w.firstColumn, std::floor((lo - l.minX - off) / l.dx) - 1);
  last = std::min(w.lastColumn, std::ceil((hi - l.minX - off) / l.dx) + 1);
  return first <= last;
}

}  // namespace

FillWork EstimateFillWork(const FillLattice& l, std::span<const double> xs) {
  FillWork work;
  if (l.Empty()) return work;
  work.nodes = l.Nodes();
  const FillWindow w = WholeFillWindow(l);
  for (size_t k = 0; k + 1 < xs.size(); ++k) {
    const double lo = std::min(xs[k], xs[k + 1]), hi = std::max(xs[k], xs[k + 1]) + 1e-8;
    double first, last;
    for (double off : {0.0, l.shift})
      if (ColumnRange(l, w, lo, hi, off, first, last)) work.cuts += last - first + 1;
  }
  return work;
}

void ForEachFillNode(const FillLattice& l, const FillWindow& w, std::span<const double> xs,
                     std::span<const double> ys, std::vector<FillCut>& cuts,
                     const std::function<void(double, double)>& node) {
  // Column numbers beyond 2^52 are not whole doubles any more; below it the
  // indices are counted as integers.
  constexpr double kMaxIndex = 4503599627370496.0;
  if (l.Empty() || w.Empty() || !(w.lastColumn < kMaxIndex) || !(w.lastRow < kMaxIndex)) return;
  const size_t n = std::min(xs.size(), ys.size());
  cuts.clear();
  // Cut every edge by the columns it may cross, with the test's own
  // arithmetic (the column's x computed as the node's).
  for (size_t k = 0; k + 1 < n; ++k) {
    const double lo = std::min(xs[k], xs[k + 1]), hi = std::max(xs[k], xs[k + 1]) + 1e-8;
    for (int shifted = 0; shifted < 2; ++shifted) {
      double first, last;
      if (!ColumnRange(l, w, lo, hi, shifted ? l.shift : 0.0, first, last)) continue;
      for (int64_t c = static_cast<int64_t>(first); c <= static_cast<int64_t>(last); ++c) {
        const double i = static_cast<double>(c);
        double x = i * l.dx + l.minX;
        if (shifted) x += l.shift;
        double yAt;
        // A cut at no number never counts (y < yAt is false for it).
        if (EdgeCrossingAt(x, xs[k], ys[k], xs[k + 1], ys[k + 1], yAt) && !std::isnan(yAt))
          cuts.push_back({c * 2 + shifted, yAt});
      }
    }
  }
  std::sort(cuts.begin(), cuts.end(), [](const FillCut& a, const FillCut& b) {
    return a.column != b.column ? a.column < b.column : a.y < b.y;
  });
  // Per column: a node at y is inside when an odd number of cuts lie above
  // it (y < yAt).  The rows ascend, so a cursor over the column's sorted
  // cuts counts those at or below y.
  auto columnCuts = [&](int64_t c, size_t& begin, size_t& end) {
    auto it = std::lower_bound(cuts.begin(), cuts.end(), c,
                               [](const FillCut& a, int64_t v) { return a.column < v; });
    begin = static_cast<size_t>(it - cuts.begin());
    end = begin;
    while (end < cuts.size() && cuts[end].column == c) ++end;
  };
  const int64_t firstRow = static_cast<int64_t>(w.firstRow);
  const int64_t lastRow = static_cast<int64_t>(w.lastRow);
  for (int64_t column = static_cast<int64_t>(w.firstColumn);
       column <= static_cast<int64_t>(w.lastColumn); ++column) {
    const double i = static_cast<double>(column);
    const int64_t c = column * 2;
    size_t b[2], e[2];
    columnCuts(c, b[0], e[0]);      // odd rows
    columnCuts(c + 1, b[1], e[1]);  // even rows (shifted)
    if (b[0] == e[0] && b[1] == e[1]) continue;
    size_t cursor[2] = {b[0], b[1]};
    const double x0 = i * l.dx + l.minX;
    for (int64_t row = firstRow; row <= lastRow; ++row) {
      const double j = static_cast<double>(row);
      const int s = row % 2 == 0 ? 1 : 0;
      if (b[s] == e[s]) continue;
      const double y = j * l.dy + l.minY;
      while (cursor[s] < e[s] && cuts[cursor[s]].y <= y) ++cursor[s];
      if ((e[s] - cursor[s]) % 2 == 1) node(s ? x0 + l.shift : x0, y);
    }
  }
}

}  // namespace qv
