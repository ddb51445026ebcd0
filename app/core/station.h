// Station recomputation: after a station's plan position, elevation,
// backsight azimuth or instrument height is corrected, every record observed
// from it (known points, raw records, map points) is turned about the
// station's old position, shifted with it and raised or lowered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/list_tables.h"
#include "core/lists.h"
#include "core/map_model.h"
#include "core/units.h"

namespace qv {

class TStringGrid;

// The correction of one station.
struct StationMove {
  double stationN = 0, stationE = 0;  // the station's position before the correction (metres)
  double dN = 0, dE = 0;              // change of the station's north and east
  double dAz = 0;                     // change of the backsight azimuth in degrees (+: clockwise)
  double dZ = 0;                      // change of the station elevation
  double dH = 0;                      // change of the instrument height
};

// A point observed from the station, moved: turned by dAz about the old
// station position, shifted by (dN, dE) and raised by dZ + dH (a higher
// station or instrument puts the line of sight, and so every point
// measured along it, higher by the same amount).  A move without rotation
// only adds the shift, so a zero correction leaves the values exactly.
// With extents given, every moved position widens them, as loaded points do.
class StationMover {
 public:
  explicit StationMover(const StationMove& m, MapExtents* extents = nullptr);
  void Move(double& north, double& east, double& elevation) const;
  const StationMove& move() const { return m_; }

 private:
  StationMove m_;
  MapExtents* extents_;
  double cos_ = 1, sin_ = 0;
};

// Each moves every record whose station number is `station` and rewrites its
// grid row (record k in row k + 1) when that row is as the program last
// wrote it (filled, re-expressed in other units or order, or rewritten here:
// TStringGrid::RowAsWritten).  A row that was edited, overwritten by an
// import or cleared since is left as it is; the result is the number of
// those.
int RecomputeKnownPointsForStation(ChainHead<PointRecord>& list, TStringGrid& grid, int32_t station,
                                   const StationMover& mover, const Units& u);
int RecomputeRawRecordsForStation(ChainHead<RawRecord>& list, TStringGrid& grid, int32_t station,
                                  const StationMover& mover, const Units& u);
// Moves every map point 0 .. PointLast of the station, deleted ones too.
// Returns the number moved.
int RecomputeMapPointsForStation(MapModel& map, int32_t station, const StationMover& mover);

}  // namespace qv
