// A page of symbol rows drawn through the map image's painter, one row to a
// cell of a grid with the row's number in the cell's corner: every row must
// show something in its cell below the number.  With QV_SYMBOL_PAGE=DIR the
// page is kept in DIR, to be looked at.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <string>

#include "core/dxf_context.h"
#include "core/map_model.h"
#include "core/symbol_tables.h"
#include "platform/files.h"
#include "qt/qpainter_dc.h"
#include "symbols/feature_dxf.h"

namespace qv::test {

struct SymbolPageLayout {
  int first = 0, count = 0;  // the rows first .. first + count - 1
  int cols = 1, cellW = 100, cellH = 100;
  constexpr int Width() const { return cols * cellW; }
  constexpr int Height() const { return (count + cols - 1) / cols * cellH; }
  constexpr int X(int k) const { return k % cols * cellW; }
  constexpr int Y(int k) const { return k / cols * cellH; }
};

// Draws the page: drawRow(dc, row, x, y) draws the row in the cell at
// (x, y) and returns whether it drew.  Returns the page.
template <typename DrawRow>
QImage DrawSymbolPage(const SymbolPageLayout& page, DrawRow drawRow) {
  QPainterDC dc(page.Width(), page.Height());
  dc.SetPenColor(clBlack);
  for (int k = 0; k < page.count; ++k) {
    const int row = page.first + k, x = page.X(k), y = page.Y(k);
    EXPECT_TRUE(drawRow(dc, row, x, y)) << "row " << row;
    dc.DrawText(std::to_string(row), TRect{x + 2, y + 2, x + 40, y + 16}, DT_LEFT | DT_SINGLELINE);
  }
  const QImage img = dc.Image();
  for (int k = 0; k < page.count; ++k) {
    const int x = page.X(k), y = page.Y(k);
    int dark = 0;
    for (int j = y + 18; j < y + page.cellH; ++j)
      for (int i = x; i < x + page.cellW; ++i) dark += qGray(img.pixel(i, j)) < 128;
    EXPECT_GT(dark, 20) << "row " << page.first + k;
  }
  return img;
}

// The folder QV_SYMBOL_PAGE names; empty when it is not set.
inline std::string SymbolPageDir() { return qgetenv("QV_SYMBOL_PAGE").toStdString(); }

// Keeps the page as DIR/name when QV_SYMBOL_PAGE=DIR.
inline void KeepSymbolPage(const QImage& img, const std::string& name) {
  const std::string dir = SymbolPageDir();
  if (dir.empty()) return;
  EXPECT_TRUE(img.save(QString::fromStdString(PathJoin(dir, name))));
}

// Keeps the same page in DXF as DIR/name when QV_SYMBOL_PAGE=DIR: the
// template pieces with layer "0" and the entities writeEntities(w, options)
// writes at the output scale, with the symbol tables of the data folder.
template <typename WriteEntities>
void KeepSymbolPageDxf(const MapModel& map, double outputScale, const std::string& name,
                       WriteEntities writeEntities) {
  const std::string dir = SymbolPageDir();
  if (dir.empty()) return;
  SymbolTables tables;
  std::string b01, b02, pieces[3];
  ASSERT_TRUE(ReadWholeFile(PathJoin(QV_DATA_DIR, "b01.lib"), b01));
  ASSERT_TRUE(ReadWholeFile(PathJoin(QV_DATA_DIR, "b02.lib"), b02));
  ParseSymbolTable(b01, tables.PointSymbolCodes, tables.PointLibNames);
  ParseSymbolTable(b02, tables.LineSymbolCodes, tables.LineLibNames);
  const char* names[3] = {"a01.lib", "a02.lib", "a03.lib"};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ReadWholeFile(PathJoin(QV_DATA_DIR, names[i]), pieces[i]));
  SymbolDxfOptions options;
  options.tables = &tables;
  OutputSink sink;
  ASSERT_TRUE(sink.Open(PathJoin(dir, name)));
  DxfContext ctx;
  ctx.DxfOutputScale = outputScale;
  DxfWriter w(sink, ctx, map);
  w.Raw(pieces[0]);
  WriteDxfLayerRecord(w, "0");
  w.Raw("\r\n");
  w.Raw(pieces[1]);
  writeEntities(w, options);
  w.Raw("\r\n");
  w.Raw(pieces[2]);
  EXPECT_TRUE(sink.Close());
}

}  // namespace qv::test
