// Point files and list texts at full capacity: 20000 map points written to a
// CASS file, 20000 lines read into the known-point grid, a 20000-row grid
// written as list text, and the field splitting against the sscanf reading
// of one word at a time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/map_model.h"
#include "exchange/list_text.h"
#include "exchange/point_files.h"
#include "platform/components.h"

namespace {

using namespace qv;

constexpr int kPoints = 20000;

std::string TempFile(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

TStringList CassLines() {
  TStringList lines;
  char line[96];
  for (int i = 0; i < kPoints; ++i) {
    std::snprintf(line, sizeof line, "P%d,K%d,%d.125,%d.250,12.500", i, i % 7, 500000 + i,
                  3000000 + i);
    lines.Add(line);
  }
  return lines;
}

void BM_ExportMapPointsToCassFile(benchmark::State& state) {
  MapModel map;
  map.PointLast = kPoints - 1;
  for (int i = 0; i < kPoints; ++i) {
    map.PointArray[i].north = 3456789.123 + i;
    map.PointArray[i].east = 512345.456 + i;
    map.PointArray[i].elevation = 12.5 + i * 0.001;
    map.PointArray[i].number = i;
  }
  const std::string path = TempFile("qv_bench_points.dat");
  for (auto _ : state) {
    TStringList lines;
    ExportMapPoints(PointFormat::CASS, map, lines);
    SaveTextLines(path, lines, false);
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ExportMapPointsToCassFile)->Unit(benchmark::kMillisecond);

void BM_ImportCassIntoGrid(benchmark::State& state) {
  const TStringList lines = CassLines();
  TStringGrid grid("StringGrid1");
  grid.SetRowCount(1000);
  for (auto _ : state) {
    MapExtents extents;
    ImportPointFile(PointFormat::CASS, lines, grid, 0, extents);
    benchmark::DoNotOptimize(extents);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ImportCassIntoGrid)->Unit(benchmark::kMillisecond);

void BM_ExportKnownPointsAsListText(benchmark::State& state) {
  TStringGrid grid("StringGrid1");
  MapExtents extents;
  ImportPointFile(PointFormat::CASS, CassLines(), grid, 0, extents);
  for (auto _ : state) {
    TStringList out;
    ExportListText(ListKind::KnownPoints, grid, 0, out);
    benchmark::DoNotOptimize(out.Lines.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ExportKnownPointsAsListText)->Unit(benchmark::kMillisecond);

void BM_SplitFields(benchmark::State& state) {
  const TStringList lines = CassLines();
  for (auto _ : state) {
    size_t total = 0;
    for (const auto& l : lines.Lines) total += SplitFields(l, 5).count;
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_SplitFields)->Unit(benchmark::kMillisecond);

// The reference: one comma turned into a blank, then "%s %s" for the field
// and the rest, five times a line, in fixed 256-byte buffers.
void BM_ReferenceSscanfFields(benchmark::State& state) {
  const TStringList lines = CassLines();
  for (auto _ : state) {
    size_t total = 0;
    for (const auto& l : lines.Lines) {
      char rest[256], field[256], next[256];
      std::snprintf(rest, sizeof rest, "%s", l.c_str());
      for (int f = 0; f < 5; ++f) {
        if (char* c = std::strchr(rest, ',')) *c = ' ';
        field[0] = next[0] = 0;
        if (std::sscanf(rest, "%255s %255s", field, next) == 2) std::memcpy(rest, next, 256);
        total += std::strlen(field);
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReferenceSscanfFields)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
