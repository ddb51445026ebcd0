// The angle and length conversions between stored values (decimal degrees,
// metres) and the display units, and the DDD.MMSS notation.
#include "core/units.h"

#include <cmath>

#include "platform/text.h"

namespace qv {

namespace {

constexpr double kUsFeetPerMeter = 3.28083333333333;
constexpr double kInterFeetPerMeter = 3.280839895013123;
constexpr double kMetersPerUsFoot = 0.3048006096012195;
constexpr double kMetersPerInterFoot = 0.3048;
constexpr double kLengthWrap = 10000000.0;

// Carries seconds from 59.5 up into a minute, sixty minutes into a degree,
// and takes one full turn off 360 degrees or more; D + M/60 + S/3600 keeps
// its value but for that turn.
void Carry(double& d, double& m, double& s) {
  if (s >= 59.5) {
    s -= 60;
    m += 1;
  }
  if (m >= 60) {
    m -= 60;
    d += 1;
  }
  if (d >= 360) d -= 360;
}

}  // namespace

double DmsToDegreesRounded(double value) {
  if (value == 0 || !std::isfinite(value)) return 0;
  const double a = std::fabs(value);
  double d = std::trunc(a + 0.00001);
  double m = std::trunc((a - d) * 100 + 0.00001);
  double s = (a - d - m * 0.01) * 10000;
  // The carries only decide whether a full turn is taken off.
  Carry(d, m, s);
  const double r = d + m * (1.0 / 60) + s * (1.0 / 3600);
  return value < 0 ? -r : r;
}

double DegreesToDms(double value) {
  if (value == 0 || !std::isfinite(value)) return 0;
  const double a = std::fabs(value);
  double d = std::trunc(a);
  double m = std::trunc((a - d) * 60);
  double s = (a - d - m * (1.0 / 60)) * 3600;
  // Seconds from 59.5 up become the next whole minute once printed.
  Carry(d, m, s);
  const double r = d + m * 0.01 + s * 0.0001;
  return value < 0 ? -r : r;
}

std::string FormatAngle(double degrees, int unit) {
  double v = degrees;
  switch (unit) {
    case 0: v = DegreesToDms(degrees); break;
    case 1: v = degrees * 100 * (1.0 / 90); break;
    case 2: v = degrees * 1600 * (1.0 / 90); break;
    default: break;  // an unknown code shows decimal degrees
  }
  return FormatFixed(v, 4);
}

std::string FormatDistance(double metres, int unit) {
  double v = metres;
  switch (unit) {
    case 1: v = metres * kUsFeetPerMeter; break;
    case 2: v = metres * kInterFeetPerMeter; break;
    default: break;  // metres, also for an unknown code
  }
  return FormatFixed(v, 3);
}

double AngleToDegrees(double value, int unit) {
  double d = 0;
  switch (unit) {
    case 0: d = DmsToDegreesRounded(value); break;
    case 1: d = 0.01 * value * 90; break;
    case 2: d = 0.000625 * value * 90; break;
    default: return 0;
  }
  if (!std::isfinite(d)) return 0;
  // Whole turns off, into [0, 360).
  d = std::fmod(d, 360.0);
  if (d < 0) d += 360;
  if (d >= 360) d -= 360;  // a tiny negative remainder rounds up to 360
  return d;
}

double DistanceToMeters(double value, int unit) {
  double m = value;
  switch (unit) {
    case 1: m = value * kMetersPerUsFoot; break;
    case 2: m = value * kMetersPerInterFoot; break;
    default: break;  // metres, also for an unknown code
  }
  // A length above ten million metres keeps its remainder below ten million
  // (the exact remainder, so it never comes out negative).
  if (m > kLengthWrap && std::isfinite(m)) m = std::fmod(m, kLengthWrap);
  return m;
}

}  // namespace qv
