// The map redraw through the painter device context of the Qt window: full
// grids and a full point array; and a full-capacity project (20000 points,
// 10000 lines, 2000 areas, 4000 texts) with every symbol, the view fitted
// and zoomed in.
#include <benchmark/benchmark.h>

#include "core/project_file.h"
#include "core/symbol_tables.h"
#include "full_map.h"
#include "qt/qpainter_dc.h"
#include "qt_redraw.h"
#include "support/project_generator.h"
#include "support/test_support.h"

namespace qv {
namespace {

void BM_RedrawQPainter(benchmark::State& state) {
  FullMap map;
  RedrawThroughPainter(state, map.form, 2000 + kMaxPoints);
}
BENCHMARK(BM_RedrawQPainter)->Unit(benchmark::kMicrosecond);

// The whole project at zoom 2^range(0) about the middle of the fitted view.
void BM_RedrawFullProjectQPainter(benchmark::State& state) {
  test::TempDir dir;
  ScriptedHost host;
  TForm1 form{host};
  test::OpenInStartDirectory(form, host, dir, "full.qvr",
                             test::GenerateProjectFile(test::ProjectSize::FullCapacity(), 1));
  QPainterDC dc(746, 445);
  form.Image1->Canvas = &dc;
  form.CheckBox10->SetChecked(true);
  form.CheckBox11->SetChecked(true);
  form.FitViewToExtents();
  ViewState& v = form.st().view;
  const double zoom = double(1 << state.range(0));
  const double midX = v.ViewOriginX + 445 / v.ViewScale / 2, midY = v.ViewOriginY + 746 / v.ViewScale / 2;
  v.ViewScale *= zoom;
  v.ViewOriginX = midX - 445 / v.ViewScale / 2;
  v.ViewOriginY = midY - 746 / v.ViewScale / 2;
  form.RedrawMapView();
  for (auto _ : state) {
    form.RedrawMapView();
    dc.Flush();
  }
  if (!host.messages.empty()) state.SkipWithError(host.messages[0].text.c_str());
}
BENCHMARK(BM_RedrawFullProjectQPainter)->ArgName("zoom_log2")->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv
