// Brushes and fonts made, selected, drawn with and deleted round after round
// on the map image's device context, as a redraw of a map full of symbols
// does (ten brushes per font): the time per round and the heap and resident
// memory that the rounds leave behind.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>

#include "qt/qpainter_dc.h"

namespace qv {
namespace {

size_t HeapInUse() { return mallinfo2().uordblks; }

size_t ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<size_t>(resident) * 4096;
}

void Round(QPainterDC& dc, int i) {
  const HGDIOBJ brush = dc.CreateSolidBrush(RGB(i, i >> 8, i >> 16));
  const HGDIOBJ oldBrush = dc.SelectObject(brush);
  dc.Rectangle(i % 700, i % 400, i % 700 + 6, i % 400 + 6);
  dc.SelectObject(oldBrush);
  dc.DeleteObject(brush);
  if (i % 10 == 0) {
    LogFont lf;
    lf.height = -(6 + i / 10 % 40);
    lf.faceName = "WenQuanYi Zen Hei";
    const HGDIOBJ font = dc.CreateFontIndirect(lf);
    dc.SelectObject(font);
    dc.DrawText("\xCE\xC4", {i % 700, i % 400, i % 700 + 50, i % 400 + 50}, DT_NOCLIP | DT_WORDBREAK);
    dc.DeleteObject(font);  // still selected: freed when the next font replaces it
  }
}

// One state run is one redraw's worth of objects: 40 000 brushes, 4 000
// fonts.
void BM_ObjectRounds(benchmark::State& state) {
  QPainterDC dc(746, 445);
  dc.SelectObject(dc.CreateSolidBrush(clWhite));
  for (int i = 0; i < 40000; ++i) Round(dc, i);  // warm up: caches of the painter and fonts
  dc.Flush();
  const size_t heap0 = HeapInUse(), resident0 = ResidentBytes();
  int64_t rounds = 0;
  for (auto _ : state) {
    for (int i = 0; i < 40000; ++i) Round(dc, i);
    dc.Flush();
    rounds += 40000;
  }
  const double heapGrowth = double(HeapInUse()) - double(heap0);
  const double residentGrowth = double(ResidentBytes()) - double(resident0);
  state.counters["objects_left"] = double(dc.ObjectCount());
  state.counters["heap_growth_kB"] = heapGrowth / 1024;
  state.counters["rss_growth_kB"] = residentGrowth / 1024;
  state.counters["redraws"] = double(state.iterations());
  state.SetItemsProcessed(rounds);
}
BENCHMARK(BM_ObjectRounds)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace qv
