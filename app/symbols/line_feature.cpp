/*
 * Runs each line record through the same sequence on either output. It validates the record,
 * builds a screen or DXF walk over its vertices in a per-thread scratch buffer, and lets the row
 * body for its symbol draw or write the line. When the row has no body, it falls back to the plain
 * base line or to one entity. On the DXF side the row's tick and hatch count is bounded first, and
 * only a line that passes sets the context's width and linetype.
 */
#include "symbols/line_feature.h"

#include <string>

#include "core/dxf_context.h"
#include "core/map_model.h"
#include "core/symbol_tables.h"
#include "symbols/feature_dxf.h"
#include "symbols/line_rows.h"
#include "symbols/view_reach.h"

namespace qv {

bool DrawLineFeature(DeviceContext& dc, const ViewState& view, int viewHeight, int viewWidth,
                     std::span<const TPOINT> points, const TLINE& line) {
  if (line.deleted == 1) return false;
  if (line.count < 2 || !LineVerticesValid(line, points)) return false;
  thread_local ScreenLineScratch scratch;
  ScreenLine L(dc, view, viewHeight, viewWidth, points, line, scratch);
  // A symbol outside 0..277 gets no row, so MayShow is given no steps and only the base line can
  // be drawn.
  const LineRow* row =
      line.symbol >= 0 && line.symbol < kLineRowCount ? FindLineRow(line.symbol) : nullptr;
  // A line that cannot touch the surface changes nothing of the device
  // context's state: it is left out.
  if (!L.MayShow(row ? std::span<const Step>(row->screen) : std::span<const Step>())) return true;
  if (row && DrawLineRow(L)) return true;
  L.DrawBaseLine();
  return true;
}

namespace {

const LineRow* RowOf(const TLINE& line) {
  return line.symbol >= 0 && line.symbol < kLineRowCount ? FindLineRow(line.symbol) : nullptr;
}

// Whether the line's row writes no more entities than a line may (without
// a size unit it writes no marks).
bool WithinDxfWork(DxfLine& L, const LineRow* row) {
  // With no row, a size unit that is not positive, or no marking steps, there are no marks to
  // count, so the line passes.
  if (!row || !(L.s > 0) || !DxfStepsMark(row->dxf)) return true;
  return DxfStepsWork(row->dxf, L.Walk(), L.Vertices(), L.s, L.wm) <= kMaxLineDxfEntities;
}

}  // namespace

bool WriteLineFeatureDxf(DxfWriter& w, const SymbolDxfOptions& options, const TLINE& line) {
  if (line.deleted == 1) return false;
  const MapModel* map = w.map();
  if (!map || line.count < 2 || !LineVerticesValid(line, map->PointArray)) return false;
  DxfContext& ctx = w.ctx();
  const double s = 0.001 * ctx.DxfOutputScale;
  thread_local DxfLineScratch scratch;
  DxfLine L(w, map->PointArray, line, s, options.splineToPolyline, scratch);
  const LineRow* row = RowOf(line);
  if (!WithinDxfWork(L, row)) return false;
  // Set only after the bound passes, so a refused line leaves the context's width and linetype as
  // they were.
  ctx.DxfPolylineWidth = line.width;
  const int32_t code = options.tables ? options.tables->LineCode(line.symbol) : 0;
  ctx.DxfLinetypeName = code == 0 ? std::string("BYLAYER") : std::to_string(code);
  if (row && WriteLineRowDxf(L)) return true;
  L.WriteDxfEntity(ctx.DxfLinetypeName, s);
  return true;
}

std::string CheckLineFeatureDxf(std::span<const TPOINT> points, double outputScale,
                                const TLINE& line, int index) {
  if (line.deleted == 1 || line.count < 2 || !LineVerticesValid(line, points)) return {};
  OutputSink sink;
  DxfContext ctx;
  DxfWriter w(sink, ctx);
  thread_local DxfLineScratch scratch;
  // A scratch writer and context that go no further than this call; only the work bound is read
  // from them.
  DxfLine L(w, points, line, 0.001 * outputScale, false, scratch);
  if (WithinDxfWork(L, RowOf(line))) return {};
  return "第 " + std::to_string(index + 1) + " 条线的符号短线或晕线超过 " +
         std::to_string(static_cast<long long>(kMaxLineDxfEntities)) +
         " 个 (可能有顶点远离测区), 不能写入DXF";
}

}  // namespace qv
