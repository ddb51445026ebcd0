// Writing a full-capacity map's lines to DXF (10000 lines as their one
// entity each: LWPOLYLINE, SPLINE or ARC), against a plain fprintf writer
// of the same group lines; and the screen work of the lines without a
// surface (projection, curves and decorations bounded by the view).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/dxf_context.h"
#include "core/view.h"
#include "line_map.h"
#include "symbols/feature_dxf.h"
#include "symbols/line_feature.h"

namespace qv {
namespace {

std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

void WriteLines(LineMap& map, OutputSink& sink) {
  AppState& st = map.form.st();
  st.dxf.DxfOutputScale = 1000;
  DxfWriter w(sink, st.dxf, st.map);
  SymbolDxfOptions options;
  options.tables = &st.symbols;
  for (int i = 0; i <= st.map.LineLast; ++i) WriteMapLineDxf(w, options, st.map.LineArray[i]);
}

void BM_WriteLinesDxf(benchmark::State& state) {
  LineMap map;
  const std::string path = TempPath("qv_lines_bench.dxf");
  size_t bytes = 0;
  for (auto _ : state) {
    OutputSink sink;
    sink.Open(path);
    WriteLines(map, sink);
    sink.Close();
  }
  {
    OutputSink sink;
    WriteLines(map, sink);
    bytes = sink.Buffer().size();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  std::remove(path.c_str());
}
BENCHMARK(BM_WriteLinesDxf)->Unit(benchmark::kMillisecond);

// The same group lines through fprintf: reals with "%f", the rest as text.
void BM_WriteLinesFprintfReference(benchmark::State& state) {
  LineMap map;
  OutputSink sink;
  WriteLines(map, sink);
  const std::string text = sink.Buffer();
  struct Line {
    int code;
    bool real;
    double value;
    std::string textValue;
  };
  std::vector<Line> lines;
  for (size_t pos = 2; pos < text.size();) {
    size_t e1 = text.find("\r\n", pos);
    size_t e2 = text.find("\r\n", e1 + 2);
    if (e2 == std::string::npos) e2 = text.size();
    const int code = std::atoi(text.substr(pos, e1 - pos).c_str());
    const std::string v = text.substr(e1 + 2, e2 - e1 - 2);
    const bool real = v.find('.') != std::string::npos && code != 70 && code != 43 &&
                      code >= 10 && code < 60;
    lines.push_back({code, real, real ? std::atof(v.c_str()) : 0.0, v});
    pos = e2 + 2;
  }
  const std::string path = TempPath("qv_lines_bench_ref.dxf");
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "wb");
    for (const Line& l : lines) {
      std::fprintf(f, "\r\n%3d", l.code);
      if (l.real)
        std::fprintf(f, "\r\n%f", l.value);
      else
        std::fprintf(f, "\r\n%s", l.textValue.c_str());
    }
    std::fclose(f);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  std::remove(path.c_str());
}
BENCHMARK(BM_WriteLinesFprintfReference)->Unit(benchmark::kMillisecond);

// The screen work of every line with a device context that draws nothing:
// the plain bodies, then base line + ticks + parallel for every line, then
// the same zoomed in 10000 times (ticks bounded by the view).
void DrawAll(LineMap& map, DeviceContext& dc, bool decorated) {
  AppState& st = map.form.st();
  thread_local ScreenLineScratch scratch;
  for (int i = 0; i <= st.map.LineLast; ++i) {
    const TLINE& l = st.map.LineArray[i];
    if (!decorated) {
      DrawLineFeature(dc, st.view, st.ViewHeight, st.ViewWidth, st.map.PointArray, l);
      continue;
    }
    ScreenLine L(dc, st.view, st.ViewHeight, st.ViewWidth, st.map.PointArray, l, scratch);
    L.DrawBaseLine();
    const TickSeries ticks[] = {{0, 90, 0, 0, 5, 8}, {90, 0, 3, 4, -1.5, 12}};
    L.DrawTicks(ticks);
    L.DrawParallel(4);
    L.DrawDashes(6, 3);
  }
}

void BM_LinesScreenWork(benchmark::State& state) {
  LineMap map;
  NullDC dc(746, 445);
  const bool decorated = state.range(0) != 0;
  if (state.range(1)) ZoomAboutCentre(map.form.st().view, 10000.0, 746, 445);
  for (auto _ : state) DrawAll(map, dc, decorated);
  state.SetItemsProcessed(state.iterations() * kMaxLines);
}
BENCHMARK(BM_LinesScreenWork)
    ->ArgNames({"decorated", "deepZoom"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
