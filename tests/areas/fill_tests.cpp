// The fill lattice: positions and order of the fill symbols inside an
// outline, node for node the point-in-polygon test, and bounded work.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "core/geometry.h"
#include "symbols/fill.h"

namespace qv {
namespace {

using Nodes = std::vector<std::pair<double, double>>;

struct Ring {
  std::vector<double> x, y;
  Ring(std::initializer_list<std::pair<double, double>> pts) {
    for (auto [a, b] : pts) x.push_back(a), y.push_back(b);
  }
  Ring() = default;
};

Nodes Fill(const Ring& r, double dx, double dy, const FillWindow* window = nullptr) {
  const FillLattice l = MakeFillLattice(r.x, r.y, dx, dy);
  Nodes out;
  std::vector<FillCut> cuts;
  ForEachFillNode(l, window ? *window : WholeFillWindow(l), r.x, r.y, cuts,
                  [&](double x, double y) { out.push_back({x, y}); });
  return out;
}

// Every node of the lattice tested one by one with PointInPolygon, in the
// lattice's order.
Nodes BruteFill(const Ring& r, double dx, double dy) {
  const FillLattice l = MakeFillLattice(r.x, r.y, dx, dy);
  std::vector<double> X{0}, Y{0};
  X.insert(X.end(), r.x.begin(), r.x.end());
  Y.insert(Y.end(), r.y.begin(), r.y.end());
  Nodes out;
  for (double i = 0; i <= l.lastColumn; ++i)
    for (double j = 0; j <= l.lastRow; ++j) {
      double x = i * l.dx + l.minX, y = j * l.dy + l.minY;
      if (std::fmod(j, 2.0) == 0) x += l.shift;
      if (PointInPolygon(x, y, static_cast<int32_t>(r.x.size()), X.data(), Y.data()) == 1)
        out.push_back({x, y});
    }
  return out;
}

TEST(FillLattice, SquareOf100By60PixelsHoldsTwelveSymbolsEvenRowsShifted) {
  const Ring square{{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}};
  const FillLattice l = MakeFillLattice(square.x, square.y, -30, 15);
  EXPECT_EQ(l.dx, 30);
  EXPECT_EQ(l.shift, 15);
  EXPECT_EQ(l.lastColumn, 3);
  EXPECT_EQ(l.lastRow, 4);
  const Nodes expected{{15, 0},  {15, 30},                         // column 0
                       {45, 0},  {30, 15}, {45, 30}, {30, 45},      // column 1
                       {75, 0},  {60, 15}, {75, 30}, {60, 45},      // column 2
                       {90, 15}, {90, 45}};                         // column 3
  EXPECT_EQ(Fill(square, -30, 15), expected);
  EXPECT_EQ(BruteFill(square, -30, 15), expected);
}

TEST(FillLattice, ConcaveOutlineLeavesItsNotchEmpty) {
  // A U open to the north (ground units): two arms 20 wide, the notch
  // between them 40 wide from y = 20 up.
  const Ring u{{0, 0}, {80, 0}, {80, 60}, {60, 60}, {60, 20}, {20, 20}, {20, 60}, {0, 60}, {0, 0}};
  const Nodes nodes = Fill(u, -20, 10);
  EXPECT_EQ(nodes, BruteFill(u, -20, 10));
  ASSERT_FALSE(nodes.empty());
  for (auto [x, y] : nodes) EXPECT_FALSE(x > 20 && x < 60 && y > 20) << x << "," << y;
  // Arms' columns x = 10, 70 (even rows) and 20, 80 (odd rows): 3 each; the
  // notch's columns 30, 40, 50, 60 keep their one node below the notch.  A
  // vertex on a column counts as lying just right of it, so the columns at
  // x = 20 and 80 are inside and the one at x = 0 is not.
  EXPECT_EQ(nodes.size(), 16u);
}

TEST(FillLattice, EmptyForTooFewPointsOrNoSpacing) {
  const Ring one{{5, 5}};
  EXPECT_TRUE(MakeFillLattice(one.x, one.y, -30, 15).Empty());
  const Ring sq{{0, 0}, {10, 0}, {10, 10}, {0, 0}};
  EXPECT_TRUE(MakeFillLattice(sq.x, sq.y, 0, 15).Empty());
  EXPECT_TRUE(MakeFillLattice(sq.x, sq.y, -30, 0).Empty());
  EXPECT_TRUE(MakeFillLattice(sq.x, sq.y, -30, NAN).Empty());
  // A triangle smaller than one cell still has its node at the anchor.
  EXPECT_EQ(MakeFillLattice(sq.x, sq.y, -30, 15).Nodes(), 1);
  EXPECT_TRUE(Fill(sq, -30, 15).empty());  // (15, 0) lies outside
}

TEST(FillLattice, RandomOutlinesGiveThePointInPolygonNodesInOrder) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(0, 12), count(2, 12);
  for (int k = 0; k < 400; ++k) {
    Ring r;
    const int n = count(rng);
    // Whole-number coordinates on a multiple of the spacing put vertices and
    // edges on the lattice's columns and rows: the test's edge cases.
    for (int i = 0; i < n; ++i) r.x.push_back(coord(rng) * 5.0), r.y.push_back(coord(rng) * 2.5);
    if (k % 2) r.x.push_back(r.x[0]), r.y.push_back(r.y[0]);
    EXPECT_EQ(Fill(r, -10, 5), BruteFill(r, -10, 5)) << "outline " << k;
  }
}

TEST(FillLattice, WindowVisitsOnlyTheNodesNearTheBoxWithoutMovingTheLattice) {
  const Ring big{{-1e9, -1e9}, {1e9, -1e9}, {1e9, 1e9}, {-1e9, 1e9}, {-1e9, -1e9}};
  const FillLattice l = MakeFillLattice(big.x, big.y, -30, 15);
  EXPECT_GT(l.Nodes(), 1e15);
  const FillWindow w = FillWindowWithin(l, -64, -64, 746 + 64, 445 + 64);
  Nodes nodes = Fill(big, -30, 15, &w);
  ASSERT_FALSE(nodes.empty());
  EXPECT_LT(nodes.size(), 2000u);
  for (auto [x, y] : nodes) {
    // Anchored at (-1e9, -1e9): columns 30 apart, even rows shifted by 15.
    const double j = (y + 1e9) / 15;
    EXPECT_EQ(j, std::trunc(j));
    const double off = std::fmod(j, 2.0) == 0 ? 15 : 0;
    const double i = (x + 1e9 - off) / 30;
    EXPECT_EQ(i, std::trunc(i));
    EXPECT_GE(x, -64 - 75);
    EXPECT_LE(x, 746 + 64 + 75);
  }
  // Every node inside the view is among them.
  size_t inView = 0;
  for (auto [x, y] : nodes) inView += x >= 0 && x < 746 && y >= 0 && y < 445;
  EXPECT_EQ(inView, 25u * 30u);
}

TEST(FillLattice, WorkCountsNodesAndCuts) {
  const Ring square{{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}};
  const FillLattice l = MakeFillLattice(square.x, square.y, -30, 15);
  const FillWork w = EstimateFillWork(l, square.x);
  EXPECT_EQ(w.nodes, 20);
  EXPECT_GE(w.cuts, 8);    // the two horizontal edges, cut by at least 4 + 4 columns
  EXPECT_LE(w.cuts, 40);
  // A vertex at (0, 0) far from a survey near (3.5e6, 5e5): ~10^11 nodes.
  const Ring far{{5e5, 3.5e6}, {5e5 + 50, 3.5e6}, {5e5 + 50, 3.5e6 + 50}, {0, 0}, {5e5, 3.5e6}};
  const FillLattice lf = MakeFillLattice(far.x, far.y, -20, 10);
  EXPECT_GT(EstimateFillWork(lf, far.x).nodes, 8e9);
}

}  // namespace
}  // namespace qv
