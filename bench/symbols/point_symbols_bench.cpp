// 20000 map points written to DXF by the point writer (symbol INSERT, the
// number and elevation entities) against an fprintf writer of the same
// bytes, each into a file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/dxf_context.h"
#include "core/symbol_tables.h"
#include "platform/files.h"
#include "point_map.h"
#include "symbols/feature_dxf.h"
#include "symbols/point_feature.h"

namespace qv {
namespace {

// The path of a scratch file under $TMPDIR, or under /tmp when that variable is unset.
std::string BenchFile(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

// Both writers read the one map and symbol tables held here, so their files can be compared byte
// for byte.
struct PointsToDxf {
  MapModel map;
  SymbolTables tables;
  SymbolDxfOptions options;
  PointsToDxf() {
    // Every point gets symbol row 40 and showElevation 0.
    FillPoints(map, {40}, 0);  // an INSERT and two pairs of labels each
    // Row r maps to code 1000 + r, so row 40 becomes 1040 in the INSERT's group 2.
    for (int r = 0; r < SymbolTables::kRows; ++r) tables.PointSymbolCodes[r] = 1000 + r;
    // The options borrow the tables owned by this object, so they must not outlive it.
    options.tables = &tables;
  }
  // The program's writer: formatted into the sink's buffer, one write.
  void Write(const std::string& path) {
    DxfContext ctx;
    ctx.DxfOutputScale = 1000;
    OutputSink sink;
    DxfWriter w(sink, ctx, map);
    // Every point up to and including PointLast is formatted into the sink's memory first, so the
    // file then takes a single fwrite.
    for (int i = 0; i <= map.PointLast; ++i) WritePointDxf(w, options, map.PointArray[i]);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(sink.Buffer().data(), 1, sink.Buffer().size(), f);
    std::fclose(f);
  }
  // The reference: the same bytes through fprintf.
  void Fprintf(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // Handles start at 6000 and grow by one per entity, printed in hex; this sequence must match
    // the writer's for the comparison to pass.
    int handle = 6000;
    const char* number = "序号";
    const char* height = "高程标注";
    for (int i = 0; i <= map.PointLast; ++i) {
      const TPOINT& p = map.PointArray[i];
      std::fprintf(f, "\r\n  0\r\nINSERT\r\n  5\r\n%X\r\n100\r\nAcDbEntity\r\n  8\r\n%s", handle++,
                   "POINTS");
      std::fprintf(f, "\r\n 62\r\n%d\r\n100\r\nAcDbBlockReference\r\n  2\r\n%d", 0,
                   tables.PointSymbolCodes[p.symbol]);
      std::fprintf(f, "\r\n 10\r\n%f\r\n 20\r\n%f\r\n 30\r\n%f", p.east, p.north, p.elevation);
      std::fprintf(f, "\r\n 41\r\n%f\r\n 42\r\n%f\r\n 43\r\n%f\r\n 50\r\n%f", 1.0, 1.0, 1.0, 0.0);
      for (const char* layer : {number, height}) {
        // The layer is told apart by pointer identity with number, not by comparing strings.
        const bool isNumber = layer == number;
        // The elevation label is dropped unless the elevation is above -9999.8 (a NaN is dropped
        // too); FillPoints' elevations of 100 to 150 always pass.
        if (!isNumber && !(p.elevation > -9999.8)) continue;
        std::fprintf(f, "\r\n  0\r\nPOINT\r\n  5\r\n%X\r\n100\r\nAcDbEntity\r\n  8\r\n%s", handle++,
                     layer);
        std::fprintf(f, "\r\n100\r\nAcDbPoint\r\n 10\r\n%f\r\n 20\r\n%f\r\n 30\r\n%f", p.east,
                     p.north, p.elevation);
        std::fprintf(f, "\r\n  0\r\nTEXT\r\n  5\r\n%X\r\n100\r\nAcDbEntity\r\n  8\r\n%s", handle++,
                     layer);
        std::fprintf(f, "\r\n100\r\nAcDbText\r\n 10\r\n%f\r\n 20\r\n%f\r\n 30\r\n%f\r\n 40\r\n%f",
                     p.east, isNumber ? p.north : p.north - 1.2, p.elevation, 2.0);
        if (isNumber)
          std::fprintf(f, "\r\n  1\r\n %d\r\n100\r\nAcDbText", p.number);
        else
          std::fprintf(f, "\r\n  1\r\n %.3f\r\n100\r\nAcDbText", p.elevation);
      }
    }
    std::fclose(f);
  }
};

void BM_PointsToDxf(benchmark::State& state) {
  PointsToDxf job;
  // The reference file is the benchmark file's path with ".ref" appended.
  const std::string path = BenchFile("qv_points_bench.dxf"), reference = path + ".ref";
  job.Write(path);
  job.Fprintf(reference);
  std::string a, b;
  // Timing runs only after both writers have produced identical bytes; any difference or failed
  // read ends the benchmark with an error.
  if (!ReadWholeFile(path, a).ok() || !ReadWholeFile(reference, b).ok() || a != b) {
    state.SkipWithError("the two writers differ");
    return;
  }
  // Only the program's writer is timed; each iteration rewrites the same file.
  for (auto _ : state) job.Write(path);
  std::remove(path.c_str());
  std::remove(reference.c_str());
  state.SetItemsProcessed(state.iterations() * kMaxPoints);
  // The bytes per iteration are the size of one written file.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(a.size()));
}
BENCHMARK(BM_PointsToDxf)->Unit(benchmark::kMillisecond);

void BM_PointsToDxfFprintf(benchmark::State& state) {
  PointsToDxf job;
  const std::string path = BenchFile("qv_points_bench_fprintf.dxf");
  for (auto _ : state) job.Fprintf(path);
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * kMaxPoints);
}
BENCHMARK(BM_PointsToDxfFprintf)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
