// The map redraw of the Qt window's form through the painter device context
// of a 746 x 445 map image, as often as the benchmark asks, each picture
// completed as before it is shown.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/form1.h"
#include "qt/qpainter_dc.h"

namespace qv {

// itemsPerRedraw, when above 0, is counted as the items of every redraw.
inline void RedrawThroughPainter(benchmark::State& state, TForm1& form,
                                 int64_t itemsPerRedraw = 0) {
  QPainterDC dc(746, 445);
  form.Image1->Canvas = &dc;
  for (auto _ : state) {
    form.RedrawMapView();
    dc.Flush();
  }
  if (itemsPerRedraw > 0) state.SetItemsProcessed(state.iterations() * itemsPerRedraw);
}

}  // namespace qv
