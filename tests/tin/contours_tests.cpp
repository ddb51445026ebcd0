// The contour tracer, its SPLINE entities and the contour command.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "core/bspline.h"
#include "core/contours.h"
#include "core/dxf_pieces.h"
#include "core/form1.h"
#include "platform/files.h"
#include "platform/text.h"
#include "dxf_pairs.h"
#include "support/test_support.h"
#include "tin_test_util.h"

namespace qv {
namespace {

using test::Point3;
using test::Spline;
using test::TempDir;
using test::ZeroRandom;

constexpr double N0 = 3400000.0, E0 = 500000.0;

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += "\r\n" + l;
  return s;
}

std::string F(double v) { return FormatFixed(v, 6); }

// ---- The B-spline through the fit points ----

TEST(CubicSpline, PassesThroughEveryPointWithConsistentCounts) {
  struct Case {
    std::vector<double> x, y;
  } cases[] = {
      {{0, 3}, {0, 4}},
      {{0, 1, 3}, {0, 2, 2}},
      {{0, 1, 2, 3, 5, 8, 8.0001}, {0, 1, 0, 1, 0, 3, 3}},
      {{0, 10, 10, 0, 0}, {0, 0, 10, 10, 0}},  // closed
      {{0, 0.0002, 50, 50.0001, 200}, {0, 0, 40, 40, -3}},  // very uneven chords
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.x.size());
    CubicSpline s;
    FitCubicSpline(c.x.data(), c.y.data(), n, s);
    ASSERT_EQ(static_cast<int>(s.knots.size()), n + 6);
    ASSERT_EQ(static_cast<int>(s.cx.size()), n + 2);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(s.knots[i], 0.0);
      EXPECT_EQ(s.knots[n + 2 + i], s.knots[n + 5]);
    }
    double u = 0;
    for (int i = 0; i < n; ++i) {
      if (i > 0) u += std::hypot(c.x[i] - c.x[i - 1], c.y[i] - c.y[i - 1]);
      double x, y;
      EvaluateCubicSpline(s, u, x, y);
      EXPECT_NEAR(x, c.x[i], 1e-9) << n << " point " << i;
      EXPECT_NEAR(y, c.y[i], 1e-9) << n << " point " << i;
    }
    for (int i = 1; i < n + 6; ++i) EXPECT_LE(s.knots[i - 1], s.knots[i]);
  }
}

TEST(CubicSpline, AClosedCurveHasOneTangentAtItsSeam) {
  std::vector<double> x = {0, 10, 10, 0, 0}, y = {0, 0, 10, 10, 0};
  CubicSpline s;
  FitCubicSpline(x.data(), y.data(), 5, s);
  // P1 - P0 and Pn+1 - Pn point the same way.
  const double ax = s.cx[1] - s.cx[0], ay = s.cy[1] - s.cy[0];
  const double bx = s.cx[6] - s.cx[5], by = s.cy[6] - s.cy[5];
  EXPECT_NEAR(ax * by - ay * bx, 0.0, 1e-9);
  EXPECT_GT(ax * bx + ay * by, 0.0);
}

// ---- The tracer over small networks ----

struct Traced {
  std::string dxf;
  std::vector<double> levels;
  bool ended = false;
  std::vector<std::string> calls;
};

Traced Trace(Tin& tin, int32_t interval, bool bezier = true) {
  TempDir dir;
  OutputSink sink;
  EXPECT_TRUE(sink.Open(dir.File("c.dxf")));
  DxfContext ctx;
  DxfWriter dxf(sink, ctx);
  RecordingDC dc(400, 300);
  Traced r;
  ContourOutput out;
  out.dxf = &dxf;
  out.canvas = &dc;
  out.width = 400;
  out.height = 300;
  out.bezier = bezier;
  out.onLevel = [&r](std::optional<double> level) {
    if (level)
      r.levels.push_back(*level);
    else
      r.ended = true;
  };
  TraceContours(tin, out, interval);
  EXPECT_TRUE(sink.Close());
  r.dxf = dir.Read("c.dxf");
  r.calls = dc.calls;
  return r;
}

// A plane rising along east from zLow to zHigh over a rows x cols grid.
std::vector<Point3> Slope(int rows, int cols, double zLow, double zHigh, double step = 10.0) {
  std::vector<Point3> pts;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      pts.push_back({N0 + r * step + (c % 2) * 0.37, E0 + c * step + (r % 3) * 0.21,
                     zLow + (zHigh - zLow) * c / (cols - 1)});
  return pts;
}

TEST(TraceContours, LevelsAreTheMultiplesOfTheIntervalInsideTheElevations) {
  struct Case {
    double zLow, zHigh;
    int interval;
    std::vector<double> levels;
    std::vector<double> marked;
  } cases[] = {
      {12.3, 17.8, 1, {13, 14, 15, 16, 17}, {15}},
      {12.3, 17.8, 2, {14, 16}, {}},
      {-3.5, -0.2, 1, {-3, -2, -1}, {}},
      {-7.5, 2.5, 5, {-5, 0}, {0}},
      {-7.5, 2.5, 1, {-7, -6, -5, -4, -3, -2, -1, 0, 1, 2}, {-5, 0}},
  };
  for (const auto& c : cases) {
    Tin tin;
    tin.range = {-100, 100};
    test::Build(tin, Slope(4, 6, c.zLow, c.zHigh));
    Traced r = Trace(tin, c.interval);
    EXPECT_EQ(r.levels, c.levels) << c.zLow << " " << c.interval;
    EXPECT_TRUE(r.ended);
    std::vector<double> levels, marked;
    for (const Spline& s : test::Splines(r.dxf)) {
      ASSERT_FALSE(s.fz.empty());
      levels.push_back(s.fz[0]);
      if (s.colour) marked.push_back(s.fz[0]);
      EXPECT_EQ(s.layer, "等高线");
    }
    EXPECT_EQ(levels, c.levels) << "one straight contour per level";
    EXPECT_EQ(marked, c.marked);
  }
}

TEST(TraceContours, EverySplineHasConsistentCountsAndPassesThroughItsFitPoints) {
  Tin tin;
  std::vector<Point3> pts;
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 12; ++c) {
      double x = r * 7.3 + (c * 13 % 5), y = c * 6.1 + (r * 7 % 3);
      pts.push_back({N0 + x, E0 + y, 20 + 8 * std::sin(x / 15) + 6 * std::cos(y / 11)});
    }
  test::Build(tin, pts);
  Traced r = Trace(tin, 1);
  const auto splines = test::Splines(r.dxf);
  ASSERT_GT(splines.size(), 10u);
  for (const Spline& s : splines) {
    const int n = s.fitCount;
    ASSERT_GE(n, 2);
    EXPECT_EQ(s.knotCount, n + 6);
    EXPECT_EQ(s.controlCount, n + 2);
    ASSERT_EQ(static_cast<int>(s.knots.size()), n + 6);
    ASSERT_EQ(static_cast<int>(s.cx.size()), n + 2);
    ASSERT_EQ(static_cast<int>(s.fx.size()), n);
    CubicSpline c;
    c.knots = s.knots;
    c.cx = s.cx;
    c.cy = s.cy;
    double u = 0;
    for (int i = 0; i < n; ++i) {
      if (i > 0) u += std::hypot(s.fx[i] - s.fx[i - 1], s.fy[i] - s.fy[i - 1]);
      double x, y;
      EvaluateCubicSpline(c, u, x, y);
      EXPECT_NEAR(x, s.fx[i], 2e-5);
      EXPECT_NEAR(y, s.fy[i], 2e-5);
    }
  }
  EXPECT_EQ(r.dxf.find("nan"), std::string::npos);
}

TEST(TraceContours, AContourAroundAPeakCloses) {
  Tin tin;
  std::vector<Point3> pts;
  for (int r = -4; r <= 4; ++r)
    for (int c = -4; c <= 4; ++c)
      pts.push_back({N0 + r * 5.0 + c * 0.13, E0 + c * 5.0 - r * 0.07, 50.0 - (r * r + c * c) * 0.5});
  test::Build(tin, pts);
  Traced r = Trace(tin, 1);
  int closed = 0;
  for (const Spline& s : test::Splines(r.dxf)) {
    if (s.fz[0] < 43) continue;  // levels that reach the border stay open
    EXPECT_EQ(s.fx.front(), s.fx.back()) << s.fz[0];
    EXPECT_EQ(s.fy.front(), s.fy.back()) << s.fz[0];
    EXPECT_EQ(s.cx.front(), s.cx.back());
    EXPECT_GE(s.fitCount, 5);
    ++closed;
  }
  EXPECT_EQ(closed, 7);  // levels 43 .. 49, one ring each
}

TEST(TraceContours, AContourThroughVerticesOnItsLevelIsNeitherLostNorSplit) {
  // z = column index: every level runs exactly through a column of vertices.
  const int rows = 6, cols = 7;
  std::vector<Point3> pts;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) pts.push_back({N0 + r * 4.0, E0 + c * 3.0, 1.0 * c});
  Tin tin;
  test::Build(tin, pts);
  Traced r = Trace(tin, 1);
  std::map<double, int> perLevel;
  for (const Spline& s : test::Splines(r.dxf)) {
    ++perLevel[s.fz[0]];
    const int column = static_cast<int>(s.fz[0]);
    if (column < 1 || column > cols - 2) continue;
    EXPECT_EQ(s.fitCount, rows) << "level " << column;
    for (double e : s.fx) EXPECT_DOUBLE_EQ(e, E0 + column * 3.0);
  }
  for (int level = 1; level <= cols - 2; ++level) EXPECT_EQ(perLevel[level], 1) << level;
}

TEST(TraceContours, DrawsBezierCurvesOrPolylinesInBlueAndRed) {
  Tin tin;
  test::Build(tin, {{N0, E0, 10}, {N0, E0 + 10, 11}, {N0 + 10, E0, 13}, {N0 + 12, E0 + 12, 14}});
  Traced bezier = Trace(tin, 1, true);
  ASSERT_EQ(bezier.calls.size(), 3u);
  for (const auto& c : bezier.calls) {
    EXPECT_EQ(c.rfind("PolyBezier ", 0), 0u) << c;
    EXPECT_NE(c.find("pen=FF0000"), std::string::npos) << c;  // blue
  }
  Traced lines = Trace(tin, 1, false);
  ASSERT_EQ(lines.calls.size(), 3u);
  EXPECT_EQ(lines.calls[1].rfind("Polyline ", 0), 0u);
  // Level 12 has three points: four for the curve, the last repeated.
  auto count = [](const std::string& call) { return std::count(call.begin(), call.end(), ','); };
  EXPECT_EQ(count(bezier.calls[1]), 4);
  EXPECT_EQ(count(lines.calls[1]), 3);
  // A marked level (every fifth interval) draws red.
  Tin flat;
  test::Build(flat, {{N0, E0, 4.5}, {N0, E0 + 10, 5.5}, {N0 + 10, E0, 5.5}, {N0 + 12, E0 + 12, 6}});
  Traced marked = Trace(flat, 1);
  ASSERT_EQ(marked.calls.size(), 1u);
  EXPECT_NE(marked.calls[0].find("pen=0000FF"), std::string::npos) << marked.calls[0];
}

// Up to ten thousand levels are traced; more, or a count that is not
// finite, trace nothing.
TEST(TraceContours, MoreLevelsThanASurveyNeedsAreNotTraced) {
  struct Case {
    double zLow, zHigh;
    int interval;
    size_t levels;
  } cases[] = {
      {0.5, 10000.5, 1, 10000},
      {0, 10000, 1, 0},  // 10001 levels
      {-1e300, 14, 1, 0},
      {-1e300, 1e300, 1, 0},
      {1e300, 1e300, 1, 1},  // one level, far beyond whole metres
      {10, 1e6, 1, 0},
      {10, 1e6, 100, 10000},
  };
  for (const auto& c : cases) {
    Tin tin;
    tin.range = {-1e308, 1e308};
    test::Build(tin, {{N0, E0, c.zLow}, {N0, E0 + 10, c.zHigh}, {N0 + 10, E0, c.zLow},
                      {N0 + 12, E0 + 12, c.zHigh}});
    const ContourLevels levels = CountContourLevels(tin, c.interval);
    EXPECT_EQ(ContourLevelsTraceable(levels), c.levels > 0) << c.zLow << " " << c.zHigh;
    Traced r = Trace(tin, c.interval);
    EXPECT_EQ(r.levels.size(), c.levels) << c.zLow << " " << c.zHigh;
    EXPECT_TRUE(r.ended);
  }
}

// Traced on eight worker threads or all on the calling thread: the same
// file, handles included, the same drawing and the same levels told, in the
// same order.
TEST(TraceContours, WorkerThreadsChangeNothing) {
  Tin tin;
  tin.random = std::make_unique<test::SeededRandom>(11);
  BuildTin(tin, 100, true, test::PointsOf(test::Survey2000()));
  std::vector<Traced> runs;
  for (size_t workers : {0, 8}) {
    SetDxfPieceWorkers(workers);
    runs.push_back(Trace(tin, 1));
  }
  SetDxfPieceWorkers(static_cast<size_t>(-1));
  EXPECT_GT(test::Splines(runs[0].dxf).size(), 200u);
  EXPECT_TRUE(runs[0].dxf == runs[1].dxf);
  EXPECT_EQ(runs[0].calls, runs[1].calls);
  EXPECT_EQ(runs[0].levels, runs[1].levels);
  EXPECT_GT(runs[0].levels.size(), 40u);
  EXPECT_TRUE(runs[1].ended);
}

TEST(ContourStep, StopsAtTheBorder) {
  Tin tin;
  test::Build(tin, {{N0, E0, 10}, {N0, E0 + 10, 11}, {N0 + 10, E0, 13}, {N0 + 12, E0 + 12, 14}});
  // Triangle 1 (A, C, B): edge 2 (B-C) leads into triangle 0, which the
  // level leaves by its edge 0 (B-D); edge 0 of triangle 1 is the border.
  int32_t t = 1, k = 2;
  ASSERT_TRUE(ContourStep(tin, 12, t, k));
  EXPECT_EQ(t, 0);
  EXPECT_EQ(k, 0);
  EXPECT_FALSE(ContourStep(tin, 12, t, k));
  EXPECT_EQ(t, 0);
}

// ---- The command ----

class ContourCommand : public ::testing::Test {
 protected:
  ContourCommand() {
    test::CopyDataFiles(dir.path());
    form.st().StartDirectory = dir.path();
    form.Image1->Canvas = &dc;
    form.st().tin->random = std::make_unique<ZeroRandom>();
    for (const char* name : {"a01.lib", "a02.lib", "a03.lib"}) pieces.push_back(dir.Read(name));
  }
  void SetPoints(const std::vector<Point3>& pts) {
    for (size_t i = 0; i < pts.size(); ++i) {
      const int r = static_cast<int>(i) + 1;
      form.StringGrid1->SetCell(0, r, "P" + std::to_string(r));
      form.StringGrid1->SetCell(2, r, FormatFixed(pts[i].n, 3));
      form.StringGrid1->SetCell(3, r, FormatFixed(pts[i].e, 3));
      form.StringGrid1->SetCell(4, r, FormatFixed(pts[i].z, 3));
    }
  }
  // Runs the command with the dialog answered by out.dxf (or cancelled).
  void Run(bool answer = true) {
    host.saveAnswers.push_back(answer ? output() : std::string());
    form.Button4->Click();
  }
  std::string output() const { return dir.File("out.dxf"); }
  std::string Output() const { return dir.Read("out.dxf"); }
  bool Written() const { return FileExists(output()); }

  TempDir dir;
  // The command makes the start directory current; this puts it back.
  test::ScopedCurrentDirectory cwd{"."};
  ScriptedHost host;
  TForm1 form{host};
  RecordingDC dc{746, 445};
  std::vector<std::string> pieces;
};

// The four points A, B, C, D: triangles (B, C, D) and (A, C, B); levels 11,
// 12 and 13 cross them (10 and 14 only touch a vertex).
const std::vector<Point3> kFour = {
    {N0, E0, 10}, {N0, E0 + 10, 11}, {N0 + 10, E0, 13}, {N0 + 12, E0 + 12, 14}};

struct P2 {
  double e, n;  // relative to (E0, N0)
};

std::vector<std::string> SplineLines(const std::string& handle, double level,
                                     const std::vector<P2>& fit, const std::vector<double>& knots,
                                     const std::vector<P2>& ctrl) {
  std::vector<std::string> l = {"  0", "SPLINE", "  5", handle, "330", "1F", "100", "AcDbEntity",
                                "  8", "等高线", "100", "AcDbSpline", " 70", "   8", " 71", "   3"};
  const int n = static_cast<int>(fit.size());
  for (auto [code, v] : {std::pair{" 72", n + 6}, {" 73", n + 2}, {" 74", n}})
    l.insert(l.end(), {code, " " + std::to_string(v)});
  l.insert(l.end(), {" 42", " 0.0", " 43", " 0.0", " 44", " 0.0"});
  for (double k : knots) l.insert(l.end(), {" 40", F(k)});
  for (const P2& p : ctrl) l.insert(l.end(), {" 10", F(E0 + p.e), " 20", F(N0 + p.n), " 30", F(level)});
  for (const P2& p : fit) l.insert(l.end(), {" 11", F(E0 + p.e), " 21", F(N0 + p.n), " 31", F(level)});
  return l;
}

// Two fit points: a straight spline with its control points at thirds.
std::vector<std::string> StraightSpline(const std::string& handle, double level, P2 a, P2 b) {
  const double L = std::hypot(b.e - a.e, b.n - a.n);
  const P2 third{(b.e - a.e) / 3, (b.n - a.n) / 3};
  return SplineLines(handle, level, {a, b}, {0, 0, 0, 0, L, L, L, L},
                     {a, {a.e + third.e, a.n + third.n}, {b.e - third.e, b.n - third.n}, b});
}

// Three fit points: the end tangents mirror the middle one, whose direction
// blends the two chords; the middle control point makes the curve pass
// through the middle point (basis values at the one inner knot u1 of the
// knots 0 0 0 0 u1 u2 u2 u2 u2: (u2-u1)^2/u2^2, the rest, u1^2/u2^2).
std::vector<std::string> ThreePointSpline(const std::string& handle, double level, P2 q0, P2 q1,
                                          P2 q2) {
  const double h1 = std::hypot(q1.e - q0.e, q1.n - q0.n), h2 = std::hypot(q2.e - q1.e, q2.n - q1.n);
  const double u1 = h1, u2 = h1 + h2;
  const P2 d1{(q1.e - q0.e) / h1, (q1.n - q0.n) / h1}, d2{(q2.e - q1.e) / h2, (q2.n - q1.n) / h2};
  const P2 t1{(h2 * d1.e + h1 * d2.e) / (h1 + h2), (h2 * d1.n + h1 * d2.n) / (h1 + h2)};
  const P2 t0{2 * d1.e - t1.e, 2 * d1.n - t1.n}, t2{2 * d2.e - t1.e, 2 * d2.n - t1.n};
  const P2 p1{q0.e + u1 / 3 * t0.e, q0.n + u1 / 3 * t0.n};
  const P2 p3{q2.e - h2 / 3 * t2.e, q2.n - h2 / 3 * t2.n};
  const double b1 = h2 * h2 / (u2 * u2), b3 = u1 * u1 / (u2 * u2), b2 = 1 - b1 - b3;
  const P2 p2{(q1.e - b1 * p1.e - b3 * p3.e) / b2, (q1.n - b1 * p1.n - b3 * p3.n) / b2};
  return SplineLines(handle, level, {q0, q1, q2}, {0, 0, 0, 0, u1, u2, u2, u2, u2},
                     {q0, p1, p2, p3, q2});
}

TEST_F(ContourCommand, WritesTheHandComputedFile) {
  SetPoints(kFour);
  Run();
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(host.exceptions.empty());
  auto layer = [](const char* handle, const char* name) {
    return std::vector<std::string>{"  0", "LAYER", "  5", handle, "100", "AcDbSymbolTableRecord",
                                    "100", "AcDbLayerTableRecord", "  2", name, " 70", "     0",
                                    " 62", "     7", "  6", "CONTINUOUS"};
  };
  // Level 11: from B (on the level) to the crossing on A-C.  Level 12: B-D,
  // B-C, A-C.  Level 13: B-D to C (on the level).
  std::string expected = pieces[0] + Lines(layer("1770", "0")) + Lines(layer("1771", "等高线")) +
                         "\r\n" + pieces[1] +
                         Lines(StraightSpline("1772", 11, {10, 0}, {0, 10.0 / 3})) +
                         Lines(ThreePointSpline("1773", 12, {10 + 2.0 / 3, 4}, {5, 5}, {0, 20.0 / 3})) +
                         Lines(StraightSpline("1774", 13, {10 + 4.0 / 3, 8}, {0, 10})) + "\r\n" +
                         pieces[2];
  const std::string got = Output();
  // Line by line, so a difference shows where it is.
  auto split = [](const std::string& s) {
    std::vector<std::string> v;
    size_t pos = 0;
    for (size_t end; (end = s.find("\r\n", pos)) != std::string::npos; pos = end + 2)
      v.push_back(s.substr(pos, end - pos));
    v.push_back(s.substr(pos));
    return v;
  };
  const auto want = split(expected), have = split(got);
  for (size_t i = 0; i < std::min(want.size(), have.size()); ++i)
    ASSERT_EQ(have[i], want[i]) << "line " << i + 1;
  EXPECT_EQ(have.size(), want.size());
  EXPECT_EQ(form.st().dxf.DxfHandleCounter, 6005);

  const std::vector<std::string> memo = {
      "地形点总数：4",         "重合的地形点：0",       "舍弃的地形点：0",
      "三角形总数：2",         "最小纵坐标：3400000",   "最大纵坐标：3400012",
      "最小横坐标：500000",    "最大横坐标：500012",    "最小高程：10",
      "最大高程：14",          "",                      ""};
  EXPECT_EQ(form.Memo1->Lines(), memo);
  // Three contours in blue, then the four points.
  ASSERT_EQ(dc.calls.size(), 7u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dc.calls[i].rfind("PolyBezier ", 0), 0u);
  for (int i = 3; i < 7; ++i) EXPECT_EQ(dc.calls[i].rfind("Rectangle ", 0), 0u);
  EXPECT_TRUE(form.Button4->Enabled());
  EXPECT_GE(host.processMessagesCalls, 4);  // once per gathered point
  EXPECT_EQ(host.dialogFilters.back(), "cad dxf文件 (*.dxf)|*.dxf|所有文件(*.*)|*.*");
}

TEST_F(ContourCommand, TheDrawingStaysAsItWas) {
  form.st().map.PointLast = 3;
  form.st().map.LineLast = 1;
  form.st().map.PointArray[0].elevation = 500;  // map points take no part
  SetPoints(kFour);
  Run();
  EXPECT_EQ(form.st().map.PointLast, 3);
  EXPECT_EQ(form.st().map.LineLast, 1);
  EXPECT_EQ(form.st().tin->pointCount, 4);
}

TEST_F(ContourCommand, CancelShowsTheLastNetworksPoints) {
  SetPoints(kFour);
  Run();
  dc.Clear();
  SetPoints({{N0, E0, 1}, {N0 + 1, E0, 1}});  // would not build
  Run(false);
  EXPECT_TRUE(host.messages.empty());
  ASSERT_EQ(dc.calls.size(), 4u);
  for (const auto& c : dc.calls) EXPECT_EQ(c.rfind("Rectangle ", 0), 0u);
  EXPECT_TRUE(form.Button4->Enabled());
}

TEST_F(ContourCommand, WithoutBuildingItTracesTheNetworkBuiltBefore) {
  form.CheckBox1->SetChecked(false);
  Run();  // no network yet: the pieces and the layer records only
  EXPECT_EQ(test::Splines(Output()).size(), 0u);
  EXPECT_EQ(form.Memo1->Lines()[3], "三角形总数：0");
  form.CheckBox1->SetChecked(true);
  SetPoints(kFour);
  Run();
  form.CheckBox1->SetChecked(false);
  SetPoints({{N0, E0, 1}});
  Run();
  EXPECT_EQ(test::Splines(Output()).size(), 3u);
}

TEST_F(ContourCommand, BadInputStopsBeforeTheFileIsCreated) {
  struct Case {
    const char* edit;
    const char* text;
    bool message;  // a message box, else the conversion exception
  } cases[] = {
      {"Edit3", "0", true},    {"Edit3", "-2", true},  {"Edit3", "0.5", false},
      {"Edit3", "x", false},   {"Edit5", "", false},   {"Edit6", "low", false},
      {"Edit7", "1e999", false},
  };
  SetPoints(kFour);
  for (const auto& c : cases) {
    ScriptedHost h;
    TForm1 f(h);
    f.st().StartDirectory = dir.path();
    for (size_t r = 1; r <= kFour.size(); ++r)
      for (int col = 2; col <= 4; ++col) f.StringGrid1->SetCell(col, r, form.StringGrid1->Cell(col, r));
    f.Get<TEdit>(c.edit)->SetText(c.text);
    h.saveAnswers.push_back(output());
    f.Button4->Click();
    EXPECT_FALSE(Written()) << c.edit << " " << c.text;
    EXPECT_EQ(h.messages.size(), c.message ? 1u : 0u) << c.edit << " " << c.text;
    EXPECT_EQ(h.exceptions.size(), c.message ? 0u : 1u) << c.edit << " " << c.text;
    if (c.message) {
      EXPECT_EQ(h.messages[0].caption, "错误信息");
    }
    EXPECT_TRUE(f.Button4->Enabled());
  }
}

TEST_F(ContourCommand, FailuresShowAMessageAndWriteNothing) {
  struct Case {
    const char* what;
    std::vector<Point3> pts;
    const char* missingPiece;
    std::string message;
  } cases[] = {
      {"two points", {{N0, E0, 1}, {N0 + 1, E0, 2}}, nullptr, "地形点少于三个,不能构造三角网"},
      {"one line", {{N0, E0, 1}, {N0 + 1, E0 + 1, 2}, {N0 + 2, E0 + 2, 3}}, nullptr,
       "地形点都在一条直线上,不能构造三角网"},
      {"no a02.lib", kFour, "a02.lib", ""},
  };
  for (const auto& c : cases) {
    TempDir start;
    test::ScopedCurrentDirectory keep(".");
    test::CopyDataFiles(start.path());
    if (c.missingPiece) std::remove(start.File(c.missingPiece).c_str());
    ScriptedHost h;
    TForm1 f(h);
    f.st().StartDirectory = start.path();
    f.st().tin->random = std::make_unique<ZeroRandom>();
    for (size_t i = 0; i < c.pts.size(); ++i) {
      f.StringGrid1->SetCell(2, i + 1, FormatFixed(c.pts[i].n, 3));
      f.StringGrid1->SetCell(3, i + 1, FormatFixed(c.pts[i].e, 3));
      f.StringGrid1->SetCell(4, i + 1, FormatFixed(c.pts[i].z, 3));
    }
    h.saveAnswers.push_back(output());
    f.Button4->Click();
    EXPECT_FALSE(Written()) << c.what;
    ASSERT_EQ(h.messages.size(), 1u) << c.what;
    EXPECT_EQ(h.messages[0].caption, "错误信息");
    if (c.message.empty())
      EXPECT_EQ(h.messages[0].text, "不能读取DXF模板文件 " + start.File(c.missingPiece));
    else
      EXPECT_EQ(h.messages[0].text, c.message);
    EXPECT_TRUE(f.Button4->Enabled());
  }
}

TEST_F(ContourCommand, ACellThatIsNotANumberStopsTheCommand) {
  SetPoints(kFour);
  form.StringGrid1->SetCell(3, 2, "5000l0");
  Run();
  EXPECT_FALSE(Written());
  ASSERT_EQ(host.exceptions.size(), 1u);
  EXPECT_EQ(host.exceptions[0], "已知点坐标列表 第 2 行第 4 列 \"5000l0\" 不是数字");
  EXPECT_TRUE(form.Button4->Enabled());
}

// Forty known points, the sixth without elevation, one row blank, one
// without north and one with a name only: the network is built from every
// complete point, the same network as from those points alone, and the rows
// left out are named first.
TEST_F(ContourCommand, EveryCompletePointTakesPartAndTheRowsLeftOutAreNamed) {
  std::vector<Point3> survey = test::Survey2000();
  survey.resize(40);
  std::vector<Point3> complete;
  for (size_t i = 0; i < survey.size(); ++i)
    if (i != 5 && i != 11 && i != 19 && i != 29) complete.push_back(survey[i]);
  form.Edit3->SetText("2");
  form.Edit5->SetText("10000");  // the points lie hundreds of metres apart
  SetPoints(complete);
  Run();
  EXPECT_TRUE(host.messages.empty());
  const std::vector<Spline> expected = test::Splines(Output());
  ASSERT_GT(expected.size(), 3u);

  form.StringGrid1->SetCell(2, 0, "N");
  form.StringGrid1->SetCell(4, 0, "高程");
  for (int r = 1; r < form.StringGrid1->RowCount(); ++r) form.StringGrid1->ClearRow(r);
  SetPoints(survey);
  form.StringGrid1->SetCell(4, 6, "");                  // no elevation
  form.StringGrid1->ClearRow(12);                        // a blank row
  form.StringGrid1->SetCell(2, 20, "");                  // no north
  for (int c = 1; c < 5; ++c) form.StringGrid1->SetCell(c, 30, "");  // a name alone
  Run();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].caption, "警告信息");
  EXPECT_EQ(host.messages[0].text,
            "以下已知点缺少坐标或高程, 没有参加构网:\r\n"
            "已知点坐标列表 第 6 行第 5 列 (高程) 是空的\r\n"
            "已知点坐标列表 第 20 行第 3 列 (N) 是空的\r\n"
            "已知点坐标列表 第 30 行第 3 列 (N)、第 4 列、第 5 列 (高程) 是空的");
  EXPECT_TRUE(host.exceptions.empty());
  EXPECT_EQ(form.Memo1->Lines()[0], "地形点总数：36");
  const std::vector<Spline> got = test::Splines(Output());
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].fitCount, expected[i].fitCount) << i;
    EXPECT_EQ(got[i].fx, expected[i].fx) << i;
    EXPECT_EQ(got[i].fy, expected[i].fy) << i;
  }

  // More than twenty rows left out: twenty are named, then the count.
  host.messages.clear();
  for (int r = 1; r <= 25; ++r) form.StringGrid1->SetCell(4, r, "");
  Run();
  ASSERT_EQ(host.messages.size(), 1u);
  const std::string& text = host.messages[0].text;
  EXPECT_NE(text.find("第 20 行第 3 列 (N)、第 5 列 (高程) 是空的"), std::string::npos);
  EXPECT_NE(text.find("第 21 行第 5 列 (高程) 是空的"), std::string::npos);
  EXPECT_EQ(text.find("第 22 行"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\r\n... 共 25 行")) << text;
  EXPECT_EQ(form.Memo1->Lines()[0], "地形点总数：14");
}

// Eastings with a zone prefix (eight digits), also across a multiple of ten
// million metres: the same contours, moved by the same amount.
TEST_F(ContourCommand, ZonePrefixedEastingsKeepTheirPlace) {
  const std::vector<Point3> survey = test::Survey2000();
  form.StringGrid1->SetRowCount(static_cast<int>(survey.size()) + 1);
  form.Edit3->SetText("2");
  auto contours = [&](double shift) {
    std::vector<Point3> pts = survey;
    for (Point3& p : pts) p.e += shift;
    SetPoints(pts);
    Run();
    EXPECT_TRUE(host.messages.empty());
    return test::Splines(Output());
  };
  const std::vector<Spline> base = contours(0);
  ASSERT_GT(base.size(), 30u);
  for (double shift : {39000000.0, 39499250.0}) {  // the second: 39 999 250 .. 40 000 750
    const std::vector<Spline> moved = contours(shift);
    ASSERT_EQ(moved.size(), base.size()) << shift;
    for (size_t i = 0; i < base.size(); ++i) {
      const Spline &a = base[i], &b = moved[i];
      ASSERT_EQ(b.fitCount, a.fitCount) << shift << " spline " << i;
      EXPECT_EQ(b.fz, a.fz);
      for (int j = 0; j < a.fitCount; ++j) {
        EXPECT_NEAR(b.fx[j] - shift, a.fx[j], 2e-6) << shift << " spline " << i;
        EXPECT_NEAR(b.fy[j], a.fy[j], 2e-6) << shift << " spline " << i;
      }
    }
  }
}

// A wild elevation makes more levels than any survey has: the command says
// so, naming the elevations and the interval, and writes nothing.
TEST_F(ContourCommand, TooManyLevelsAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    double z;
    const char* message;
  } cases[] = {
      {-1e300, "高程从 -1E300 到 14 按等高距 1 有超过10000条等高线,不能追踪"},
      {1e6, "高程从 10 到 1000000 按等高距 1 有超过10000条等高线,不能追踪"},
  };
  form.Edit6->SetText("-1e308");
  form.Edit7->SetText("1e308");
  for (const auto& c : cases) {
    std::vector<Point3> pts = kFour;
    pts.push_back({N0 + 5, E0 + 20, c.z});
    SetPoints(pts);
    host.messages.clear();
    Run();
    EXPECT_FALSE(Written()) << c.z;
    ASSERT_EQ(host.messages.size(), 1u) << c.z;
    EXPECT_EQ(host.messages[0].text, c.message);
    EXPECT_EQ(host.messages[0].caption, "错误信息");
    EXPECT_TRUE(form.Button4->Enabled());
  }
}

TEST_F(ContourCommand, ReadsTheGridInTheDisplayUnitsAndCoordinateOrder) {
  form.st().units.CoordinateOrder = 1;
  form.st().units.LengthUnit = 2;  // international feet
  for (size_t i = 0; i < kFour.size(); ++i) {
    const int r = static_cast<int>(i) + 1;
    form.StringGrid1->SetCell(2, r, FormatFixed(kFour[i].e / 0.3048, 6));
    form.StringGrid1->SetCell(3, r, FormatFixed(kFour[i].n / 0.3048, 6));
    form.StringGrid1->SetCell(4, r, FormatFixed(kFour[i].z / 0.3048, 6));
  }
  Run();
  EXPECT_TRUE(host.messages.empty());
  const std::string maxN = form.Memo1->Lines()[5];
  ASSERT_EQ(maxN.rfind("最大纵坐标：", 0), 0u);
  EXPECT_NEAR(StrToFloat(maxN.substr(std::string("最大纵坐标：").size())), N0 + 12, 1e-5);
  EXPECT_GE(test::Splines(Output()).size(), 3u);
}

// The drawing is replaced only by a complete file (there is no backup): a full
// disk leaves the old drawing, a folder of that name is refused, and a
// replaced drawing keeps its mode.
TEST_F(ContourCommand, TheDrawingIsNeverHalfWritten) {
  SetPoints(kFour);
  dir.Write("out.dxf", "old");
  ASSERT_EQ(::chmod(output().c_str(), 0640), 0);
  const std::set<std::string> before = test::FolderNames(dir.path());
  EXPECT_TRUE(test::InChildWithFileSizeLimit(4096, [&] {
    Run();
    return host.messages.size() == 1 &&
           host.messages[0].text == WriteFailureMessage(output(), {WriteFault::Write, EFBIG, true});
  }));
  EXPECT_EQ(Output(), "old");
  EXPECT_EQ(test::FolderNames(dir.path()), before);
  Run();
  EXPECT_TRUE(host.messages.empty());
  EXPECT_GE(test::Splines(Output()).size(), 3u);
  struct stat st;
  ASSERT_EQ(::stat(output().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(test::FolderNames(dir.path()), before);  // no backup, nothing left behind
  std::remove(output().c_str());
  ASSERT_EQ(::mkdir(output().c_str(), 0700), 0);
  Run();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, WriteFailureMessage(output(), {WriteFault::Folder, EISDIR}));
}

}  // namespace
}  // namespace qv
