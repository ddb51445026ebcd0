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

// Whole degrees, whole minutes and the seconds left of a non-negative angle
// in decimal degrees (no carries yet).
void SplitDegrees(double a, double& d, double& m, double& s) {
  d = std::trunc(a);
  m = std::trunc((a - d) * 60);
  s = (a - d - m * (1.0 / 60)) * 3600;
}

// Carries seconds from `limit` up into a minute, sixty minutes into a
// degree, and takes one full turn off 360 degrees or more; D + M/60 + S/3600
// keeps its value but for that turn.  True when the seconds carried.
bool Carry(double& d, double& m, double& s, double limit) {
  const bool carried = s >= limit;
  if (carried) {
    s -= 60;
    m += 1;
  }
  if (m >= 60) {
    m -= 60;
    d += 1;
  }
  if (d >= 360) d -= 360;
  return carried;
}

// The Degree text DDD.MMSS of an angle in decimal degrees: the DDD.MMSS
// number printed with "%.4f", which rounds its seconds to whole ones.  From
// 59.5 seconds up it is the next whole minute, decided with a margin (a
// millionth of a second, far above the rounding of the seconds and far
// below what is shown) so that an angle entered with 59.5 seconds carries
// whichever side of the half its double lies; the number after the carry
// lies just below the whole minute, where "%.4f" could print 99 or 60
// seconds, so that text is built from the whole numbers.  So is the text of
// an angle too large for the number to keep its minutes and seconds.  The
// sign is the one "%.4f" gives the number: a negative angle prints negative,
// and an angle that the carries take up to a full turn prints as minus zero.
constexpr double kHalfSecondMargin = 1e-6;
constexpr double kPrintedDegrees = 100000;

std::string DegreeText(double degrees) {
  double d, m, s;
  SplitDegrees(std::fabs(degrees), d, m, s);
  const bool carried = Carry(d, m, s, 59.5 - kHalfSecondMargin);
  const double r = d + m * 0.01 + s * 0.0001;
  if (!carried && d < kPrintedDegrees) return FormatFixed(degrees < 0 ? -r : r, 4);
  const int mm = static_cast<int>(m), ss = carried ? 0 : static_cast<int>(std::floor(s + 0.5));
  std::string text = (degrees < 0) != (r < 0) ? "-" : "";
  AppendFixed(text, d, 0);
  const char digits[] = {'.', static_cast<char>('0' + mm / 10), static_cast<char>('0' + mm % 10),
                         static_cast<char>('0' + ss / 10), static_cast<char>('0' + ss % 10)};
  text.append(digits, sizeof digits);
  return text;
}

}  // namespace

double DmsToDegreesRounded(double value) {
  if (value == 0 || !std::isfinite(value)) return 0;
  const double a = std::fabs(value);
  double d = std::trunc(a + 0.00001);
  double m = std::trunc((a - d) * 100 + 0.00001);
  double s = (a - d - m * 0.01) * 10000;
  // The carries only decide whether a full turn is taken off.
  Carry(d, m, s, 59.5);
  const double r = d + m * (1.0 / 60) + s * (1.0 / 3600);
  return value < 0 ? -r : r;
}

double DegreesToDms(double value) {
  if (value == 0 || !std::isfinite(value)) return 0;
  const double a = std::fabs(value);
  double d, m, s;
  SplitDegrees(a, d, m, s);
  // Seconds from 59.5 up become the next whole minute.
  Carry(d, m, s, 59.5);
  const double r = d + m * 0.01 + s * 0.0001;
  return value < 0 ? -r : r;
}

std::string FormatAngle(double degrees, int unit) {
  if (!std::isfinite(degrees)) return FormatShown(degrees, 4);
  double v = degrees;
  switch (unit) {
    case 0: return DegreeText(degrees);
    case 1: v = degrees * 100 * (1.0 / 90); break;
    case 2: v = degrees * 1600 * (1.0 / 90); break;
    default: break;  // an unknown code shows decimal degrees
  }
  return FormatShown(v, 4);
}

std::string FormatDistance(double metres, int unit) {
  double v = metres;
  switch (unit) {
    case 1: v = metres * kUsFeetPerMeter; break;
    case 2: v = metres * kInterFeetPerMeter; break;
    default: break;  // metres, also for an unknown code
  }
  return FormatShown(v, 3);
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
  return d == 0 ? 0 : d;   // a whole turn back is zero without a sign
}

double DistanceToMeters(double value, int unit) {
  double m = value;
  switch (unit) {
    case 1: m = value * kMetersPerUsFoot; break;
    case 2: m = value * kMetersPerInterFoot; break;
    default: break;  // metres, also for an unknown code
  }
  // Every value is the value shown: coordinates with a zone prefix (eight
  // digits before the point) keep it.
  return m;
}

}  // namespace qv
