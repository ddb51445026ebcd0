// A small map for the area tests: points given in screen pixels of a view
// with origin (0, 0), one pixel per metre and the map image's height, so a
// vertex (x, y) is drawn at (x, y); and the DXF of one area as a list of
// (group, value) pairs.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/dxf_context.h"
#include "core/map_model.h"
#include "core/symbol_tables.h"
#include "core/view.h"
#include "platform/device_context.h"
#include "platform/files.h"
#include "symbols/area_feature.h"
#include "symbols/feature_dxf.h"

namespace qv::test {

struct AreaMap {
  static constexpr int W = 746, H = 445;
  MapModel map;
  ViewState view;
  SymbolTables tables;
  DxfContext ctx;
  AreaMap() {
    map.LayerNames[2] = "BUILDINGS";
    for (int r = 0; r < SymbolTables::kRows; ++r) {
      tables.LineSymbolCodes[r] = r == 0 ? 0 : 7000 + r;
      tables.PointSymbolCodes[r] = 100 + r;
    }
    ctx.DxfOutputScale = 1000;
  }
  // An area through screen pixels (x, y); ground (east, north) = (x, H - y).
  TPOLYGON Area(std::vector<std::pair<double, double>> px, int32_t symbol, int32_t shape = 0,
                double width = 0, int32_t fill = -1) {
    TPOLYGON a;
    a.layer = 2;
    a.colour = 3;
    a.symbol = symbol;
    a.fillSymbol = fill;
    a.width = width;
    a.shape = shape;
    for (auto [x, y] : px) {
      const int i = ++map.PointLast;
      map.PointArray[i].east = x;
      map.PointArray[i].north = H - y;
      a.vertices.push_back(i);
    }
    a.count = static_cast<int32_t>(a.vertices.size());
    return a;
  }
  // An area through ground points (east, north).
  TPOLYGON Ground(std::vector<std::pair<double, double>> en, int32_t symbol, int32_t shape = 0,
                  double width = 0, int32_t fill = -1) {
    for (auto& p : en) p.second = H - p.second;
    return Area(std::move(en), symbol, shape, width, fill);
  }
  std::vector<std::string> Draw(const TPOLYGON& a, bool* drew = nullptr) {
    RecordingDC dc(W, H);
    const bool r = DrawAreaFeature(dc, view, H, W, map.PointArray, a);
    if (drew) *drew = r;
    return dc.calls;
  }
  // The area's DXF text.
  std::string Dxf(const TPOLYGON& a, bool splineToPolyline = false, bool* wrote = nullptr) {
    OutputSink sink;
    DxfWriter w(sink, ctx, map);
    SymbolDxfOptions o;
    o.tables = &tables;
    o.splineToPolyline = splineToPolyline;
    const bool r = WriteAreaFeatureDxf(w, o, a);
    if (wrote) *wrote = r;
    return sink.Buffer();
  }
};

// (group, value) pairs of DXF text.
inline std::vector<std::pair<int, std::string>> DxfPairs(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find("\r\n", at);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(at, nl - at));
    at = nl + 2;
  }
  if (!lines.empty() && lines[0].empty()) lines.erase(lines.begin());
  std::vector<std::pair<int, std::string>> out;
  for (size_t i = 0; i + 1 < lines.size(); i += 2) out.push_back({std::stoi(lines[i]), lines[i + 1]});
  return out;
}

// The entities of DXF text, each as its (group, value) pairs.
inline std::vector<std::vector<std::pair<int, std::string>>> DxfEntities(const std::string& text) {
  std::vector<std::vector<std::pair<int, std::string>>> out;
  for (auto& p : DxfPairs(text)) {
    if (p.first == 0) out.emplace_back();
    if (!out.empty()) out.back().push_back(p);
  }
  return out;
}

}  // namespace qv::test
