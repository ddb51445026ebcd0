// The lines of a full-capacity map in the symbols 0 to 157 drawn through
// QPainter on an image of the map's size: the redraw target is 16 ms.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "line_rows_map.h"
#include "qt/qpainter_dc.h"
#include "symbols/line_feature.h"

namespace qv {
namespace {

void BM_LineRowsRedrawQPainter(benchmark::State& state) {
  bench::LineRowsMap m;
  QPainterDC dc(m.kW, m.kH);
  for (auto _ : state) {
    for (const TLINE& l : m.map.LineArray)
      DrawLineFeature(dc, m.view, m.kH, m.kW, m.map.PointArray, l);
    dc.Flush();
  }
  state.SetItemsProcessed(state.iterations() * kMaxLines);
}
BENCHMARK(BM_LineRowsRedrawQPainter)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
