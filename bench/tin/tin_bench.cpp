// The network and its contours over 34999 survey points, and, in the same
// run, SciPy's Delaunay triangulation of the same points (through
// /usr/bin/python3) as the reference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/contours.h"
#include "core/tin.h"
#include "core/view.h"
#include "platform/files.h"

namespace qv {
namespace {

constexpr int kPoints = 34999;

struct Point3 {
  double n, e, z;
};

// Survey points over 3 km x 3 km near 3,400,000 / 500,000, to millimetres,
// on rolling ground between about 10 and 110 m.
const std::vector<Point3>& SurveyPoints() {
  static const std::vector<Point3> pts = [] {
    std::vector<Point3> v;
    std::mt19937 gen(2024);
    std::uniform_real_distribution<double> d(0.0, 3000.0);
    for (int i = 0; i < kPoints; ++i) {
      const double x = std::round(d(gen) * 1000) / 1000, y = std::round(d(gen) * 1000) / 1000;
      const double z = 60 + 30 * std::sin(x / 410) * std::cos(y / 370) + 12 * std::sin((x + 2 * y) / 190) +
                       4 * std::cos(x / 53) * std::sin(y / 61);
      v.push_back({3400000.0 + x, 500000.0 + y, std::round(z * 100) / 100});
    }
    return v;
  }();
  return pts;
}

class SeededRandom : public TinRandom {
 public:
  void Seed() override { gen_.seed(7); }
  int32_t Below(int32_t n) override { return n == 0 ? 0 : static_cast<int32_t>(gen_() % n); }

 private:
  std::mt19937 gen_;
};

void Build(Tin& tin) {
  tin.random = std::make_unique<SeededRandom>();
  BuildTin(tin, 100.0, true, [](const TinPointSink& take) {
    for (const Point3& p : SurveyPoints()) take(p.n, p.e, p.z);
  });
}

// SciPy's Delaunay of the same points: seconds, the best of several runs
// inside one Python process (reading the points is not timed).
double ScipySeconds() {
  static const double seconds = [] {
    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string file = dir + "/qv_tin_bench_points.bin";
    std::string bytes;
    for (const Point3& p : SurveyPoints())
      for (double v : {p.n, p.e}) bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    if (!ReplaceFile(file, bytes)) return 0.0;
    const std::string cmd =
        "/usr/bin/python3 -c \""
        "import sys, time, numpy as np\n"
        "from scipy.spatial import Delaunay\n"
        "pts = np.fromfile(sys.argv[1], dtype=np.float64).reshape(-1, 2)\n"
        "best = 1e9\n"
        "for i in range(7):\n"
        "    t = time.perf_counter(); tri = Delaunay(pts); best = min(best, time.perf_counter() - t)\n"
        "print(best, len(tri.simplices))\n"
        "\" " + file;
    double s = 0.0;
    long simplices = 0;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      if (std::fscanf(p, "%lf %ld", &s, &simplices) != 2) s = 0.0;
      pclose(p);
    }
    std::remove(file.c_str());
    std::fprintf(stderr, "SciPy Delaunay of %d points: %.2f ms, %ld triangles\n", kPoints, s * 1e3,
                 simplices);
    return s;
  }();
  return seconds;
}

void Report(benchmark::State& state, double seconds) {
  const double ref = ScipySeconds();
  if (ref > 0 && state.iterations() > 0)
    state.counters["x_scipy"] = seconds / state.iterations() / ref;
}

void BM_Network(benchmark::State& state) {
  auto tin = std::make_unique<Tin>();
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    Build(*tin);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["triangles"] = tin->lastTriangle + 1;
  Report(state, total);
}
BENCHMARK(BM_Network)->Unit(benchmark::kMillisecond);

// The network, then every contour at a 1 m interval: SPLINEs written to a
// file and drawn on a surface that draws nothing.
void BM_NetworkAndContours(benchmark::State& state) {
  auto tin = std::make_unique<Tin>();
  NullDC dc(746, 445);  // draws nothing: the tracing and projection are measured
  DxfContext ctx;
  const std::string file = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                           "/qv_tin_bench_contours.dxf";
  double total = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    Build(*tin);
    OutputSink sink;
    sink.Open(file);
    DxfWriter dxf(sink, ctx);
    ContourOutput out;
    out.dxf = &dxf;
    out.canvas = &dc;
    out.width = 746;
    out.height = 445;
    TraceContours(*tin, out, 1);
    sink.Close();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  std::string text;
  if (ReadWholeFile(file, text)) bytes = text.size();
  std::remove(file.c_str());
  state.counters["dxf_MB"] = bytes / 1e6;
  Report(state, total);
}
BENCHMARK(BM_NetworkAndContours)->Unit(benchmark::kMillisecond);

void BM_ScipyDelaunay(benchmark::State& state) {
  const double s = ScipySeconds();
  for (auto _ : state) state.SetIterationTime(s);
  if (s <= 0) state.SkipWithError("/usr/bin/python3 with SciPy did not run");
}
BENCHMARK(BM_ScipyDelaunay)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
