// Plane geometry helpers shared by the station recomputation, the raw-record
// table and the symbol renderers.  A point is (x, y); each function works in
// the units of its inputs.  Each uses its own value of pi, which is part of
// its result.
#pragma once

#include <cstdint>

namespace qv {

double Distance(double x1, double y1, double x2, double y2);
// Direction angle of (dx, dy) in degrees, in (0, 360], measured from +x
// toward +y (pi taken as 3.1415926545).
double Azimuth(double dx, double dy);
// DDD.MMSS to decimal degrees, with the sign of v; seconds and minutes are
// not carried.
double DmsToDegrees(double v);
// Degrees to radians with pi taken as 3.1415926545.
double DegreesToRadians(double deg);
// Even-odd test: 1 inside, 0 outside.  X and Y are indexed 1 .. n (entry 0
// is not read); only the edges 1 -> 2 -> ... -> n are tested, so a closed
// ring repeats its first vertex as entry n.
int32_t PointInPolygon(double x, double y, int32_t n, const double* X, const double* Y);
// The crossing of one edge of that test: whether the vertical line through
// x crosses the edge (x1, y1)-(x2, y2) strictly between its ends, an end
// lying on the line being moved 1e-8 to the right; yAt gets the crossing's
// y.  A point (x, y) counts the crossing when y < yAt.
inline bool EdgeCrossingAt(double x, double x1, double y1, double x2, double y2, double& yAt) {
  const double a = x1 == x ? x1 + 1e-8 : x1;
  const double b = x2 == x ? x2 + 1e-8 : x2;
  if (!((a < x && x < b) || (b < x && x < a))) return false;
  yAt = y1 + (x - a) * (y2 - y1) / (b - a);
  return true;
}
// Moves a segment by the signed offset d (positive: toward the side reached
// by turning from +x to +y; pi taken as 3.14159); always returns 1.
int32_t OffsetSegment(double d, double x1, double y1, double x2, double y2, double& ox1,
                      double& oy1, double& ox2, double& oy2);
// Perpendicular distance of (px, py) from the segment, or -1 when the foot
// lies before its start or beyond its end.
double DistanceToSegment(double x1, double y1, double x2, double y2, double px, double py);
// Signed perpendicular distance of (px, py) from the unbounded line through
// the two points: positive on the side reached by turning from +x to +y.
double SignedDistanceToLine(double x1, double y1, double x2, double y2, double px, double py);
// Clips a segment in screen pixels to a view of width x height pixels.
// Returns 0 when the segment is visible (the four values rewritten with the
// clipped ends) and 1 when it is not (the values untouched).  The left and
// top edges clip at 0, the right and bottom edges at the view's own edges;
// a segment is visible when its clipped ends lie within -10 .. max(1024,
// width) across and -10 .. max(1024, height) down.
int32_t ClipSegmentToView(double& x1, double& y1, double& x2, double& y2, int width,
                          int height);

}  // namespace qv
