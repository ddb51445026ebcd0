// A page of the line symbols 0 to 277, each on a short curved line labelled
// with its row, drawn through the map image's painter: every row shows
// something in its cell.  With QV_SYMBOL_PAGE=DIR the page is kept as
// DIR/line_rows.png, and its DXF as DIR/line_rows.dxf, to be looked at.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "core/dxf_context.h"
#include "core/map_model.h"
#include "core/symbol_tables.h"
#include "core/view.h"
#include "platform/files.h"
#include "qt/qpainter_dc.h"
#include "symbols/feature_dxf.h"
#include "symbols/line_feature.h"
#include "support/test_support.h"

namespace qv {
namespace {

constexpr int kCols = 12, kCellW = 110, kCellH = 80, kRows = kLineRowCount;
constexpr int kW = kCols * kCellW, kH = (kRows + kCols - 1) / kCols * kCellH;

TEST(LineRowPage, EveryRowShowsOnItsCurvedLine) {
  MapModel map;
  ViewState view;  // 1 px per metre; north H - y, east x
  QPainterDC dc(kW, kH);
  dc.SetPenColor(clBlack);
  std::vector<TLINE> lines;
  int next = 0;
  for (int row = 0; row < kRows; ++row) {
    const int x = row % kCols * kCellW, y = row / kCols * kCellH;
    const double px[4][2] = {{x + 12.0, y + 62.0}, {x + 38.0, y + 38.0},
                             {x + 66.0, y + 58.0}, {x + 96.0, y + 34.0}};
    TLINE l;
    l.symbol = row;
    l.shape = 1;
    l.vertices.clear();
    for (const auto& p : px) {
      map.PointArray[next].east = p[0];
      map.PointArray[next].north = kH - p[1];
      l.vertices.push_back(next++);
    }
    l.count = 4;
    EXPECT_TRUE(DrawLineFeature(dc, view, kH, kW, map.PointArray, l));
    dc.DrawText(std::to_string(row), TRect{x + 2, y + 2, x + 40, y + 16}, DT_LEFT | DT_SINGLELINE);
    lines.push_back(l);
  }
  const QImage& img = dc.Image();
  for (int row = 0; row < kRows; ++row) {
    const int x = row % kCols * kCellW, y = row / kCols * kCellH;
    int dark = 0;
    for (int j = y + 18; j < y + kCellH; ++j)
      for (int i = x; i < x + kCellW; ++i) dark += qGray(img.pixel(i, j)) < 128;
    EXPECT_GT(dark, 20) << "row " << row;
  }

  const QByteArray dirEnv = qgetenv("QV_SYMBOL_PAGE");
  if (dirEnv.isEmpty()) return;
  const std::string dir = dirEnv.toStdString();
  EXPECT_TRUE(img.save(QString::fromStdString(PathJoin(dir, "line_rows.png"))));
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
