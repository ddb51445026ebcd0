// A page of the area symbols 157 to 277, each on a small quadrilateral
// labelled with its row, drawn through the map image's painter: every row
// shows something in its cell.  With QV_SYMBOL_PAGE=DIR the page is kept as
// DIR/area_rows_157.png, to be looked at.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "core/map_model.h"
#include "core/view.h"
#include "platform/files.h"
#include "qt/qpainter_dc.h"
#include "symbols/area_feature.h"
#include "symbols/area_rows.h"

namespace qv {
namespace {

constexpr int kFirst = 157, kCols = 11, kCellW = 120, kCellH = 100;
constexpr int kRows = kAreaRowCount - kFirst;
constexpr int kW = kCols * kCellW, kH = (kRows + kCols - 1) / kCols * kCellH;

TEST(AreaRowPage, EveryLateRowShowsOnItsArea) {
  MapModel map;
  ViewState view;  // 1 px per metre; north H - y, east x
  QPainterDC dc(kW, kH);
  dc.SetPenColor(clBlack);
  int next = 0;
  for (int k = 0; k < kRows; ++k) {
    const int row = kFirst + k;
    const int x = k % kCols * kCellW, y = k / kCols * kCellH;
    const double px[5][2] = {{x + 20.0, y + 30.0}, {x + 100.0, y + 30.0}, {x + 90.0, y + 85.0},
                             {x + 25.0, y + 80.0}, {x + 20.0, y + 30.0}};
    TPOLYGON a;
    a.symbol = row;
    a.fillSymbol = -1;
    for (const auto& p : px) {
      map.PointArray[next].east = p[0];
      map.PointArray[next].north = kH - p[1];
      a.vertices.push_back(next++);
    }
    a.count = 5;
    EXPECT_TRUE(DrawAreaFeature(dc, view, kH, kW, map.PointArray, a));
    dc.DrawText(std::to_string(row), TRect{x + 2, y + 2, x + 40, y + 16}, DT_LEFT | DT_SINGLELINE);
  }
  const QImage& img = dc.Image();
  for (int k = 0; k < kRows; ++k) {
    const int x = k % kCols * kCellW, y = k / kCols * kCellH;
    int dark = 0;
    for (int j = y + 18; j < y + kCellH; ++j)
      for (int i = x; i < x + kCellW; ++i) dark += qGray(img.pixel(i, j)) < 128;
    EXPECT_GT(dark, 20) << "row " << kFirst + k;
  }
  const QByteArray dir = qgetenv("QV_SYMBOL_PAGE");
  if (!dir.isEmpty())
    EXPECT_TRUE(img.save(QString::fromStdString(PathJoin(dir.toStdString(), "area_rows_157.png"))));
}

}  // namespace
}  // namespace qv
