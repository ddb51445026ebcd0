// Plane geometry helpers shared by the station recomputation, the raw-record
// table and the symbol renderers.  A point is (x, y); each function works in
// the units of its inputs.  Each uses its own value of pi, which is part of
// its result.
#pragma once

#include <cstdint>

namespace qv {

double Distance(double x1, double y1, double x2, double y2);
// Direction angle of (dx, dy) in degrees, in (0, 360].
double Azimuth(double dx, double dy);
// DDD.MMSS to decimal degrees, with the sign of v.
double DmsToDegrees(double v);
double DegreesToRadians(double deg);
// 1 inside, 0 outside; X and Y are indexed 1 .. n.
int32_t PointInPolygon(double x, double y, int32_t n, const double* X, const double* Y);
// Moves a segment by the signed offset d; always returns 1.
int32_t OffsetSegment(double d, double x1, double y1, double x2, double y2, double& ox1,
                      double& oy1, double& ox2, double& oy2);

}  // namespace qv
