// The map redraw through the painter device context of the Qt window: full
// grids and a full point array; and a full-capacity project (20000 points,
// 10000 lines, 2000 areas, 4000 texts) with every symbol, the view fitted
// and zoomed in, through the painter and on a surface that draws nothing;
// and the pixel conversion of that redraw's polylines against the
// per-coordinate saturation it replaced.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/project_file.h"
#include "core/symbol_tables.h"
#include "core/view.h"
#include "full_map.h"
#include "qt/qpainter_dc.h"
#include "qt_redraw.h"
#include "support/project_generator.h"
#include "support/test_support.h"
#include "symbols/pixel_cut.h"

namespace qv {
namespace {

void BM_RedrawQPainter(benchmark::State& state) {
  FullMap map;
  RedrawThroughPainter(state, map.form, 2000 + kMaxPoints);
}
BENCHMARK(BM_RedrawQPainter)->Unit(benchmark::kMicrosecond);

// The full-capacity project opened in a form, its view fitted, then zoomed
// by 2^zoomLog2 about the middle.
struct FullProject {
  test::TempDir dir;
  ScriptedHost host;
  TForm1 form{host};
  explicit FullProject(int zoomLog2) {
    test::OpenInStartDirectory(form, host, dir, "full.qvr",
                               test::GenerateProjectFile(test::ProjectSize::FullCapacity(), 1));
    form.CheckBox10->SetChecked(true);
    form.CheckBox11->SetChecked(true);
    form.Image1->Canvas = nullptr;
    form.FitViewToExtents();
    ViewState& v = form.st().view;
    const double zoom = double(1 << zoomLog2);
    const double midX = v.ViewOriginX + 445 / v.ViewScale / 2,
                 midY = v.ViewOriginY + 746 / v.ViewScale / 2;
    v.ViewScale *= zoom;
    v.ViewOriginX = midX - 445 / v.ViewScale / 2;
    v.ViewOriginY = midY - 746 / v.ViewScale / 2;
  }
};

// The whole project at zoom 2^range(0) about the middle of the fitted view.
void BM_RedrawFullProjectQPainter(benchmark::State& state) {
  FullProject p(static_cast<int>(state.range(0)));
  QPainterDC dc(746, 445);
  p.form.Image1->Canvas = &dc;
  p.form.RedrawMapView();
  for (auto _ : state) {
    p.form.RedrawMapView();
    dc.Flush();
  }
  if (!p.host.messages.empty()) state.SkipWithError(p.host.messages[0].text.c_str());
}
BENCHMARK(BM_RedrawFullProjectQPainter)->ArgName("zoom_log2")->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

// The same redraw on a surface that draws nothing: the symbols' work alone,
// pixel conversion included.
void BM_RedrawFullProjectNullSurface(benchmark::State& state) {
  FullProject p(static_cast<int>(state.range(0)));
  for (auto _ : state) p.form.RedrawMapView();
  if (!p.host.messages.empty()) state.SkipWithError(p.host.messages[0].text.c_str());
}
BENCHMARK(BM_RedrawFullProjectNullSurface)->ArgName("zoom_log2")->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

// Records the polylines a redraw draws, as walks of unrounded pixels.
class WalkRecorder : public DeviceContext {
 public:
  std::vector<std::vector<WalkPoint>> walks;
  int Width() const override { return 746; }
  int Height() const override { return 445; }

 protected:
  void DoLine(TPoint, TPoint) override {}
  void DoPolyline(const TPoint* p, int n) override {
    std::vector<WalkPoint>& w = walks.emplace_back();
    for (int i = 0; i < n; ++i) w.push_back({p[i].x + 0.375, p[i].y + 0.625});
  }
  void DoPolygon(const TPoint*, int) override {}
  void DoPolyBezier(const TPoint*, int) override {}
  void DoEllipse(int, int, int, int) override {}
  void DoRectangle(int, int, int, int) override {}
  void DoText(const std::string&, const TRect&, unsigned) override {}
};

// The pixel conversion of every polyline the full-capacity redraw draws at
// zoom 2^range(0), as the lines and areas convert them (two-point pieces as
// segments): range(1) 0 the cut to the pixel box, 1 the per-coordinate
// saturation it replaced, kept here as the reference.  One surface that
// draws nothing takes both.
void BM_PixelConversionOfARedraw(benchmark::State& state) {
  FullProject p(static_cast<int>(state.range(0)));
  WalkRecorder rec;
  p.form.Image1->Canvas = &rec;
  p.form.RedrawMapView();
  NullDC dc(746, 445);
  std::vector<TPoint> pixels;
  std::vector<WalkPoint> run;
  const bool saturate = state.range(1) == 1;
  int64_t points = 0;
  for (const auto& w : rec.walks) points += static_cast<int64_t>(w.size());
  for (auto _ : state) {
    for (const std::vector<WalkPoint>& w : rec.walks) {
      if (saturate) {
        pixels.resize(w.size());
        for (size_t i = 0; i < w.size(); ++i)
          pixels[i] = {SaturatePixel(w[i].x), SaturatePixel(w[i].y)};
        dc.Polyline(pixels.data(), static_cast<int>(w.size()));
      } else if (w.size() == 2) {
        DrawPixelSegment(dc, w[0], w[1]);
      } else {
        DrawPixelPolyline(dc, w, pixels, run);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * points);
  state.SetLabel(std::to_string(rec.walks.size()) + " polylines, " + std::to_string(points) +
                 " points");
}
BENCHMARK(BM_PixelConversionOfARedraw)
    ->ArgNames({"zoom_log2", "saturate"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qv
