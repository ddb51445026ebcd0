#include "symbols/line_feature.h"

#include <string>

#include "core/dxf_context.h"
#include "core/map_model.h"
#include "core/symbol_tables.h"
#include "symbols/feature_dxf.h"
#include "symbols/line_rows.h"

namespace qv {

bool DrawLineFeature(DeviceContext& dc, const ViewState& view, int viewHeight, int viewWidth,
                     std::span<const TPOINT> points, const TLINE& line) {
  if (line.deleted == 1) return false;
  if (line.count < 2 || !LineVerticesValid(line, points)) return false;
  thread_local ScreenLineScratch scratch;
  ScreenLine L(dc, view, viewHeight, viewWidth, points, line, scratch);
  const LineRow* row =
      line.symbol >= 0 && line.symbol < kLineRowCount ? FindLineRow(line.symbol) : nullptr;
  // A line that cannot touch the surface changes nothing of the device
  // context's state: it is left out.
  if (!L.MayShow(row ? std::span<const Step>(row->screen) : std::span<const Step>())) return true;
  if (row && DrawLineRow(L)) return true;
  L.DrawBaseLine();
  return true;
}

bool WriteLineFeatureDxf(DxfWriter& w, const SymbolDxfOptions& options, const TLINE& line) {
  if (line.deleted == 1) return false;
  const MapModel* map = w.map();
  if (!map || line.count < 2 || !LineVerticesValid(line, map->PointArray)) return false;
  DxfContext& ctx = w.ctx();
  const double s = 0.001 * ctx.DxfOutputScale;
  ctx.DxfPolylineWidth = line.width;
  const int32_t code = options.tables ? options.tables->LineCode(line.symbol) : 0;
  ctx.DxfLinetypeName = code == 0 ? std::string("BYLAYER") : std::to_string(code);
  thread_local DxfLineScratch scratch;
  DxfLine L(w, map->PointArray, line, s, options.splineToPolyline, scratch);
  if (line.symbol >= 0 && line.symbol < kLineRowCount && WriteLineRowDxf(L)) return true;
  L.WriteDxfEntity(ctx.DxfLinetypeName, s);
  return true;
}

}  // namespace qv
