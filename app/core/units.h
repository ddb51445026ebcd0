// Display units, the coordinate order and the conversions between stored
// values (decimal degrees, metres) and display text.
#pragma once

#include <string>

namespace qv {

struct Units {
  int AngleUnit = 0;        // 0 Degree (shown as DDD.MMSS), 1 Gon, 2 Mil
  int LengthUnit = 0;       // 0 Meter, 1 Feet (US survey), 2 InterFeet
  int CoordinateOrder = 0;  // 0 "N - E - Z", 1 "E - N - Z"
};

// Display text ("%.4f") of an angle in decimal degrees in the angle unit;
// in Degree DDD.MMSS with whole seconds (from 59.5 seconds up the next whole
// minute).  A value that is not a number shows as "nan", "inf" or "-inf".
std::string FormatAngle(double degrees, int unit);
// Display text ("%.3f") of a length or coordinate in metres in the length
// unit; a value that is not a number shows as "nan", "inf" or "-inf".
std::string FormatDistance(double metres, int unit);
// Decimal degrees in [0, 360) of a number in the angle unit (zero unsigned).
double AngleToDegrees(double value, int unit);
// Metres of a number in the length unit, whatever its size.
double DistanceToMeters(double value, int unit);
// DDD.MMSS <-> decimal degrees with carries of seconds and minutes.
double DmsToDegreesRounded(double value);
double DegreesToDms(double value);

}  // namespace qv
