#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/geometry.h"

namespace qv {
namespace {

TEST(Geometry, Azimuth) {
  struct Case {
    double dx, dy, deg, tol;
  } cases[] = {
      {0, 0, 270, 0},      {0, 5, 90, 0},        {0, -5, 270, 0},
      {5, 0, 360, 0},      {-5, 0, 180, 0},      {1, 1, 44.99999998696, 1e-10},
      {1, -1, 315, 1e-7},  {-1, 1, 135, 1e-7},   {-1, -1, 225, 1e-7},
  };
  for (const auto& c : cases) {
    if (c.tol == 0)
      EXPECT_EQ(Azimuth(c.dx, c.dy), c.deg) << c.dx << "," << c.dy;
    else
      EXPECT_NEAR(Azimuth(c.dx, c.dy), c.deg, c.tol) << c.dx << "," << c.dy;
  }
  // 45 degrees scaled by pi / 3.1415926545: below 45 by about 1.3e-8.
  EXPECT_LT(Azimuth(1, 1), 45.0);
  EXPECT_GT(Azimuth(1, 1), 44.999999986);
}

TEST(Geometry, DmsToDegrees) {
  struct Case {
    double v, deg;
  } cases[] = {{12.3015, 12.504166666666666}, {45.29, 45.483333333333333},
               {0.03, 0.05},                 {-12.30, -12.5},
               {0, 0},                       {10.005970, 10.0 + 59.7 / 3600}};
  for (const auto& c : cases) EXPECT_NEAR(DmsToDegrees(c.v), c.deg, 1e-9) << c.v;
  // Huge input: no integer overflow, just a number.
  EXPECT_TRUE(std::isfinite(DmsToDegrees(1e300)));
}

TEST(Geometry, DegreesToRadiansIsInverseOfAzimuthScale) {
  EXPECT_DOUBLE_EQ(DegreesToRadians(180), 3.1415926545);
  // Azimuth converts with the same pi, so the two round-trip.
  double rad = std::atan2(1.0, 1.0);
  EXPECT_NEAR(DegreesToRadians(Azimuth(1, 1)), rad, 1e-15);
  EXPECT_EQ(Distance(0, 0, 3, 4), 5);
}

TEST(Geometry, PointInPolygon) {
  // Triangle (0,0), (10,0), (10,10); entry 0 is not read.
  const double X[] = {99, 0, 10, 10, 0};
  const double Y[] = {99, 0, 0, 10, 0};
  struct Case {
    double x, y;
    int n, inside;
  } cases[] = {
      {5, 3, 4, 1},  {5, 7, 4, 0}, {15, 3, 4, 0},  // closed ring
      {5, 3, 3, 0},                                // not closed: edge back to the start never tested
      {10, 3, 4, 1},                               // on the vertical edge: vertex moved by 1e-8
      {5, 3, 0, 0},  {5, 3, -3, 0},                // no vertices
  };
  for (const auto& c : cases)
    EXPECT_EQ(PointInPolygon(c.x, c.y, c.n, X, Y), c.inside) << c.x << "," << c.y << " n=" << c.n;
}

TEST(Geometry, OffsetSegment) {
  double a, b, c, d;
  EXPECT_EQ(OffsetSegment(2, 0, 0, 10, 0, a, b, c, d), 1);
  EXPECT_NEAR(a, 0.0000133, 1e-7);
  EXPECT_NEAR(b, 2, 1e-9);
  EXPECT_NEAR(c, 10.0000133, 1e-7);
  EXPECT_NEAR(d, 2, 1e-9);
  OffsetSegment(-2, 0, 0, 10, 0, a, b, c, d);
  EXPECT_NEAR(a, -0.0000080, 1e-7);
  EXPECT_NEAR(b, -2, 1e-9);
  EXPECT_NEAR(c, 9.9999920, 1e-7);
  EXPECT_NEAR(d, -2, 1e-9);
  OffsetSegment(0, 1, 2, 3, 4, a, b, c, d);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(d, 4);
}

TEST(Geometry, DistancesToSegmentAndLine) {
  struct Case {
    double px, py, seg, line;
  } cases[] = {{5, 3, 3, 3}, {-1, 3, -1, 3}, {10, 3, 3, 3}, {0, 3, 3, 3},
               {5, -3, 3, -3}, {50, 3, -1, 3}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(DistanceToSegment(0, 0, 10, 0, c.px, c.py), c.seg) << c.px << "," << c.py;
    EXPECT_DOUBLE_EQ(SignedDistanceToLine(0, 0, 10, 0, c.px, c.py), c.line) << c.px << "," << c.py;
  }
  EXPECT_DOUBLE_EQ(DistanceToSegment(1, 1, 1, 1, 4, 5), 5);
  EXPECT_DOUBLE_EQ(SignedDistanceToLine(1, 1, 1, 1, 4, 5), 5);
}

TEST(Geometry, ClipSegmentToView) {
  struct Case {
    double x1, y1, x2, y2;
    int result;
    double ex1, ey1, ex2, ey2, tol;
  } cases[] = {
      // 360 degrees with two values of pi is a little more than a full turn.
      {-100, 100, 100, 100, 0, 0, 100.0000002, 100, 100, 1e-7},
      {-100, -100, -50, -50, 1, -100, -100, -50, -50, 0},
      {-5, -5, -1, -1, 0, -5, -5, -1, -1, 0},
      // The far end comes back to the right edge of the view, on the line y = 100.
      {100, 100, 2000, 100, 0, 100, 100, 400, 100, 1e-4},
      {2000, 100, 100, 100, 0, 400, 100, 100, 100, 1e-4},
      // Crossing the bottom edge.
      {100, 100, 100, 3000, 0, 100, 100, 100, 400, 1e-4},
      // Wholly beyond the view and the acceptance window.
      {1500, 100, 2000, 100, 1, 1500, 100, 2000, 100, 0},
      // Corner to corner across the view.
      {-100, -100, 500, 500, 0, 0, 0, 400, 400, 1e-4},
  };
  for (const auto& c : cases) {
    double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    EXPECT_EQ(ClipSegmentToView(x1, y1, x2, y2, 400, 400), c.result) << c.x1 << "," << c.y1;
    EXPECT_NEAR(x1, c.ex1, c.tol);
    EXPECT_NEAR(y1, c.ey1, c.tol);
    EXPECT_NEAR(x2, c.ex2, c.tol);
    EXPECT_NEAR(y2, c.ey2, c.tol);
  }
}

TEST(Geometry, ClipSegmentToWideView) {
  // A view wider than 1024 pixels still shows segments beyond pixel 1024.
  double x1 = 1500, y1 = 100, x2 = 1800, y2 = 100;
  EXPECT_EQ(ClipSegmentToView(x1, y1, x2, y2, 1920, 1080), 0);
  EXPECT_NEAR(x2, 1800, 1e-6);
  // Not-a-number never counts as visible.
  double n = std::numeric_limits<double>::quiet_NaN();
  double a = n, b = 0, c = 10, d = 10;
  EXPECT_EQ(ClipSegmentToView(a, b, c, d, 400, 400), 1);
}

}  // namespace
}  // namespace qv
