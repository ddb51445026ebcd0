// The map redraw with full grids and a full point array, the projection of
// a full point array, and the DXF CIRCLE and INSERT writers against a plain
// fprintf writer of the same entities.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/dxf_context.h"
#include "core/form1.h"
#include "core/view.h"
#include "full_map.h"
#include "platform/text.h"

namespace qv {
namespace {

// Counts each redraw's items as the 2000 grid rows (1000 known plus 1000 stake-out points) plus
// the full map point array.
void BM_RedrawNullSurface(benchmark::State& state) {
  FullMap map;
  for (auto _ : state) map.form.RedrawMapView();
  state.SetItemsProcessed(state.iterations() * (2000 + kMaxPoints));
}
BENCHMARK(BM_RedrawNullSurface)->Unit(benchmark::kMicrosecond);

// Gives no item count, so the timing covers the redraw's calls into the recording context.
void BM_RedrawRecorded(benchmark::State& state) {
  FullMap map;
  RecordingDC dc;
  map.form.Image1->Canvas = &dc;
  for (auto _ : state) {
    // Clearing inside the loop keeps the recording to one redraw's calls rather than letting it
    // grow across iterations.
    dc.Clear();
    map.form.RedrawMapView();
  }
}
BENCHMARK(BM_RedrawRecorded)->Unit(benchmark::kMicrosecond);

void BM_ProjectFullPointArray(benchmark::State& state) {
  FullMap map;
  const MapModel& m = map.form.st().map;
  const ViewState& v = map.form.st().view;
  std::vector<TPoint> out(kMaxPoints);
  // DoNotOptimize and ClobberMemory keep the projected pixels from being treated as unused, so the
  // projection loop is actually timed.
  for (auto _ : state) {
    for (int i = 0; i < kMaxPoints; ++i)
      out[i] = ProjectToScreen(v, 445, m.PointArray[i].north, m.PointArray[i].east);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMaxPoints);
}
BENCHMARK(BM_ProjectFullPointArray);

// Each entity index writes one INSERT and one CIRCLE, so a round is 40000 entities; the item
// counts below multiply by 2.
constexpr int kEntities = 20000;

// Both writers write a real file: the sink through its temporary file,
// flushed to the disk and renamed, the reference in place.
std::string BenchFile() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/qv_map_view_bench.dxf";
}

void BM_DxfCircleAndInsert(benchmark::State& state) {
  MapModel map;
  // Layer 1 is named "POINTS" and the linetype is "BYLAYER" to match the strings the fprintf
  // reference writes.
  map.LayerNames[1] = "POINTS";
  DxfContext ctx;
  ctx.DxfLinetypeName = "BYLAYER";
  for (auto _ : state) {
    // A fresh sink per iteration makes every round open, write and close the file, so the file
    // handling is part of the time.
    OutputSink sink;
    sink.Open(BenchFile());
    DxfWriter w(sink, ctx, map);
    for (int i = 0; i < kEntities; ++i) {
      WriteDxfInsert(w, 1, 3, "125", 500000.125 + i, 3500000.5 + i, 101.25, 1, 0);
      WriteDxfCircle(w, 1, 3, 500000 + i, 3500000 + i, 500000.2 + i, 3500000.2 + i, 101.25);
    }
    sink.Close();
  }
  state.SetItemsProcessed(state.iterations() * kEntities * 2);
}
BENCHMARK(BM_DxfCircleAndInsert)->Unit(benchmark::kMillisecond);

// The reference: the same bytes through fprintf, one call per line.
void BM_DxfCircleAndInsertFprintf(benchmark::State& state) {
  const char* layer = "POINTS";
  // The handle counts up by one per entity and is printed in upper-case hex with %X.
  int handle = 6000;
  for (auto _ : state) {
    std::FILE* f = std::fopen(BenchFile().c_str(), "wb");
    for (int i = 0; i < kEntities; ++i) {
      std::fprintf(f, "\r\n  0\r\nINSERT\r\n  5\r\n%X\r\n100\r\nAcDbEntity", handle++);
      std::fprintf(f, "\r\n  8\r\n%s\r\n 62\r\n%d\r\n100\r\nAcDbBlockReference", layer, 3);
      std::fprintf(f, "\r\n  2\r\n%s", "125");
      // %f prints six decimals, so 500000.125 becomes "500000.125000".
      std::fprintf(f, "\r\n 10\r\n%f", 500000.125 + i);
      std::fprintf(f, "\r\n 20\r\n%f", 3500000.5 + i);
      std::fprintf(f, "\r\n 30\r\n%f", 101.25);
      std::fprintf(f, "\r\n 41\r\n%f", 1.0);
      std::fprintf(f, "\r\n 42\r\n%f", 1.0);
      std::fprintf(f, "\r\n 43\r\n%f", 1.0);
      std::fprintf(f, "\r\n 50\r\n%f", 0.0);
      std::fprintf(f, "\r\n  0\r\nCIRCLE\r\n  5\r\n%X\r\n330\r\n1F\r\n100\r\nAcDbEntity", handle++);
      std::fprintf(f, "\r\n  8\r\n%s\r\n 62\r\n%d\r\n  6\r\n%s\r\n100\r\nAcDbCircle", layer, 3,
                   "BYLAYER");
      std::fprintf(f, "\r\n 10\r\n%f", 500000.1 + i);
      std::fprintf(f, "\r\n 20\r\n%f", 3500000.1 + i);
      std::fprintf(f, "\r\n 30\r\n%f", 101.25);
      std::fprintf(f, "\r\n 40\r\n%f", 0.1);
    }
    std::fclose(f);
  }
  // The file is removed once, after all timed rounds.
  std::remove(BenchFile().c_str());
  state.SetItemsProcessed(state.iterations() * kEntities * 2);
}
BENCHMARK(BM_DxfCircleAndInsertFprintf)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
