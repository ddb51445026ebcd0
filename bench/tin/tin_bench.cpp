// The network and its contours over 34999 survey points, and, in the same
// run, CGAL's Delaunay triangulation of the same points (where CGAL is
// installed) and SciPy's (through /usr/bin/python3) as the references.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/contours.h"
#include "core/grid_cells.h"
#include "core/tin.h"
#include "core/view.h"
#include "platform/components.h"
#include "platform/files.h"
#include "platform/text.h"
#ifdef QV_WITH_CGAL
#include "cgal_delaunay.h"
#endif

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

// Wall-clock and CPU seconds (of every thread of the process, as the
// contours are traced on worker threads): on a shared machine the CPU time
// shows the work, the wall clock what a user waits.
struct Times {
  double wall = 0, cpu = 0;
};

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

class Stopwatch {
 public:
  // Adds the time since the start (or the last AddTo) to t.
  void AddTo(Times& t) {
    const auto wall = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    t.wall += std::chrono::duration<double>(wall - wall_).count();
    t.cpu += cpu - cpu_;
    wall_ = wall;
    cpu_ = cpu;
  }

 private:
  std::chrono::steady_clock::time_point wall_ = std::chrono::steady_clock::now();
  double cpu_ = CpuSeconds();
};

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

#ifdef QV_WITH_CGAL
std::vector<std::pair<double, double>> PlanePoints() {
  std::vector<std::pair<double, double>> v;
  for (const Point3& p : SurveyPoints()) v.emplace_back(p.n, p.e);
  return v;
}

// CGAL's Delaunay of the same points: the best of several runs.
Times CgalTimes() {
  static const Times best = [] {
    const auto pts = PlanePoints();
    Times best{1e9, 1e9};
    size_t triangles = 0;
    for (int i = 0; i < 7; ++i) {
      Times t;
      Stopwatch watch;
      triangles = bench::CgalDelaunayTriangles(pts);
      watch.AddTo(t);
      best.wall = std::min(best.wall, t.wall);
      best.cpu = std::min(best.cpu, t.cpu);
    }
    std::fprintf(stderr, "CGAL Delaunay of %d points: %.2f ms (CPU %.2f ms), %zu triangles\n", kPoints,
                 best.wall * 1e3, best.cpu * 1e3, triangles);
    return best;
  }();
  return best;
}
#endif

// The ratios of the mean time per iteration to the references.
void Report(benchmark::State& state, const Times& total) {
  if (state.iterations() == 0) return;
  const double wall = total.wall / state.iterations(), cpu = total.cpu / state.iterations();
  const double scipy = ScipySeconds();
  if (scipy > 0) state.counters["x_scipy"] = wall / scipy;
#ifdef QV_WITH_CGAL
  state.counters["x_cgal"] = wall / CgalTimes().wall;
  state.counters["x_cgal_cpu"] = cpu / CgalTimes().cpu;
#endif
}

void BM_Network(benchmark::State& state) {
  auto tin = std::make_unique<Tin>();
  Times total;
  for (auto _ : state) {
    Stopwatch watch;
    Build(*tin);
    watch.AddTo(total);
  }
  state.counters["triangles"] = tin->lastTriangle + 1;
  Report(state, total);
}
BENCHMARK(BM_Network)->Unit(benchmark::kMillisecond);

// Every contour of the network at a 1 m interval: SPLINEs written to the
// sink and drawn on a surface that draws nothing (the tracing and the
// projection are measured), the levels traced on the worker threads.
void Contours(Tin& tin, OutputSink& sink) {
  static NullDC dc(746, 445);
  static DxfContext ctx;
  DxfWriter dxf(sink, ctx);
  ContourOutput out;
  out.dxf = &dxf;
  out.canvas = &dc;
  out.width = 746;
  out.height = 445;
  TraceContours(tin, out, 1);
}

// The network and its contours written to a file, as the command does
// (the file flushed to the disk and renamed into place).
void BM_NetworkAndContours(benchmark::State& state) {
  auto tin = std::make_unique<Tin>();
  const std::string file = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                           "/qv_tin_bench_contours.dxf";
  Times total;
  size_t bytes = 0;
  for (auto _ : state) {
    Stopwatch watch;
    Build(*tin);
    OutputSink sink;
    sink.Open(file);
    Contours(*tin, sink);
    sink.Close();
    watch.AddTo(total);
  }
  std::string text;
  if (ReadWholeFile(file, text)) bytes = text.size();
  std::remove(file.c_str());
  state.counters["dxf_MB"] = bytes / 1e6;
  Report(state, total);
}
BENCHMARK(BM_NetworkAndContours)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The same with the DXF text kept in memory: the computation without the
// disk.
void BM_NetworkAndContoursInMemory(benchmark::State& state) {
  auto tin = std::make_unique<Tin>();
  OutputSink sink;  // never opened: the text stays in its buffer
  sink.Buffer().reserve(size_t(32) << 20);
  Times total;
  size_t bytes = 0;
  for (auto _ : state) {
    sink.Buffer().clear();
    Stopwatch watch;
    Build(*tin);
    Contours(*tin, sink);
    watch.AddTo(total);
    bytes = sink.Buffer().size();
  }
  state.counters["dxf_MB"] = bytes / 1e6;
  Report(state, total);
}
BENCHMARK(BM_NetworkAndContoursInMemory)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The known-point list at full capacity, 35000 rows, as the grid shows it.
const TStringGrid& KnownPointGrid() {
  static const TStringGrid* const grid = [] {
    auto* made = new TStringGrid("StringGrid1");
    TStringGrid& g = *made;
    g.SetColCount(5);
    g.SetRowCount(35001);
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> d(0.0, 3000.0);
    for (int r = 1; r <= 35000; ++r) {
      g.SetCell(0, r, "P" + std::to_string(r));
      g.SetCell(2, r, FormatFixed(3400000.0 + d(gen), 3));
      g.SetCell(3, r, FormatFixed(500000.0 + d(gen), 3));
      g.SetCell(4, r, FormatFixed(60 + d(gen) / 100, 3));
    }
    return made;
  }();
  return *grid;
}

// The former walk of the known points, kept as the reference: rows up to the
// first one whose north, east or elevation cell is empty.
void FormerKnownPointWalk(const TStringGrid& g, const Units& units,
                          std::vector<TinGridPoint>& points, const std::function<void()>& pump) {
  const int nCol = units.CoordinateOrder == 1 ? 3 : 2;
  const int eCol = units.CoordinateOrder == 1 ? 2 : 3;
  const double k = MetresPerDisplayUnit(units.LengthUnit);
  for (int r = 1; r < g.RowCount(); ++r) {
    if (g.Cell(2, r).empty() || g.Cell(3, r).empty() || g.Cell(4, r).empty()) break;
    const double n = CellToFloat(g, nCol, r) * k;
    const double e = CellToFloat(g, eCol, r) * k;
    const double z = CellToFloat(g, 4, r) * k;
    pump();
    points.push_back({n, e, z});
  }
}

// The network's gathering of the known points from the full-capacity list:
// the walk to the last filled row against the former walk, alternately in
// the same run; "ratio" is the time of the one over the other.
void BM_KnownPointGathering(benchmark::State& state) {
  const TStringGrid& g = KnownPointGrid();
  const Units units;
  const std::function<void()> pump = [] {};
  std::vector<TinGridPoint> points;
  std::vector<std::string> leftOut;
  points.reserve(35000);
  double now = 0, before = 0;
  auto timed = [&](auto&& walk) {
    const auto t0 = std::chrono::steady_clock::now();
    points.clear();
    walk();
    benchmark::DoNotOptimize(points.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  auto walkNow = [&] { ReadTinGridPoints(g, units, points, leftOut, pump); };
  auto walkBefore = [&] { FormerKnownPointWalk(g, units, points, pump); };
  bool nowFirst = true;  // the two take turns to run first
  for (auto _ : state) {
    if (nowFirst) {
      now += timed(walkNow);
      before += timed(walkBefore);
    } else {
      before += timed(walkBefore);
      now += timed(walkNow);
    }
    nowFirst = !nowFirst;
  }
  if (points.size() != 35000 || !leftOut.empty()) state.SkipWithError("the walks differ");
  const double n = static_cast<double>(state.iterations());
  state.counters["walk_ms"] = now / n * 1e3;
  state.counters["former_ms"] = before / n * 1e3;
  state.counters["ratio"] = now / before;
}
BENCHMARK(BM_KnownPointGathering)->Unit(benchmark::kMillisecond);

#ifdef QV_WITH_CGAL
void BM_CgalDelaunay(benchmark::State& state) {
  const auto pts = PlanePoints();
  size_t triangles = 0;
  for (auto _ : state) triangles = bench::CgalDelaunayTriangles(pts);
  state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_CgalDelaunay)->Unit(benchmark::kMillisecond);
#endif

void BM_ScipyDelaunay(benchmark::State& state) {
  const double s = ScipySeconds();
  for (auto _ : state) state.SetIterationTime(s);
  if (s <= 0) state.SkipWithError("/usr/bin/python3 with SciPy did not run");
}
BENCHMARK(BM_ScipyDelaunay)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
