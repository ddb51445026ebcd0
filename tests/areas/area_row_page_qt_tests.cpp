// A page of the area symbols 157 to 277, each on a small quadrilateral
// labelled with its row, drawn through the map image's painter: every row
// shows something in its cell.  With QV_SYMBOL_PAGE=DIR the page is kept as
// DIR/area_rows_157.png, and its DXF as DIR/area_rows_157.dxf, to be looked
// at.
#include <gtest/gtest.h>

#include "core/map_model.h"
#include "core/view.h"
#include "qt/symbol_page.h"
#include "symbols/area_feature.h"
#include "symbols/feature_dxf.h"
#include "symbols/area_rows.h"

namespace qv {
namespace {

constexpr test::SymbolPageLayout kPage{157, kAreaRowCount - 157, 11, 120, 100};

TEST(AreaRowPage, EveryLateRowShowsOnItsArea) {
  MapModel map;
  ViewState view;  // 1 px per metre; north H - y, east x
  const int W = kPage.Width(), H = kPage.Height();
  int next = 0;
  std::vector<TPOLYGON> areas;
  const QImage img = test::DrawSymbolPage(kPage, [&](QPainterDC& dc, int row, int x, int y) {
    const double px[5][2] = {{x + 20.0, y + 30.0}, {x + 100.0, y + 30.0}, {x + 90.0, y + 85.0},
                             {x + 25.0, y + 80.0}, {x + 20.0, y + 30.0}};
    TPOLYGON a;
    a.symbol = row;
    a.fillSymbol = -1;
    for (const auto& p : px) {
      map.PointArray[next].east = p[0];
      map.PointArray[next].north = H - p[1];
      a.vertices.push_back(next++);
    }
    a.count = 5;
    areas.push_back(a);
    return DrawAreaFeature(dc, view, H, W, map.PointArray, a);
  });
  test::KeepSymbolPage(img, "area_rows_157.png");
  test::KeepSymbolPageDxf(map, 5000, "area_rows_157.dxf", [&](DxfWriter& w, const SymbolDxfOptions& o) {
    for (const TPOLYGON& a : areas) WriteAreaFeatureDxf(w, o, a);
  });
}

}  // namespace
}  // namespace qv
