// The map redraw of a full point array through the painter device context
// of the Qt window: the pictograms alone, with every point labelled, and
// zoomed in so that most points lie outside the view.
#include <benchmark/benchmark.h>

#include "core/form1.h"
#include "core/view.h"
#include "platform/host.h"
#include "point_map.h"
#include "qt/qpainter_dc.h"

namespace qv {
namespace {

void Redraw(benchmark::State& state, const std::vector<int>& rows, int showElevation,
            double zoom) {
  ScriptedHost host;
  TForm1 form(host);
  FillPoints(form.st().map, rows, showElevation);
  QPainterDC dc(746, 445);
  form.Image1->Canvas = &dc;
  form.FitViewToExtents();
  if (zoom != 1) ZoomAboutCentre(form.st().view, zoom, 746, 445);
  for (auto _ : state) {
    form.RedrawMapView();
    dc.Flush();  // the picture complete, as before it is shown
  }
  state.counters["objects"] = static_cast<double>(dc.ObjectCount());
  state.SetItemsProcessed(state.iterations() * kMaxPoints);
}

// Every point with its pictogram, no labels.
void BM_RedrawPictograms(benchmark::State& state) { Redraw(state, RowsWithoutLabels(), 0, 1); }
BENCHMARK(BM_RedrawPictograms)->Unit(benchmark::kMillisecond);

// Every point labelled: control points with name, elevation and line, the
// others with their elevation.
void BM_RedrawPictogramsAndLabels(benchmark::State& state) { Redraw(state, AllRows(), 1, 1); }
BENCHMARK(BM_RedrawPictogramsAndLabels)->Unit(benchmark::kMillisecond);

// Zoomed in 16 times: about one point in 256 is in the view.
void BM_RedrawZoomedIn(benchmark::State& state) { Redraw(state, AllRows(), 1, 16); }
BENCHMARK(BM_RedrawZoomedIn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv
