// A page of the line symbols 0 to 277, each on a short curved line labelled
// with its row, drawn through the map image's painter: every row shows
// something in its cell.  With QV_SYMBOL_PAGE=DIR the page is kept as
// DIR/line_rows.png, and its DXF as DIR/line_rows.dxf, to be looked at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/map_model.h"
#include "core/view.h"
#include "qt/symbol_page.h"
#include "symbols/feature_dxf.h"
#include "symbols/line_feature.h"

namespace qv {
namespace {

constexpr test::SymbolPageLayout kPage{0, kLineRowCount, 12, 110, 80};

TEST(LineRowPage, EveryRowShowsOnItsCurvedLine) {
  MapModel map;
  ViewState view;  // 1 px per metre; north H - y, east x
  const int W = kPage.Width(), H = kPage.Height();
  std::vector<TLINE> lines;
  int next = 0;
  const QImage img = test::DrawSymbolPage(kPage, [&](QPainterDC& dc, int row, int x, int y) {
    const double px[4][2] = {{x + 12.0, y + 62.0}, {x + 38.0, y + 38.0},
                             {x + 66.0, y + 58.0}, {x + 96.0, y + 34.0}};
    TLINE l;
    l.symbol = row;
    l.shape = 1;
    l.vertices.clear();
    for (const auto& p : px) {
      map.PointArray[next].east = p[0];
      map.PointArray[next].north = H - p[1];
      l.vertices.push_back(next++);
    }
    l.count = 4;
    lines.push_back(l);
    return DrawLineFeature(dc, view, H, W, map.PointArray, l);
  });

  test::KeepSymbolPage(img, "line_rows.png");
  // The same page in DXF, through the template pieces; s = 5 drawing units
  // per map millimetre.
  test::KeepSymbolPageDxf(map, 5000, "line_rows.dxf", [&](DxfWriter& w, const SymbolDxfOptions& o) {
    for (const TLINE& l : lines) WriteLineFeatureDxf(w, o, l);
  });
}

}  // namespace
}  // namespace qv
