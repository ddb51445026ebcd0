// The map redraw through the painter device context of the Qt window, with
// full grids and a full point array.
#include <benchmark/benchmark.h>


#include "full_map.h"
#include "qt/qpainter_dc.h"

namespace qv {
namespace {

void BM_RedrawQPainter(benchmark::State& state) {
  FullMap map;
  QPainterDC dc(746, 445);
  map.form.Image1->Canvas = &dc;
  for (auto _ : state) {
    map.form.RedrawMapView();
    dc.Flush();  // the picture complete, as before it is shown
  }
  state.SetItemsProcessed(state.iterations() * (2000 + kMaxPoints));
}
BENCHMARK(BM_RedrawQPainter)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qv
