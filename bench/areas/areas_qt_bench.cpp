// Redrawing a full-capacity map's areas through the painter device context
// of the Qt window: 2000 areas with their boundary rows and fills through the
// map redraw at the fitted view, and a deep zoom into one large filled area.
#include <benchmark/benchmark.h>

#include "area_map.h"
#include "qt_redraw.h"
#include "symbols/area_feature.h"

namespace qv {
namespace {

void BM_RedrawAreasQPainter(benchmark::State& state) {
  AreaMap map;
  map.form.CheckBox10->SetChecked(true);
  RedrawThroughPainter(state, map.form, kMaxPolygons);
}
BENCHMARK(BM_RedrawAreasQPainter)->Unit(benchmark::kMillisecond);

// One 2 km square filled and ticked (row 3), seen at 10000 px/m: 10^11
// lattice nodes and 10^8 ticks along its edges, of which the view shows a
// corner.
void BM_DeepZoomIntoALargeArea(benchmark::State& state) {
  AreaMap map;
  MapModel& m = map.form.st().map;
  const double at[5][2] = {{3500000, 500000}, {3500000, 502000}, {3502000, 502000},
                           {3502000, 500000}, {3500000, 500000}};
  for (int k = 0; k < 5; ++k) m.PointArray[k].north = at[k][0], m.PointArray[k].east = at[k][1];
  TPOLYGON& a = m.PolygonArray[0];
  a.vertices = {0, 1, 2, 3, 4};
  a.count = 5;
  a.shape = 0;
  a.symbol = static_cast<int32_t>(state.range(0));
  a.fillSymbol = 3;
  m.PolygonLast = 0;
  ViewState& v = map.form.st().view;
  v.ViewScale = 10000;
  v.ViewOriginX = 3500000 - 0.01;
  v.ViewOriginY = 500000 - 0.01;
  map.form.CheckBox10->SetChecked(true);
  RedrawThroughPainter(state, map.form);
}
BENCHMARK(BM_DeepZoomIntoALargeArea)->ArgName("row")->Arg(3)->Arg(24)->Arg(47)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv
