// The figures' geometry, hand-checked on small lines, and the strokes of
// their hatches limited to the view with the same picture.
#include <gtest/gtest.h>

#include <cmath>

#include "symbols/line_figures.h"

namespace qv {
namespace {

constexpr double kTol = 1e-3;  // OffsetSegment turns with pi taken as 3.14159

void ExpectPath(const FigurePaths& p, int i, std::vector<WalkPoint> want) {
  ASSERT_LT(i, p.Count());
  ASSERT_EQ(p.Size(i), static_cast<int>(want.size())) << "path " << i;
  for (size_t k = 0; k < want.size(); ++k) {
    EXPECT_NEAR(p.At(i)[k].x, want[k].x, kTol) << "path " << i << " point " << k;
    EXPECT_NEAR(p.At(i)[k].y, want[k].y, kTol) << "path " << i << " point " << k;
  }
}

const FigureFrame kScreen{FigureSide::Screen, 1.0, nullptr};
FigureFrame Dxf(double s) { return {FigureSide::Dxf, s, nullptr}; }

TEST(LineFigures, HatchedBandOnTheScreen) {
  // The band on P2 (0,0) - P3 (20,0) reaching to P1's parallel 10 px down.
  const WalkPoint v[3] = {{0, 10}, {0, 0}, {20, 0}};
  FigurePaths p;
  HatchedBand(kScreen, v, p);
  ASSERT_EQ(p.Count(), 1 + 5);  // trunc(20 x 0.25) strokes, 4 px apart
  ExpectPath(p, 0, {{0, 0}, {20, 0}, {20, 10}, {0, 10}});
  for (int j = 1; j <= 5; ++j) ExpectPath(p, j, {{20.0 - 4 * j, 0}, {20.0 - 4 * j, 10}});
}

TEST(LineFigures, HatchedBandInDxf) {
  // s = 2: trunc(20 / 2) strokes, 2 apart, from the P3 end toward P2.
  const WalkPoint v[3] = {{0, 10}, {0, 0}, {20, 0}};
  FigurePaths p;
  HatchedBand(Dxf(2), v, p);
  ASSERT_EQ(p.Count(), 1 + 10);
  ExpectPath(p, 0, {{0, 0}, {20, 0}, {20, 10}, {0, 10}});
  ExpectPath(p, 1, {{18, 0}, {18, 10}});
  ExpectPath(p, 10, {{0, 0}, {0, 10}});
  // Vertex 1 on the line: the band has no width and the strokes no length.
  const WalkPoint flat[3] = {{5, 0}, {0, 0}, {20, 0}};
  p.Clear();
  HatchedBand(Dxf(2), flat, p);
  ASSERT_EQ(p.Count(), 11);
  ExpectPath(p, 0, {{0, 0}, {20, 0}, {20, 0}, {0, 0}});
  // Their direction is that of a zero vector's azimuth (270 degrees).
  ExpectPath(p, 1, {{22, 0}, {22, 0}});
}

TEST(LineFigures, DoubleBorderedHatchedBand) {
  const WalkPoint v[3] = {{0, 10}, {0, 0}, {20, 0}};
  FigurePaths p;
  DoubleBorderedHatchedBand(kScreen, v, p);
  ASSERT_EQ(p.Count(), 6 + 1 + 5);
  ExpectPath(p, 0, {{0, 0}, {20, 0}});
  ExpectPath(p, 1, {{0, 2}, {20, 2}});
  ExpectPath(p, 2, {{0, 2}, {0, 0}});
  ExpectPath(p, 3, {{0, 8}, {20, 8}});
  ExpectPath(p, 4, {{0, 10}, {20, 10}});
  ExpectPath(p, 5, {{0, 10}, {0, 8}});
  ExpectPath(p, 6, {{0, 0}, {20, 0}, {20, 8}, {0, 8}});
  ExpectPath(p, 7, {{16, 0}, {16, 8}});
  // In DXF the border is 2s: with s = 0.5, 1 apart.
  p.Clear();
  DoubleBorderedHatchedBand(Dxf(0.5), v, p);
  ASSERT_EQ(p.Count(), 6 + 1 + 40);
  ExpectPath(p, 1, {{0, 1}, {20, 1}});
  ExpectPath(p, 3, {{0, 9}, {20, 9}});
  ExpectPath(p, 6, {{0, 0}, {20, 0}, {20, 9}, {0, 9}});
}

TEST(LineFigures, RuledRectangle) {
  const WalkPoint v[3] = {{0, 0}, {25, 0}, {5, 10}};
  FigurePaths p;
  RuledRectangle(kScreen, v, p);
  ASSERT_EQ(p.Count(), 1 + 2 + 2);
  ExpectPath(p, 0, {{0, 0}, {25, 0}, {25, 10}, {0, 10}, {0, 0}});
  ExpectPath(p, 1, {{0, 5}, {25, 5}});  // every 5 px along P1 P2
  ExpectPath(p, 2, {{0, 10}, {25, 10}});
  ExpectPath(p, 3, {{15, 0}, {15, 10}});  // every 10 px along the end at P2
  ExpectPath(p, 4, {{5, 0}, {5, 10}});
  // DXF, s = 2: trunc(10 / 2) lines 2 apart, trunc(25 / 2 x 0.5) lines 4 apart.
  p.Clear();
  RuledRectangle(Dxf(2), v, p);
  ASSERT_EQ(p.Count(), 1 + 5 + 6);
  ExpectPath(p, 1, {{0, 2}, {25, 2}});
  ExpectPath(p, 6, {{21, 0}, {21, 10}});
}

TEST(LineFigures, ParallelPairAndChevron) {
  const WalkPoint v[3] = {{0, 0}, {10, 0}, {3, -4}};
  FigurePaths p;
  ParallelPair(Dxf(1), v, p);
  ASSERT_EQ(p.Count(), 2);
  ExpectPath(p, 0, {{0, 0}, {10, 0}});
  ExpectPath(p, 1, {{10, -4}, {0, -4}});

  const WalkPoint c[3] = {{0, 8}, {0, 0}, {20, 0}};
  p.Clear();
  BandWithChevron(kScreen, c, p);
  ASSERT_EQ(p.Count(), 3);
  ExpectPath(p, 0, {{0, 0}, {20, 0}, {20, 8}, {0, 8}, {0, 0}});
  ExpectPath(p, 1, {{0, 0}, {20, 4}, {0, 8}});
  ExpectPath(p, 2, {{10, 2}, {10, 6}});
}

TEST(LineFigures, FlaresTurnTheSameWayAsSeen) {
  const double r = 6 / std::sqrt(2.0);
  // Screen, travelling east (y down): 135 is backward right, that is west
  // and down; the parallel lies 10 px up (north), flared backward left.
  const WalkPoint v[3] = {{0, 0}, {20, 0}, {0, -10}};
  FigurePaths p;
  FlaredDoubleLine(kScreen, v, true, p);
  ASSERT_EQ(p.Count(), 7);
  ExpectPath(p, 0, {{0, 0}, {20, 0}});
  ExpectPath(p, 1, {{0, -10}, {20, -10}});
  ExpectPath(p, 2, {{0, 0}, {-r, r}});
  ExpectPath(p, 3, {{20, 0}, {20 + r, r}});
  ExpectPath(p, 4, {{0, -10}, {-r, -10 - r}});
  ExpectPath(p, 5, {{20, -10}, {20 + r, -10 - r}});
  ExpectPath(p, 6, {{10, 0}, {10, -10}});
  // DXF, travelling east (north up): 135 is backward right, that is west and
  // south; flares of length s.
  const double q = 2 / std::sqrt(2.0);
  const WalkPoint d[3] = {{0, 0}, {20, 0}, {0, 10}};
  p.Clear();
  FlaredDoubleLine(Dxf(2), d, false, p);
  ASSERT_EQ(p.Count(), 2);
  ExpectPath(p, 0, {{-q, -q}, {0, 0}, {20, 0}, {20 + q, -q}});
  ExpectPath(p, 1, {{-q, 10 + q}, {0, 10}, {20, 10}, {20 + q, 10 + q}});
}

TEST(LineFigures, FlaredSegment) {
  const double r = 6 / std::sqrt(2.0);
  const WalkPoint v[2] = {{0, 0}, {20, 0}};
  FigurePaths p;
  FlaredSegment(kScreen, v, p);
  ASSERT_EQ(p.Count(), 5);
  ExpectPath(p, 1, {{0, 0}, {-r, r}});
  ExpectPath(p, 2, {{0, 0}, {-r, -r}});
  ExpectPath(p, 3, {{20, 0}, {20 + r, r}});
  ExpectPath(p, 4, {{20, 0}, {20 + r, -r}});
  p.Clear();
  FlaredSegment(Dxf(1), v, p);
  const double q = 1 / std::sqrt(2.0);
  ASSERT_EQ(p.Count(), 3);
  ExpectPath(p, 0, {{-q, -q}, {0, 0}, {20, 0}, {20 + q, -q}});
  ExpectPath(p, 1, {{0, 0}, {-q, q}});
  ExpectPath(p, 2, {{20, 0}, {20 + q, q}});
  // Coincident vertices: the direction of a zero vector (270 degrees).
  const WalkPoint same[2] = {{5, 5}, {5, 5}};
  p.Clear();
  FlaredSegment(kScreen, same, p);
  ASSERT_EQ(p.Count(), 5);
  for (const WalkPoint& pt : p.points) EXPECT_TRUE(std::isfinite(pt.x) && std::isfinite(pt.y));
}

bool MeetsBox(WalkPoint a, WalkPoint b, const FigureBox& box) {
  // The hatch strokes below are vertical.
  double y1 = std::min(a.y, b.y), y2 = std::max(a.y, b.y);
  return a.x >= box.minX && a.x <= box.maxX && y2 >= box.minY && y1 <= box.maxY;
}

TEST(LineFigures, HatchStrokesLimitedToTheViewKeepThePicture) {
  // A band 4e5 px long (1e5 strokes) of which the view shows a little.
  const WalkPoint v[3] = {{-2e5, 30}, {-2e5, 0}, {2e5, 0}};
  FigureBox box{-16, -16, 816, 616};
  FigureFrame all = kScreen, seen = kScreen;
  seen.view = &box;
  FigurePaths full, part;
  HatchedBand(all, v, full);
  HatchedBand(seen, v, part);
  ASSERT_EQ(full.Count(), 1 + 100000);
  EXPECT_LT(part.Count(), 1 + 220);
  // Every stroke of the full band that shows is in the limited one, with
  // the very same coordinates.
  int shown = 0;
  for (int i = 1; i < full.Count(); ++i) {
    if (!MeetsBox(full.At(i)[0], full.At(i)[1], box)) continue;
    ++shown;
    bool found = false;
    for (int k = 1; k < part.Count() && !found; ++k)
      found = part.At(k)[0].x == full.At(i)[0].x && part.At(k)[0].y == full.At(i)[0].y &&
              part.At(k)[1].x == full.At(i)[1].x && part.At(k)[1].y == full.At(i)[1].y;
    EXPECT_TRUE(found) << full.At(i)[0].x;
  }
  EXPECT_GT(shown, 200);
  // A band wholly outside the view generates no strokes; a deep zoom of a
  // huge band stays bounded.
  FigureBox away{5e5, 5e5, 5e5 + 800, 5e5 + 600};
  seen.view = &away;
  part.Clear();
  HatchedBand(seen, v, part);
  EXPECT_EQ(part.Count(), 1);
  const WalkPoint huge[3] = {{-1e13, 3e12}, {-1e13, 0}, {1e13, 0}};
  seen.view = &box;
  part.Clear();
  HatchedBand(seen, huge, part);
  EXPECT_LT(part.Count(), 1 + 220);
  part.Clear();
  RuledRectangle(seen, huge, part);
  EXPECT_LT(part.Count(), 1 + 400);
}

TEST(LineFigures, StrokeCounts) {
  EXPECT_EQ(StrokeCount(4.99), 4);
  EXPECT_EQ(StrokeCount(0.99), 0);
  EXPECT_EQ(StrokeCount(-3), 0);
  EXPECT_EQ(StrokeCount(std::nan("")), 0);
  EXPECT_GT(StrokeCount(1e300), 0);
  // DXF strokes stop at a bound however long the band.
  const WalkPoint v[3] = {{0, 1}, {0, 0}, {1e9, 0}};
  FigurePaths p;
  HatchedBand(Dxf(0.1), v, p);
  EXPECT_EQ(p.Count(), 1 + kMaxFigureStrokes);
}

}  // namespace
}  // namespace qv
