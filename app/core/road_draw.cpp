#include <algorithm>
#include <cmath>
#include <vector>

#include "core/dxf_context.h"
#include "core/grid_cells.h"
#include "core/road_view.h"
#include "core/view.h"
#include "platform/components.h"
#include "platform/device_context.h"
#include "platform/text.h"

namespace qv {

namespace {

// Walks the data rows of a road grid: rows from 1 while cell 1 or cell 2 is
// filled, at most kMaxRoadElements.  Cells 1 and 2 are required numbers,
// the optional cells 3 .. 2 + optional count as 0 when empty.  store(i,
// values) receives the 1-based element number.
template <class Store>
int32_t WalkRoadGrid(const TStringGrid& grid, int optional, Store&& store) {
  int32_t count = 0;
  for (int r = 1; r < grid.RowCount() && count < kMaxRoadElements; ++r) {
    const std::string& c1 = grid.Cell(1, r);
    const std::string& c2 = grid.Cell(2, r);
    if (c1.empty() && c2.empty()) break;
    double v[5] = {CellToFloat(grid, 1, r), CellToFloat(grid, 2, r), 0, 0, 0};
    for (int k = 0; k < optional; ++k) {
      if (!grid.Cell(3 + k, r).empty()) v[2 + k] = CellToFloat(grid, 3 + k, r);
    }
    store(++count, v);
  }
  return count;
}

}  // namespace

int32_t RefillRoadFromGrid(TROAD& road, const TStringGrid& grid, int coordinateOrder) {
  road.hCount = 0;
  road.hCount = WalkRoadGrid(grid, 3, [&](int32_t i, const double* v) {
    road.ipN[i] = coordinateOrder == 1 ? v[1] : v[0];
    road.ipE[i] = coordinateOrder == 1 ? v[0] : v[1];
    road.ipCol3[i] = v[2];
    road.ipCol4[i] = v[3];
    road.ipCol5[i] = v[4];
    road.hCount = i;  // rows before a bad cell are kept
  });
  return road.hCount;
}

int32_t RefillRoadVerticalFromGrid(TROAD& road, const TStringGrid& grid) {
  road.vCount = 0;
  road.vCount = WalkRoadGrid(grid, 1, [&](int32_t i, const double* v) {
    road.vCol1[i] = v[0];
    road.vCol2[i] = v[1];
    road.vCol3[i] = v[2];
    road.vCount = i;
  });
  return road.vCount;
}

namespace {

// Clips the segment a-b (pixels as doubles) to the box; false when nothing
// of it lies inside (Liang-Barsky).
bool ClipToBox(double& ax, double& ay, double& bx, double& by, double x0, double y0, double x1,
               double y1) {
  double t0 = 0, t1 = 1, dx = bx - ax, dy = by - ay;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  double nax = ax + t0 * dx, nay = ay + t0 * dy;
  bx = ax + t1 * dx;
  by = ay + t1 * dy;
  ax = nax;
  ay = nay;
  return std::isfinite(ax) && std::isfinite(ay) && std::isfinite(bx) && std::isfinite(by);
}

int32_t RoadCount(const TROAD& road) { return std::clamp(road.hCount, 0, kMaxRoadElements); }

}  // namespace

int32_t DrawRoad(const TROAD& road, DeviceContext& dc, const ViewState& view, int W, int H,
                 double metresPerUnit) {
  const int32_t n = RoadCount(road);
  if (n < 2) return 1;
  // Pixel products (x, and the north product that y is H minus), as doubles.
  std::vector<double> px(n + 1), pn(n + 1);
  bool inside = true;
  constexpr double kMargin = 4096;
  const double x0 = -kMargin, x1 = W + kMargin, n0 = -kMargin, n1 = H + kMargin;
  for (int32_t i = 1; i <= n; ++i) {
    px[i] = ScreenXf(view, road.ipE[i] * metresPerUnit);
    pn[i] = (road.ipN[i] * metresPerUnit - view.ViewOriginX) * view.ViewScale;
    if (!(px[i] >= x0 && px[i] <= x1 && pn[i] >= n0 && pn[i] <= n1)) inside = false;
  }
  auto pixel = [H](double x, double p) { return TPoint{SaturatePixel(x), H - SaturatePixel(p)}; };
  std::vector<TPoint> pts;
  pts.reserve(n);
  if (inside) {
    for (int32_t i = 1; i <= n; ++i) pts.push_back(pixel(px[i], pn[i]));
    dc.Polyline(pts);
    return 1;
  }
  // Some point lies far outside the image: draw the visible pieces.
  for (int32_t i = 1; i < n; ++i) {
    double ax = px[i], ap = pn[i], bx = px[i + 1], bp = pn[i + 1];
    bool clippedStart = !(ax >= x0 && ax <= x1 && ap >= n0 && ap <= n1);
    if (!ClipToBox(ax, ap, bx, bp, x0, n0, x1, n1)) {
      dc.Polyline(pts);
      pts.clear();
      continue;
    }
    if (clippedStart || pts.empty()) {
      dc.Polyline(pts);
      pts.clear();
      pts.push_back(pixel(ax, ap));
    }
    pts.push_back(pixel(bx, bp));
  }
  dc.Polyline(pts);
  return 1;
}

int32_t WriteRoadDxf(const TROAD& road, DxfWriter& w, double metresPerUnit) {
  const int32_t n = RoadCount(road);
  if (n <= 0) return 1;
  w.BeginEntity("LWPOLYLINE", true);
  w.Str(100, "AcDbEntity");
  w.Str(8, "0");
  w.Str(62, "0");
  w.Str(6, "1");
  w.Real(48, 1.0);
  w.Str(100, "AcDbPolyline");
  w.Int(90, n);
  w.Str(70, " 0");
  // The road's own width: a thin line, whatever width the writer before it
  // left behind.
  w.Width(0.0);
  for (int32_t i = 1; i <= n; ++i) {
    w.Real(10, road.ipE[i] * metresPerUnit);
    w.Real(20, road.ipN[i] * metresPerUnit);
  }
  return 1;
}

}  // namespace qv
