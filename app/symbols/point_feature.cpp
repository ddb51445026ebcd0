#include "symbols/point_feature.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/dxf_context.h"
#include "core/map_model.h"
#include "core/symbol_tables.h"
#include "core/view.h"
#include "platform/device_context.h"
#include "platform/text.h"
#include "symbols/dxf_entities.h"
#include "symbols/feature_dxf.h"
#include "symbols/pictograms.h"

namespace qv {

namespace {

bool IsControlPoint(int32_t symbol) { return symbol >= 1 && symbol <= 11; }

// The name of a name index: none outside the table's used entries.
std::string_view NameOf(const MapModel& map, int32_t nameIndex) {
  if (nameIndex < 0 || nameIndex > map.NameListLast || nameIndex >= kMaxNames) return {};
  return map.NameList16[nameIndex];
}

// A leading blank and the value with the decimals ("%.Nf"; a value that is
// not finite reads 0).
std::string Label(double value, int decimals) {
  std::string s(1, ' ');
  AppendFixed(s, value, decimals);
  return s;
}

// Labels are laid out in a box of 240 x 320 pixels from their top-left
// corner, with word breaks and without clipping.
constexpr int kLabelWidth = 240, kLabelHeight = 320;
constexpr unsigned kLabelFormat = DT_NOCLIP | DT_WORDBREAK;

// Whether a label at (x, y) can touch the surface: text runs right and down
// from its corner, each byte at most two font heights wide, each line at
// most two high.
bool LabelMayShow(const DeviceContext& dc, int x, int y, size_t bytes) {
  const int W = dc.Width(), H = dc.Height();
  if (W <= 0 || H <= 0) return true;
  const LogFont* f = dc.Font();
  const int64_t em = 2 * std::max(16, f ? std::abs(f->height) : 0);
  const int64_t n = static_cast<int64_t>(bytes) + 1;
  return x < W && y < H && x + n * em > 0 && y + std::max<int64_t>(kLabelHeight, n * em) > 0;
}

// Whether a horizontal line can touch the surface.
bool LineMayShow(const DeviceContext& dc, TPoint a, TPoint b) {
  const int W = dc.Width(), H = dc.Height();
  if (W <= 0 || H <= 0) return true;
  return a.y >= 0 && a.y < H && std::max(a.x, b.x) >= 0 && std::min(a.x, b.x) < W;
}

void DrawLabel(DeviceContext& dc, int x, int y, std::string_view text) {
  dc.SetBkMode(TRANSPARENT);
  if (LabelMayShow(dc, x, y, text.size()))
    dc.DrawText(std::string(text), {x, y, x + kLabelWidth, y + kLabelHeight}, kLabelFormat);
}

// An elevation label, formatted only when it may show: below 1e15 its text
// has at most 21 bytes.
void DrawElevationLabel(DeviceContext& dc, int x, int y, double elevation, int decimals) {
  if (std::fabs(elevation) < 1e15 && !LabelMayShow(dc, x, y, 21)) {
    dc.SetBkMode(TRANSPARENT);
    return;
  }
  DrawLabel(dc, x, y, Label(elevation, decimals));
}

}  // namespace

bool DrawPoint(DeviceContext& dc, const ViewState& view, int viewHeight, const MapModel& map,
               const TPOINT& p) {
  if (p.deleted != 0) return false;
  DrawPointSymbol(dc, view, viewHeight, p.north, p.east, p.symbol);
  const bool control = IsControlPoint(p.symbol);
  if (!control && p.showElevation != 1) return true;
  const TPoint at = ProjectToScreen(view, viewHeight, p.north, p.east);
  if (control) {
    DrawLabel(dc, at.x + 8, at.y - 14, NameOf(map, p.nameIndex));
    DrawElevationLabel(dc, at.x + 5, at.y, p.elevation, 2);
    const TPoint line[2] = {{at.x + 8, at.y}, {at.x + 50, at.y}};
    if (LineMayShow(dc, line[0], line[1])) dc.Polyline(line, 2);
  } else {
    DrawElevationLabel(dc, at.x, at.y - 10, p.elevation, 1);
  }
  return true;
}

bool WritePointDxf(DxfWriter& w, const SymbolDxfOptions& options, const TPOINT& p) {
  if (p.deleted != 0) return false;
  static const SymbolTables kNoTables;
  const SymbolTables& tables = options.tables ? *options.tables : kNoTables;
  const MapModel* map = w.map();
  DxfContext& ctx = w.ctx();
  const double s = ctx.DxfOutputScale * 0.001;
  const double E = p.east, N = p.north, H = p.elevation;
  const std::string_view layer = map ? std::string_view(map->DxfLayerName(p.layer)) : "0";

  ctx.DxfPolylineWidth = 0.0;
  // The record keeps its row: the normalised one is local.
  int32_t symbol = p.symbol;
  if (symbol == 0 && p.showElevation != 1) symbol = -1;
  if (symbol > 1000) symbol = 1;
  if (symbol >= 0) WriteDxfPointSymbol(w, tables, p.layer, 0, N, E, H, symbol);

  if (IsControlPoint(symbol)) {
    const std::string_view name = map ? NameOf(*map, p.nameIndex) : std::string_view();
    const std::string elevation = Label(H, 3);
    WriteDxfText(w, layer, "     2", E + 2.5 * s, N + 0.5 * s, H, 2.5 * s, name);
    WriteDxfText(w, layer, "     3", E, N - 3 * s, H, 2.5 * s, elevation);
    const double L = static_cast<double>(std::max(name.size(), elevation.size()));
    const DxfPoint line[2] = {{E + 2.5 * s, N}, {E + 2.5 * s * L, N}};
    ctx.DxfLinetypeName = "BYLAYER";
    WriteDxfLwPolyline(w, p.layer, p.colour, line, 2);
  } else if (p.showElevation == 1 || (options.allElevations && H > -9999.0)) {
    WriteDxfText(w, layer, nullptr, E, N, H, 2 * s, Label(H, ctx.ElevationDecimals == 1 ? 1 : 3));
  }

  WriteDxfPoint(w, "序号", E, N, H);
  std::string number(1, ' ');
  number += IntToStr(p.number);
  WriteDxfText(w, "序号", nullptr, E, N, H, 2 * s, number);
  if (H > -9999.8) {
    WriteDxfPoint(w, "高程标注", E, N, H);
    WriteDxfText(w, "高程标注", nullptr, E, N - 1.2 * s, H, 2 * s, Label(H, 3));
  }
  return true;
}

}  // namespace qv
