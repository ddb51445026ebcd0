// Redrawing a full-capacity map's lines through the painter device context
// of the Qt window: 10000 lines as their plain bodies through the map
// redraw, and every line with a base line, two tick series, a parallel and
// dashes, at the fitted view and zoomed in 10000 times.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "line_map.h"
#include "qt/qpainter_dc.h"
#include "qt_redraw.h"
#include "symbols/line_feature.h"

namespace qv {
namespace {

void BM_RedrawLinesQPainter(benchmark::State& state) {
  LineMap map;
  map.form.CheckBox10->SetChecked(true);
  RedrawThroughPainter(state, map.form, kMaxLines);
}
BENCHMARK(BM_RedrawLinesQPainter)->Unit(benchmark::kMillisecond);

void BM_DecoratedLinesQPainter(benchmark::State& state) {
  LineMap map;
  QPainterDC dc(746, 445);
  AppState& st = map.form.st();
  if (state.range(0)) ZoomAboutCentre(st.view, 10000.0, 746, 445);
  ScreenLineScratch scratch;
  for (auto _ : state) {
    dc.Rectangle(0, 0, 746, 445);
    for (int i = 0; i <= st.map.LineLast; ++i) {
      ScreenLine L(dc, st.view, st.ViewHeight, st.ViewWidth, st.map.PointArray,
                   st.map.LineArray[i], scratch);
      L.DrawBaseLine();
      const TickSeries ticks[] = {{0, 90, 0, 0, 5, 8}, {90, 0, 3, 4, -1.5, 12}};
      L.DrawTicks(ticks);
      L.DrawParallel(4);
      L.DrawDashes(6, 3);
    }
    dc.Flush();
  }
  state.SetItemsProcessed(state.iterations() * kMaxLines);
}
BENCHMARK(BM_DecoratedLinesQPainter)->ArgName("deepZoom")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 4000 texts (the text array's capacity), each with its own font: as a
// project file brings them (empty, at north 0, east 0), and written at
// spread points with two lines each.
void BM_RedrawTextsQPainter(benchmark::State& state) {
  LineMap map;
  MapModel& m = map.form.st().map;
  m.LineLast = -1;
  for (int i = 0; i < kMaxTexts && state.range(0); ++i) {
    TTEXT& t = m.TextArray[i];
    t.north = m.PointArray[i * 5].north;
    t.east = m.PointArray[i * 5].east;
    t.angle = (i % 4) * 90.0;
    t.height = 5 + i % 20;
    std::snprintf(t.text, sizeof t.text, "T%d\r\nline two", i);
  }
  m.TextLast = kMaxTexts - 1;
  map.form.CheckBox10->SetChecked(true);
  RedrawThroughPainter(state, map.form, kMaxTexts);
}
BENCHMARK(BM_RedrawTextsQPainter)->ArgName("written")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv
