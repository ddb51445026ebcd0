// Opening and saving a full-capacity project: 20000 points, 10000 lines,
// 2000 areas, 4000 texts, 50 layers, 100 names, 100 codes, 1000 records in
// every list table, a full road and 20 cross sections.
#include <benchmark/benchmark.h>

#include "core/form1.h"
#include "core/project_file.h"
#include "platform/files.h"
#include "support/project_generator.h"
#include "support/test_support.h"

namespace qv {
namespace {

struct FullProject {
  test::TempDir dir;
  std::string path = dir.File("full.qvr");
  std::string bytes = test::GenerateProjectFile(test::ProjectSize::FullCapacity(), 1);
  FullProject() { dir.Write("full.qvr", bytes); }
};

FullProject& Full() {
  static FullProject p;
  return p;
}

// A main window with the full project open.
struct OpenWindow {
  FullProject& p = Full();
  ScriptedHost host;
  TForm1 form{host};
  OpenWindow() {
    form.st().StartDirectory = p.dir.path();  // where a version-300 open writes the settings
    OpenProject(form, p.path);
  }
};

// The open command without its dialog: read, parse, show in the grids, fit
// and redraw (on an image without a surface).
void BM_OpenFullProject(benchmark::State& state) {
  OpenWindow w;
  FullProject& p = w.p;
  for (auto _ : state) {
    if (!OpenProject(w.form, p.path)) state.SkipWithError("open failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(p.bytes.size()));
}
BENCHMARK(BM_OpenFullProject)->Unit(benchmark::kMillisecond);

// The parse alone, into fresh data.
void BM_ParseFullProject(benchmark::State& state) {
  FullProject& p = Full();
  for (auto _ : state) {
    auto d = std::make_unique<ProjectData>();
    if (!ParseProject(p.bytes, Units{}, *d).ok()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(d.get());
  }
}
BENCHMARK(BM_ParseFullProject)->Unit(benchmark::kMillisecond);

// The save command without its dialog: read every grid, build the file,
// keep the old one as backup and replace it.
void BM_SaveFullProject(benchmark::State& state) {
  OpenWindow w;
  FullProject& p = w.p;
  const std::string out = p.dir.File("saved.qvr");
  for (auto _ : state) {
    if (!SaveProject(w.form, out)) state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(p.bytes.size()));
}
BENCHMARK(BM_SaveFullProject)->Unit(benchmark::kMillisecond);

// Building the file's bytes alone (grids read, tables written in memory).
void BM_BuildFullProject(benchmark::State& state) {
  OpenWindow w;
  for (auto _ : state) benchmark::DoNotOptimize(BuildProjectFile(w.form));
}
BENCHMARK(BM_BuildFullProject)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
