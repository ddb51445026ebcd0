#include "core/bspline.h"

#include <cmath>

namespace qv {

namespace {

// The four cubic basis functions that are not zero at u in the knot span
// `span` (knots[span] <= u < knots[span + 1]): functions span - 3 .. span.
void BasisFunctions(const double* U, int span, double u, double N[4]) {
  double left[4], right[4];
  N[0] = 1.0;
  for (int j = 1; j <= 3; ++j) {
    left[j] = u - U[span + 1 - j];
    right[j] = U[span + j] - u;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      double t = N[r] / (right[r + 1] + left[j - r]);
      N[r] = saved + right[r + 1] * t;
      saved = left[j - r] * t;
    }
    N[j] = saved;
  }
}

}  // namespace

void FitCubicSpline(const double* x, const double* y, int n, CubicSpline& out) {
  const int m = n - 1;
  out.knots.assign(n + 6, 0.0);
  out.cx.assign(n + 2, 0.0);
  out.cy.assign(n + 2, 0.0);
  if (n < 2) return;
  // Chord-length parameters u[0 .. m] (in work), then the knots.
  out.work.assign(5 * n + 8, 0.0);
  double* u = out.work.data();
  for (int k = 1; k <= m; ++k) u[k] = u[k - 1] + std::hypot(x[k] - x[k - 1], y[k] - y[k - 1]);
  double* U = out.knots.data();
  for (int k = 1; k <= m - 1; ++k) U[3 + k] = u[k];
  for (int k = m + 3; k <= m + 6; ++k) U[k] = u[m];

  // End tangents (per unit of chord length).
  auto chord = [&](int k, double& dx, double& dy) {
    double h = u[k] - u[k - 1];
    dx = (x[k] - x[k - 1]) / h;
    dy = (y[k] - y[k - 1]) / h;
  };
  auto blend = [&](int k, double& tx, double& ty) {  // tangent at point k, 0 < k < m
    double ax, ay, bx, by;
    chord(k, ax, ay);
    chord(k + 1, bx, by);
    double h1 = u[k] - u[k - 1], h2 = u[k + 1] - u[k];
    tx = (h2 * ax + h1 * bx) / (h1 + h2);
    ty = (h2 * ay + h1 * by) / (h1 + h2);
  };
  double d0x, d0y, dmx, dmy;
  if (m == 1) {
    chord(1, d0x, d0y);
    dmx = d0x;
    dmy = d0y;
  } else if (n >= 4 && x[0] == x[m] && y[0] == y[m]) {
    double ax, ay, bx, by;
    chord(1, ax, ay);
    chord(m, bx, by);
    double h1 = u[1] - u[0], hm = u[m] - u[m - 1];
    d0x = dmx = (hm * ax + h1 * bx) / (h1 + hm);
    d0y = dmy = (hm * ay + h1 * by) / (h1 + hm);
  } else {
    double ax, ay, tx, ty;
    chord(1, ax, ay);
    blend(1, tx, ty);
    d0x = 2 * ax - tx;
    d0y = 2 * ay - ty;
    chord(m, ax, ay);
    blend(m - 1, tx, ty);
    dmx = 2 * ax - tx;
    dmy = 2 * ay - ty;
  }

  double* cx = out.cx.data();
  double* cy = out.cy.data();
  cx[0] = x[0];
  cy[0] = y[0];
  cx[1] = x[0] + u[1] / 3 * d0x;
  cy[1] = y[0] + u[1] / 3 * d0y;
  cx[m + 2] = x[m];
  cy[m + 2] = y[m];
  cx[m + 1] = x[m] - (u[m] - u[m - 1]) / 3 * dmx;
  cy[m + 1] = y[m] - (u[m] - u[m - 1]) / 3 * dmy;
  if (m < 2) return;

  // Interior control points P2 .. Pm from the tridiagonal system that makes
  // the curve pass through Q1 .. Qm-1 (the collocation matrix is totally
  // positive, so elimination without pivoting is stable).
  const int M = m - 1;
  double* cp = u + n + 1;   // modified super-diagonal
  double* dx = cp + n;      // modified right-hand sides
  double* dy = dx + n;
  for (int r = 0; r < M; ++r) {
    const int k = r + 1;
    double N[4];
    BasisFunctions(U, k + 3, u[k], N);
    double rx = x[k], ry = y[k];
    if (r == 0) rx -= N[0] * cx[1], ry -= N[0] * cy[1];
    if (r == M - 1) rx -= N[2] * cx[m + 1], ry -= N[2] * cy[m + 1];
    const double a = r == 0 ? 0.0 : N[0];
    const double c = r == M - 1 ? 0.0 : N[2];
    const double den = N[1] - (r == 0 ? 0.0 : a * cp[r - 1]);
    cp[r] = c / den;
    dx[r] = (rx - (r == 0 ? 0.0 : a * dx[r - 1])) / den;
    dy[r] = (ry - (r == 0 ? 0.0 : a * dy[r - 1])) / den;
  }
  for (int r = M - 1; r >= 0; --r) {
    if (r < M - 1) {
      dx[r] -= cp[r] * dx[r + 1];
      dy[r] -= cp[r] * dy[r + 1];
    }
    cx[r + 2] = dx[r];
    cy[r + 2] = dy[r];
  }
}

void EvaluateCubicSpline(const CubicSpline& s, double u, double& x, double& y) {
  const int last = static_cast<int>(s.cx.size()) - 1;  // index of the last control point
  int span = 3;
  while (span < last && s.knots[span + 1] <= u) ++span;
  double N[4];
  BasisFunctions(s.knots.data(), span, u, N);
  x = y = 0.0;
  for (int j = 0; j < 4; ++j) {
    x += N[j] * s.cx[span - 3 + j];
    y += N[j] * s.cy[span - 3 + j];
  }
}

}  // namespace qv
