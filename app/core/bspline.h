// A clamped cubic B-spline through given points, as a DXF SPLINE carries it
// beside its fit points: n fit points give n + 6 knots and n + 2 control
// points.  The knots are the cumulative chord lengths (drawing units, so
// printing them with six decimals keeps them apart); the end tangents follow
// the neighbouring chords, and a curve whose last point is its first closes
// smoothly.
#pragma once

#include <vector>

namespace qv {

struct CubicSpline {
  std::vector<double> knots;     // n + 6, non-decreasing, four equal at each end
  std::vector<double> cx, cy;    // n + 2 control points
  std::vector<double> work;      // scratch of the fit, kept for reuse
};

// Fits the spline through (x[i], y[i]), i = 0 .. n - 1, n >= 2; consecutive
// points must differ.  The result passes through every point.
void FitCubicSpline(const double* x, const double* y, int n, CubicSpline& out);

// The point of the spline at parameter u (between the first and last knot).
void EvaluateCubicSpline(const CubicSpline& s, double u, double& x, double& y);

}  // namespace qv
