// A page of the line symbols 0 to 277, each on a short curved line labelled
// with its row, drawn through the map image's painter: every row shows
// something in its cell.  With QV_SYMBOL_PAGE=DIR the page is kept as
// DIR/line_rows.png, and its DXF as DIR/line_rows.dxf, to be looked at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dxf_context.h"
#include "core/map_model.h"
#include "core/symbol_tables.h"
#include "core/view.h"
#include "platform/files.h"
#include "qt/symbol_page.h"
#include "symbols/feature_dxf.h"
#include "symbols/line_feature.h"
#include "support/test_support.h"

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

  const std::string dir = test::SymbolPageDir();
  if (dir.empty()) return;
  test::KeepSymbolPage(img, "line_rows.png");
  // The same page in DXF, through the template pieces.
  SymbolTables tables;
  std::string b02, pieces[3];
  ASSERT_TRUE(ReadWholeFile(PathJoin(QV_DATA_DIR, "b02.lib"), b02));
  ParseSymbolTable(b02, tables.LineSymbolCodes, tables.LineLibNames);
  const char* names[3] = {"a01.lib", "a02.lib", "a03.lib"};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ReadWholeFile(PathJoin(QV_DATA_DIR, names[i]), pieces[i]));
  SymbolDxfOptions options;
  options.tables = &tables;
  OutputSink sink;
  ASSERT_TRUE(sink.Open(PathJoin(dir, "line_rows.dxf")));
  DxfContext ctx;
  ctx.DxfOutputScale = 5000;  // s = 5 drawing units per map millimetre
  DxfWriter w(sink, ctx, map);
  w.Raw(pieces[0]);
  WriteDxfLayerRecord(w, "0");
  w.Raw("\r\n");
  w.Raw(pieces[1]);
  for (const TLINE& l : lines) WriteLineFeatureDxf(w, options, l);
  w.Raw("\r\n");
  w.Raw(pieces[2]);
  EXPECT_TRUE(sink.Close());
}

}  // namespace
}  // namespace qv
