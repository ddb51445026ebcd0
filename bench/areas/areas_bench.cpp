// Writing a full-capacity map's areas to DXF: 2000 areas with their boundary
// rows and fill inserts, through the export's writer into memory.
#include <benchmark/benchmark.h>

#include "area_map.h"

#include "core/dxf_context.h"
#include "symbols/feature_dxf.h"

namespace qv {
namespace {

void BM_WriteAreasDxf(benchmark::State& state) {
  AreaMap map;
  AppState& st = map.form.st();
  for (int r = 0; r < SymbolTables::kRows; ++r) {
    st.symbols.PointSymbolCodes[r] = 100 + r;
    st.symbols.LineSymbolCodes[r] = r;
  }
  st.dxf.DxfOutputScale = 1000;
  SymbolDxfOptions o;
  o.tables = &st.symbols;
  size_t bytes = 0;
  for (auto _ : state) {
    OutputSink sink;
    DxfWriter w(sink, st.dxf, st.map);
    for (int i = 0; i <= st.map.PolygonLast; ++i) WriteMapPolygonDxf(w, o, st.map.PolygonArray[i]);
    bytes = sink.Buffer().size();
    benchmark::DoNotOptimize(sink.Buffer().data());
  }
  state.SetItemsProcessed(state.iterations() * kMaxPolygons);
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["MB"] = bytes / 1e6;
}
BENCHMARK(BM_WriteAreasDxf)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv
BENCHMARK_MAIN();
