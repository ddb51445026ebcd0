// A small map for the line tests: points placed by ground or pixel
// coordinates, lines through them, a recording device context and a DXF
// writer whose bytes stay in memory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dxf_context.h"
#include "core/map_model.h"
#include "core/symbol_tables.h"
#include "core/view.h"
#include "platform/device_context.h"
#include "symbols/feature_dxf.h"
#include "symbols/walker.h"

namespace qv::test {

struct LineFixture : ::testing::Test {
  static constexpr int W = 746, H = 445;
  MapModel map;
  ViewState view;  // origin (0, 0), 1 pixel per metre: pixel (x, y) is east x, north H - y
  RecordingDC dc{W, H};
  OutputSink sink;  // never opened: the bytes stay in its buffer
  DxfContext ctx;
  DxfWriter w{sink, ctx, map};
  SymbolTables tables;
  SymbolDxfOptions options;
  int nextPoint = 0;

  LineFixture() {
    options.tables = &tables;
    ctx.DxfOutputScale = 1000;
  }

  // A line through ground points (x east, y north).
  TLINE Line(const std::vector<WalkPoint>& ground, int32_t shape = 0, int32_t symbol = 300) {
    TLINE l;
    l.count = static_cast<int32_t>(ground.size());
    l.vertices.clear();
    for (WalkPoint p : ground) {
      TPOINT& pt = map.PointArray[nextPoint];
      pt.east = p.x;
      pt.north = p.y;
      l.vertices.push_back(nextPoint++);
    }
    l.shape = shape;
    l.symbol = symbol;
    return l;
  }
  // A line through screen pixels.
  TLINE PixelLine(const std::vector<WalkPoint>& pixels, int32_t shape = 0, int32_t symbol = 300) {
    std::vector<WalkPoint> g;
    for (WalkPoint p : pixels) g.push_back({p.x, H - p.y});
    return Line(g, shape, symbol);
  }
  std::string Take() {
    std::string s = sink.Buffer();
    sink.Buffer().clear();
    return s;
  }
};

}  // namespace qv::test
