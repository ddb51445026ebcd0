// The lines of a full-capacity map in the symbols 0 to 157: their drawing
// work (on a surface that draws nothing) and their DXF writing into a real
// file, against the targets of a redraw under 16 ms and an export under
// 0.1 s.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "core/dxf_context.h"
#include "core/symbol_tables.h"
#include "line_rows_map.h"
#include "platform/files.h"
#include "symbols/feature_dxf.h"
#include "symbols/line_feature.h"

namespace qv {
namespace {

// Draws every line of the map in the view on a surface that draws nothing.
void DrawAll(benchmark::State& state, const bench::LineRowsMap& m) {
  NullDC dc(m.kW, m.kH);
  for (auto _ : state)
    for (const TLINE& l : m.map.LineArray)
      DrawLineFeature(dc, m.view, m.kH, m.kW, m.map.PointArray, l);
  state.SetItemsProcessed(state.iterations() * kMaxLines);
}

void BM_LineRowsDrawNullSurface(benchmark::State& state) { DrawAll(state, bench::LineRowsMap()); }
BENCHMARK(BM_LineRowsDrawNullSurface)->Unit(benchmark::kMillisecond);

void BM_LineRowsDeepZoom(benchmark::State& state) {
  // A million pixels per metre over the middle of the map.
  bench::LineRowsMap m;
  m.view.ViewScale = 1e6;
  m.view.ViewOriginX = 50;
  m.view.ViewOriginY = 500;
  DrawAll(state, m);
}
BENCHMARK(BM_LineRowsDeepZoom)->Unit(benchmark::kMillisecond);

void BM_LineRowsDxf(benchmark::State& state) {
  bench::LineRowsMap m;
  SymbolTables tables;
  for (int r = 0; r < SymbolTables::kRows; ++r) tables.LineSymbolCodes[r] = 2000 + r;
  SymbolDxfOptions options;
  options.tables = &tables;
  DxfContext ctx;
  ctx.DxfOutputScale = 1000;
  const char* tmp = std::getenv("TMPDIR");
  const std::string file = std::string(tmp ? tmp : "/tmp") + "/qv_line_rows_bench.dxf";
  for (auto _ : state) {
    OutputSink sink;
    sink.Open(file);
    DxfWriter w(sink, ctx, m.map);
    for (const TLINE& l : m.map.LineArray) WriteLineFeatureDxf(w, options, l);
    sink.Close();
  }
  state.SetItemsProcessed(state.iterations() * kMaxLines);
}
BENCHMARK(BM_LineRowsDxf)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
