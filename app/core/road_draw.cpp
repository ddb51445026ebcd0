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
#include "symbols/pixel_cut.h"

namespace qv {

namespace {

// Walks the elements of a road grid (StringGrid6 when vertical): one per
// filled row up to the grid's last filled row, at most kMaxRoadElements.
// Cells 1 and 2 are required numbers, the optional cells after them (three
// of StringGrid5, one of StringGrid6) count as 0 when empty.  store(i,
// values) receives the 1-based element number.  A blank row before the last
// element is skipped, or refused naming the grid.
template <class Store>
int32_t WalkRoadGrid(const TStringGrid& grid, bool vertical, BlankRows blanks, Store&& store) {
  const int optional = vertical ? 1 : 3;
  int32_t count = 0;
  const ListRows rows(grid, RoadGridColumns(vertical));
  rows.Walk(
      [&](int r) {
        if (count == kMaxRoadElements) return;
        double v[5] = {CellToFloat(grid, 1, r), CellToFloat(grid, 2, r), 0, 0, 0};
        for (int k = 0; k < optional; ++k) {
          if (!grid.Cell(3 + k, r).empty()) v[2 + k] = CellToFloat(grid, 3 + k, r);
        }
        store(++count, v);
      },
      [&](int r) {
        if (blanks == BlankRows::Refuse && count < kMaxRoadElements)
          RefuseBlankRow(std::string(RoadGridName(vertical)) + " 第 " + IntToStr(r) + " 行", rows.Last());
      });
  return count;
}

}  // namespace

int32_t RefillRoadFromGrid(TROAD& road, const TStringGrid& grid, int coordinateOrder,
                           BlankRows blanks) {
  road.hCount = 0;
  road.hCount = WalkRoadGrid(grid, false, blanks, [&](int32_t i, const double* v) {
    road.ipN[i] = coordinateOrder == 1 ? v[1] : v[0];
    road.ipE[i] = coordinateOrder == 1 ? v[0] : v[1];
    road.ipCol3[i] = v[2];
    road.ipCol4[i] = v[3];
    road.ipCol5[i] = v[4];
    road.hCount = i;  // rows before a bad cell are kept
  });
  return road.hCount;
}

int32_t RefillRoadVerticalFromGrid(TROAD& road, const TStringGrid& grid, BlankRows blanks) {
  road.vCount = 0;
  road.vCount = WalkRoadGrid(grid, true, blanks, [&](int32_t i, const double* v) {
    road.vCol1[i] = v[0];
    road.vCol2[i] = v[1];
    road.vCol3[i] = v[2];
    road.vCount = i;
  });
  return road.vCount;
}

namespace {

int32_t RoadCount(const TROAD& road) { return std::clamp(road.hCount, 0, kMaxRoadElements); }

}  // namespace

int32_t DrawRoad(const TROAD& road, DeviceContext& dc, const ViewState& view, int W, int H,
                 double metresPerUnit) {
  const int32_t n = RoadCount(road);
  if (n < 2) return 1;
  // Pixel products (x, and the north product that y is H minus), as doubles,
  // cut to the image with a margin.
  std::vector<WalkPoint> products(n);
  for (int32_t i = 1; i <= n; ++i)
    products[i - 1] = {ScreenXf(view, road.ipE[i] * metresPerUnit),
                       (road.ipN[i] * metresPerUnit - view.ViewOriginX) * view.ViewScale};
  constexpr double kMargin = 4096;
  const WalkBounds box{-kMargin, -kMargin, W + kMargin, H + kMargin};
  std::vector<TPoint> pixels;
  std::vector<WalkPoint> run;
  DrawCutPolyline(
      dc, products, box,
      [H](WalkPoint p) { return TPoint{SaturatePixel(p.x), H - SaturatePixel(p.y)}; }, pixels,
      run);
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
