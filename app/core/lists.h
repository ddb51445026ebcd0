// The project's record lists.  Records are appended as a project file is
// read; the grids are the working copy after loading.
#pragma once

#include <cstdint>
#include <deque>

namespace qv {

struct StationRecord {
  char name[15] = {};
  char backsightName[15] = {};
  double stationN = 0, stationE = 0, stationZ = 0;
  double backsightN = 0, backsightE = 0, backsightAzimuth = 0, instrumentHeight = 0;
  int32_t orientationMode = 0;  // 1: the backsight is given by its coordinates
};

// A station's name or backsight name that the reader had to cut: the
// station's position in the list and the column of StringGrid9 that shows
// the name.
struct StationNameCut {
  int station;
  int column;
};

// Known points and stake-out points (north, east, elevation), or stake-out
// distances and angles (angle, distance1, distance2).
struct PointRecord {
  char name[20] = {};
  char code[10] = {};
  double v1 = 0, v2 = 0, v3 = 0;
  int32_t station = -1;
  double& north() { return v1; }
  double& east() { return v2; }
  double& elevation() { return v3; }
};

struct ResectionRecord {
  char name[20] = {};
  double angle1 = 0, angle2 = 0, length1 = 0, length2 = 0, north = 0, east = 0, elevation = 0;
  int32_t station = -1;
};

struct RawRecord {
  char name[20] = {};
  char code[10] = {};
  int32_t aux1 = 0, aux2 = 0;
  double heightValue = 0, length2 = 0;
  double angle1 = 0, angle2 = 0;  // DDD.MMSS
  double distance = 0, north = 0, east = 0, elevation = 0;
  int32_t station = -1;
};

// A record list: appended at the end; the last appended is the current one.
// std::deque keeps references to records stable while appending.
template <class T>
struct ChainHead {
  std::deque<T> items;
  int current = -1;
  T& Append(const T& r) {
    items.push_back(r);
    current = static_cast<int>(items.size()) - 1;
    return items.back();
  }
  size_t size() const { return items.size(); }
};

struct Lists {
  ChainHead<StationRecord> StationList;
  int32_t StationCount = 0;  // StationList's number: stations appended
  // The station chosen in the stations grid (its position in StationList,
  // which is also the station number of the records observed from it), or
  // -1 before any choice; a project read into fresh lists has none.
  int32_t SelectedStation = -1;
  ChainHead<PointRecord> KnownPointList;
  ChainHead<PointRecord> StakeoutPointList;
  ChainHead<PointRecord> StakeoutAngleList;
  ChainHead<ResectionRecord> ResectionList;
  ChainHead<RawRecord> RawRecordList;
};

}  // namespace qv
