// The line frames for hand-checked row tests: a view of 200 x 100 pixels at
// 1 px per metre, lines given in its floating pixels, the screen calls
// recorded and the DXF entities read back with their groups.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dxf_context.h"
#include "core/map_model.h"
#include "core/symbol_tables.h"
#include "core/view.h"
#include "symbols/feature_dxf.h"
#include "symbols/line_feature.h"
#include "support/test_support.h"

namespace qv {
namespace test {

using Calls = std::vector<std::string>;

// One DXF entity as its groups.
struct Entity {
  std::string type;
  std::vector<std::pair<int, std::string>> groups;
  std::string Str(int code) const {
    for (const auto& g : groups)
      if (g.first == code) return g.second;
    return "";
  }
  // The 10/20 pairs.
  std::vector<WalkPoint> Points() const {
    std::vector<WalkPoint> out;
    for (const auto& g : groups) {
      if (g.first == 10) out.push_back({std::stod(g.second), 0});
      if (g.first == 20) out.back().y = std::stod(g.second);
    }
    return out;
  }
};

inline std::vector<Entity> Entities(const std::string& dxf) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < dxf.size()) {
    EXPECT_EQ(dxf.compare(pos, 2, "\r\n"), 0);
    size_t next = dxf.find("\r\n", pos + 2);
    if (next == std::string::npos) next = dxf.size();
    lines.push_back(dxf.substr(pos + 2, next - pos - 2));
    pos = next;
  }
  std::vector<Entity> out;
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    int code = std::stoi(lines[i]);
    if (code == 0) out.push_back({lines[i + 1], {}});
    out.back().groups.emplace_back(code, lines[i + 1]);
  }
  return out;
}

inline void ExpectPoints(const Entity& e, std::vector<WalkPoint> want) {
  std::vector<WalkPoint> got = e.Points();
  ASSERT_EQ(got.size(), want.size()) << e.type;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 2e-4) << "point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 2e-4) << "point " << i;
  }
}

struct LineRowFrames : ::testing::Test {
  MapModel map;
  ViewState view;  // origin (0, 0), 1 px per metre
  static constexpr int H = 100;
  RecordingDC dc{200, H};
  SymbolTables tables;
  SymbolDxfOptions options;
  OutputSink sink;  // never opened: the bytes stay in its buffer
  DxfContext ctx;
  DxfWriter w{sink, ctx, map};
  int nextPoint = 0;

  LineRowFrames() {
    for (int r = 0; r < SymbolTables::kRows; ++r) tables.LineSymbolCodes[r] = 9000 + r;
    options.tables = &tables;
    ctx.DxfOutputScale = 1000;  // s = 1
  }
  // A line through points given as floating pixels (x, y) of this view:
  // east x, north H - y.
  TLINE Line(int symbol, std::vector<WalkPoint> px, int shape = 0, double width = 0) {
    TLINE l;
    l.symbol = symbol;
    l.shape = shape;
    l.width = width;
    l.vertices.clear();
    for (WalkPoint p : px) {
      TPOINT& t = map.PointArray[nextPoint];
      t.east = p.x;
      t.north = H - p.y;
      l.vertices.push_back(nextPoint++);
    }
    l.count = static_cast<int32_t>(px.size());
    return l;
  }
  Calls Draw(const TLINE& l) {
    dc.Clear();
    EXPECT_TRUE(DrawLineFeature(dc, view, H, 200, map.PointArray, l));
    return dc.calls;
  }
  std::vector<Entity> Write(const TLINE& l) {
    sink.Buffer().clear();
    EXPECT_TRUE(WriteLineFeatureDxf(w, options, l));
    return Entities(sink.Buffer());
  }
};

}  // namespace test
}  // namespace qv
