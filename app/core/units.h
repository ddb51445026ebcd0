// Display units and coordinate order.
#pragma once

namespace qv {

struct Units {
  int AngleUnit = 0;        // 0 Degree (DDD.MMSS), 1 Gon, 2 Mil
  int LengthUnit = 0;       // 0 Meter, 1 Feet, 2 InterFeet
  int CoordinateOrder = 0;  // 0 "N - E - Z", 1 "E - N - Z"
};

}  // namespace qv
