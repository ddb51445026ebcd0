// The triangulated network: small cases, degenerate input, and seeded
// property tests on random and gridded point sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "core/tin.h"
#include "tin_test_util.h"

namespace qv {
namespace {

using test::Build;
using test::ExpectValidNetwork;
using test::Point3;
using test::PointsOf;
using test::SeededRandom;
using test::ZeroRandom;

constexpr double N0 = 3400000.0, E0 = 500000.0;

std::set<int32_t> VerticesOf(const Tin& tin, int32_t t) {
  const auto& v = tin.triangles[t].vertex;
  return {v[0], v[1], v[2]};
}

// Every triangle's circle is empty of every point.
void ExpectDelaunay(const Tin& tin) {
  for (int32_t t = 0; t <= tin.lastTriangle; ++t) {
    const auto& v = tin.triangles[t].vertex;
    for (int32_t p = 0; p < tin.pointCount; ++p)
      ASSERT_LE(InCircle(tin.north[v[0]], tin.east[v[0]], tin.north[v[1]], tin.east[v[1]],
                         tin.north[v[2]], tin.east[v[2]], tin.north[p], tin.east[p]),
                0)
          << "point " << p << " inside the circle of triangle " << t;
  }
}

int32_t Triangles(const Tin& tin) { return tin.lastTriangle + 1; }

std::vector<Point3> Grid(int rows, int cols, double step) {
  std::vector<Point3> pts;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) pts.push_back({N0 + r * step, E0 + c * step, 10.0 + r + c});
  return pts;
}

TEST(TinPredicates, ExactOnDegenerateAndNearDegenerateInput) {
  EXPECT_EQ(Orient2d(0, 0, 1, 1, 2, 2), 0);
  EXPECT_EQ(Orient2d(0, 0, 0, 1, 1, 0), -1);  // north, east: clockwise on the map
  EXPECT_EQ(Orient2d(0, 0, 1, 0, 0, 1), 1);
  EXPECT_EQ(InCircle(0, 0, 1, 0, 1, 1, 0, 1), 0);  // four corners of a square
  EXPECT_EQ(InCircle(0, 0, 1, 0, 0, 1, 0.5, 0.5), 1);
  EXPECT_EQ(InCircle(0, 0, 1, 0, 0, 1, 2, 2), -1);
  // Collinear points far from the origin, and one ulp off the line.
  const double a = 3400000.125, b = 3400000.25, c = 3400000.375;
  EXPECT_EQ(Orient2d(a, a, b, b, c, c), 0);
  EXPECT_EQ(Orient2d(a, a, b, b, c, std::nextafter(c, 1e9)), 1);
  EXPECT_EQ(Orient2d(a, a, b, b, c, std::nextafter(c, 0)), -1);
  // Signs agree under every exchange of arguments on near-degenerate input.
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> d(-1e-9, 1e-9);
  for (int i = 0; i < 2000; ++i) {
    double t = i * 0.37;
    double pn[4] = {N0 + t, N0 + 2 * t + d(gen), N0 + 3 * t, N0 + d(gen)};
    double pe[4] = {E0 + t, E0 + 2 * t, E0 + 3 * t + d(gen), E0 + 5 * t};
    int o = Orient2d(pn[0], pe[0], pn[1], pe[1], pn[2], pe[2]);
    EXPECT_EQ(Orient2d(pn[1], pe[1], pn[0], pe[0], pn[2], pe[2]), -o);
    EXPECT_EQ(Orient2d(pn[1], pe[1], pn[2], pe[2], pn[0], pe[0]), o);
    int c1 = InCircle(pn[0], pe[0], pn[1], pe[1], pn[2], pe[2], pn[3], pe[3]);
    EXPECT_EQ(InCircle(pn[1], pe[1], pn[2], pe[2], pn[0], pe[0], pn[3], pe[3]), c1);
    EXPECT_EQ(InCircle(pn[1], pe[1], pn[0], pe[0], pn[2], pe[2], pn[3], pe[3]), -c1);
  }
}

TEST(Tin, BinsPerSide) {
  struct Case {
    int32_t n, k;
  } cases[] = {{3, 2}, {15, 2}, {16, 3}, {80, 3}, {81, 4}, {34999, 14}};
  for (const auto& c : cases) EXPECT_EQ(TinBinsPerSide(c.n), c.k) << c.n;
}

TEST(Tin, ThreePointsMakeOneTriangleWhichHasNoNeighbourAndGoes) {
  Tin tin;
  Build(tin, {{N0, E0, 1}, {N0, E0 + 10, 2}, {N0 + 10, E0, 3}});
  EXPECT_EQ(GetTinPointCount(tin), 3);
  EXPECT_EQ(GetTinLastTriangle(tin), -1);
  EXPECT_EQ(tin.hullCount, 3);
}

TEST(Tin, FourConvexPointsGiveTheDelaunayPair) {
  // A, B, C, D: the circle through A, D, B holds C, so the fan's diagonal
  // A-D is flipped to B-C.
  Tin tin;
  Build(tin, {{N0, E0, 10}, {N0, E0 + 10, 11}, {N0 + 10, E0, 13}, {N0 + 12, E0 + 12, 14}});
  ASSERT_EQ(GetTinLastTriangle(tin), 1);
  ExpectValidNetwork(tin);
  EXPECT_EQ(VerticesOf(tin, 0), (std::set<int32_t>{1, 2, 3}));
  EXPECT_EQ(VerticesOf(tin, 1), (std::set<int32_t>{0, 1, 2}));
  EXPECT_EQ(GetTinUninsertedCount(tin), 0);
}

TEST(Tin, AMaximumEdgeShorterThanEveryEdgeCutsEverything) {
  Tin tin;
  Build(tin, Grid(5, 5, 2.0), 1.5);
  EXPECT_EQ(GetTinPointCount(tin), 25);
  EXPECT_EQ(GetTinLastTriangle(tin), -1);
}

// An edge exactly as long as the maximum stays, one a hair longer goes: the
// length compared is the rounded root of the squared differences.
TEST(Tin, AnEdgeOfExactlyTheMaximumLengthStays) {
  struct Case {
    double dn, de;  // the rectangle's sides; its diagonal is the longest edge
  } cases[] = {{3, 4}, {0.1, 0.3}, {0.013, 7.77}, {123.457, 98.765}};
  for (const auto& c : cases) {
    const std::vector<Point3> pts = {
        {N0, E0, 1}, {N0 + c.dn, E0, 1}, {N0, E0 + c.de, 1}, {N0 + c.dn, E0 + c.de, 1}};
    Tin tin;
    Build(tin, pts);
    ASSERT_EQ(Triangles(tin), 2);
    double longest = 0;
    for (int32_t t = 0; t < 2; ++t)
      for (int k = 0; k < 3; ++k) {
        const TinTriangle& T = tin.triangles[t];
        const int32_t a = T.vertex[k], b = T.vertex[TinPrev(k)];
        const double dn = tin.north[b] - tin.north[a], de = tin.east[b] - tin.east[a];
        longest = std::max(longest, std::sqrt(dn * dn + de * de));
      }
    Build(tin, pts, longest);
    EXPECT_EQ(Triangles(tin), 2) << c.dn << " x " << c.de;
    Build(tin, pts, std::nextafter(longest, 0.0));
    EXPECT_EQ(Triangles(tin), 0) << c.dn << " x " << c.de;
  }
}

TEST(Tin, ElevationBoundsAreInclusive) {
  Tin tin;
  tin.range = {10.0, 20.0};
  Build(tin, {{N0, E0, 10.0},
              {N0, E0 + 5, 9.999},
              {N0 + 5, E0, 20.0},
              {N0 + 5, E0 + 5, 20.001},
              {N0 + 9, E0 + 1, 15.0}});
  EXPECT_EQ(GetTinPointCount(tin), 3);
  EXPECT_EQ(GetTinUninsertedCount(tin), 0);
  EXPECT_DOUBLE_EQ(GetTinMinZ(tin), 10.0);
  EXPECT_DOUBLE_EQ(GetTinMaxZ(tin), 20.0);
}

TEST(Tin, IdenticalPointsWithoutJitterCountAsCoincident) {
  Tin tin;
  auto pts = Grid(3, 3, 5.0);
  pts.push_back(pts[4]);  // the middle point again
  pts.push_back(pts[0]);  // a hull point again
  Build(tin, pts);
  EXPECT_EQ(GetTinPointCount(tin), 11);
  EXPECT_EQ(GetTinUninsertedCount(tin), 2);
  EXPECT_EQ(GetTinCoincidentCount(tin), 2);
  EXPECT_EQ(Triangles(tin), 8);
  ExpectValidNetwork(tin);
}

TEST(Tin, DegenerateInputIsRefusedWithAMessageAndLeavesNoTriangles) {
  struct Case {
    const char* what;
    std::vector<Point3> pts;
    const char* message;
  } cases[] = {
      {"none", {}, "地形点少于三个,不能构造三角网"},
      {"two", {{N0, E0, 1}, {N0 + 1, E0, 1}}, "地形点少于三个,不能构造三角网"},
      {"one north", {{N0, E0, 1}, {N0, E0 + 1, 1}, {N0, E0 + 3, 1}}, "地形点都在一条直线上,不能构造三角网"},
      {"one east", {{N0, E0, 1}, {N0 + 2, E0, 1}, {N0 + 3, E0, 1}}, "地形点都在一条直线上,不能构造三角网"},
      {"one point", {{N0, E0, 1}, {N0, E0, 2}, {N0, E0, 3}}, "地形点都在一条直线上,不能构造三角网"},
      {"diagonal",
       {{N0, E0, 1}, {N0 + 1, E0 + 1, 1}, {N0 + 2, E0 + 2, 1}, {N0 + 5, E0 + 5, 1}, {N0 + 1, E0 + 1, 1}},
       "地形点都在一条直线上,不能构造三角网"},
  };
  for (const auto& c : cases) {
    Tin tin;
    Build(tin, Grid(3, 3, 1.0));  // a previous network
    ASSERT_GE(GetTinLastTriangle(tin), 0);
    try {
      Build(tin, c.pts);
      ADD_FAILURE() << c.what << ": built";
    } catch (const TinError& e) {
      EXPECT_STREQ(e.Message(), c.message) << c.what;
    }
    EXPECT_EQ(GetTinLastTriangle(tin), -1) << c.what;
  }
}

TEST(Tin, The35000thPointIsRefused) {
  auto source = [](int count) {
    return [count](const TinPointSink& take) {
      for (int i = 0; i < count; ++i) take(N0 + (i % 187) * 3.0 + (i / 187) * 0.01, E0 + (i / 187) * 3.0, 50.0);
    };
  };
  Tin tin;
  tin.random = std::make_unique<ZeroRandom>();
  BuildTin(tin, 1e9, false, source(34999));
  EXPECT_EQ(GetTinPointCount(tin), 34999);
  EXPECT_EQ(GetTinUninsertedCount(tin), 0);
  ExpectValidNetwork(tin);
  try {
    BuildTin(tin, 1e9, false, source(35000));
    ADD_FAILURE() << "built";
  } catch (const TinError& e) {
    EXPECT_STREQ(e.Message(), "输入数据点数太多");
  }
  EXPECT_EQ(GetTinLastTriangle(tin), -1);
}

TEST(Tin, SurveyCoordinatesKeepTheirMillimetres) {
  Tin tin;
  Build(tin, {{3456789.123, 512345.678, 1}, {3456789.126, 512345.681, 2}, {3456789.120, 512345.690, 3}});
  EXPECT_NEAR(tin.north[1] - tin.north[0], 0.003, 1e-9);
  EXPECT_NEAR(tin.east[2] - tin.east[0], 0.012, 1e-9);
  EXPECT_EQ(GetTinMinN(tin), 3456789.120);
  EXPECT_EQ(GetTinMaxN(tin), 3456789.126);
  EXPECT_EQ(GetTinMinE(tin), 512345.678);
  EXPECT_EQ(GetTinMaxE(tin), 512345.690);
}

TEST(Tin, JitterAddsUnderATenthOfAMetreNorthFirst) {
  struct Fixed : TinRandom {
    std::vector<int32_t> draws;
    void Seed() override {}
    int32_t Below(int32_t n) override {
      int32_t v = static_cast<int32_t>(draws.size() % 2 == 0 ? 9999 : 1);
      draws.push_back(n);
      return v;
    }
  };
  Tin tin;
  auto random = std::make_unique<Fixed>();
  Fixed* r = random.get();
  tin.random = std::move(random);
  BuildTin(tin, 1e9, true, PointsOf({{N0, E0, 1}, {N0, E0 + 10, 2}, {N0 + 10, E0, 3}}));
  EXPECT_EQ(r->draws, std::vector<int32_t>(6, 10000));
  EXPECT_NEAR(GetTinMinN(tin), N0 + 0.09999, 1e-9);
  EXPECT_NEAR(GetTinMinE(tin), E0 + 0.00001, 1e-9);
}

TEST(Tin, PointsOnAnExactGridAreAllInserted) {
  // Equal norths everywhere, four points on every circle, many points
  // exactly on edges: every point goes in, with 2 triangles per cell.
  for (double step : {1.0, 0.5, 2.5}) {
    Tin tin;
    Build(tin, Grid(40, 30, step));
    EXPECT_EQ(tin.hullCount, 4) << step;
    EXPECT_EQ(GetTinUninsertedCount(tin), 0) << step;
    EXPECT_EQ(Triangles(tin), 2 * 39 * 29) << step;
    ExpectValidNetwork(tin);
    ExpectDelaunay(tin);
  }
}

TEST(Tin, EqualNorthsStillGiveAConvexHull) {
  // Coordinates rounded to whole metres share their norths.
  std::mt19937 gen(3);
  std::uniform_int_distribution<int> d(0, 60);
  std::vector<Point3> pts;
  for (int i = 0; i < 400; ++i) pts.push_back({N0 + d(gen), E0 + d(gen), 1.0 * d(gen)});
  Tin tin;
  Build(tin, pts);
  EXPECT_EQ(GetTinUninsertedCount(tin), GetTinCoincidentCount(tin));
  ExpectValidNetwork(tin);
  ExpectDelaunay(tin);
}

// Seeded random sets: positive orientation, symmetric links, empty circles
// before the cut, no edge longer than the maximum after it.
TEST(Tin, RandomSetsGiveValidDelaunayNetworks) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(0.0, 500.0);
    std::vector<Point3> pts;
    const int n = 150 + static_cast<int>(seed) * 20;
    for (int i = 0; i < n; ++i) {
      // Rounded to centimetres, as survey coordinates come.
      double pn = std::round(d(gen) * 100) / 100, pe = std::round(d(gen) * 100) / 100;
      pts.push_back({N0 + pn, E0 + pe, d(gen) / 5});
    }
    Tin tin;
    tin.random = std::make_unique<SeededRandom>(seed);
    BuildTin(tin, 1e9, true, PointsOf(pts));
    SCOPED_TRACE(seed);
    ASSERT_EQ(GetTinPointCount(tin), n);
    EXPECT_EQ(GetTinUninsertedCount(tin), 0);
    // Euler: 2n - h - 2 triangles for n points with h on the hull's border.
    EXPECT_EQ(Triangles(tin), 2 * n - tin.hullCount - 2);
    ExpectValidNetwork(tin);
    ExpectDelaunay(tin);

    const double maxEdge = 40.0;
    tin.random = std::make_unique<SeededRandom>(seed);
    BuildTin(tin, maxEdge, true, PointsOf(pts));
    ExpectValidNetwork(tin);
    for (int32_t t = 0; t <= tin.lastTriangle; ++t) {
      const auto& v = tin.triangles[t].vertex;
      const auto& nb = tin.triangles[t].neighbour;
      EXPECT_LE(test::EdgeLength(tin, v[0], v[1]), maxEdge);
      EXPECT_LE(test::EdgeLength(tin, v[1], v[2]), maxEdge);
      EXPECT_LE(test::EdgeLength(tin, v[2], v[0]), maxEdge);
      EXPECT_FALSE(nb[0] < 0 && nb[1] < 0 && nb[2] < 0) << "isolated triangle " << t;
    }
  }
}

TEST(Tin, TrianglesLeftWithoutNeighboursAfterTheCutAreRemoved) {
  // Two clusters joined only by long edges: the long triangles go, and so
  // does a lone short triangle whose neighbours were all cut.
  std::vector<Point3> pts = {{N0, E0, 1},      {N0, E0 + 1, 1},     {N0 + 1, E0, 1},
                             {N0 + 1, E0 + 1, 1.5},                   // a cell of two
                             {N0 + 50, E0 + 50, 2}, {N0 + 50, E0 + 51, 2},
                             {N0 + 51, E0 + 50.2, 2}};               // a lone triangle
  Tin tin;
  Build(tin, pts, 5.0);
  ExpectValidNetwork(tin);
  ASSERT_EQ(Triangles(tin), 2);
  for (int32_t t = 0; t < 2; ++t)
    for (int32_t v : VerticesOf(tin, t)) EXPECT_LT(v, 4);
}

}  // namespace
}  // namespace qv
