// The road alignment and the cross sections.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "core/units.h"

namespace qv {

class BinaryWriter;
class ProjectReader;
class TStringGrid;
struct MapExtents;

constexpr int kMaxRoadElements = 255;  // elements 1 .. 255; entry 0 is not used
constexpr size_t kRoadBlockSize = 16408;

// The road alignment: horizontal elements (intersection points) and vertical
// elements, numbered from 1; entry 0 is not used.  The values are the
// numbers of the road grids, in the display units of the moment they were
// read.
struct TROAD {
  TROAD() { Clear(); }
  void Clear();

  // The road block of the project file: every entry of every array, 0 and
  // those above the counts included.  Load checks both counts (0 .. 255);
  // false, with the fault in `in`, for a short or damaged block.
  void Save(BinaryWriter& out) const;
  bool Load(ProjectReader& in);
  // Widens the extents with the intersection points 1 .. hCount, converted
  // to metres by metresPerUnit (the values are in the display length unit).
  void WidenExtents(MapExtents& ext, double metresPerUnit) const;

  int32_t hCount = 0;
  double hStart = 0;
  double ipN[256], ipE[256], ipCol3[256], ipCol4[256], ipCol5[256];
  int32_t vCount = 0;
  double vStart = 0;
  double vCol1[256], vCol2[256], vCol3[256];
};

// Shows the road in StringGrid5 (horizontal) and StringGrid6 (vertical): the
// data rows are emptied, then row i holds element i, numbers in the general
// format, plan coordinates in the coordinate order.
void FillRoadGrids(TStringGrid& g5, TStringGrid& g6, const TROAD& road, const Units& u);
// A road grid's name in messages: "平曲线要素" (StringGrid5) or, for the
// vertical elements, "竖曲线要素" (StringGrid6).
inline const char* RoadGridName(bool vertical) { return vertical ? "竖曲线要素" : "平曲线要素"; }

// The fault of a road grid (StringGrid5, or StringGrid6 when vertical) with
// more filled rows than the road holds: "<name>超过 255 行"; empty when the
// grid fits.
std::string RoadRowsFault(const TStringGrid& g, bool vertical);
// The road as the two grids hold it, starting from `road` (entries above
// the new counts keep their values), by the refill rule of the road grids;
// a cell that is not a number raises EConvertError, and a blank row between
// elements, which would renumber the ones after it, or a grid with more rows
// than the road holds raises Exception rather than losing them.
TROAD ReadRoadGrids(const TStringGrid& g5, const TStringGrid& g6, const TROAD& road, const Units& u);

constexpr int kCrossSectionPoints = 200;
constexpr size_t kCrossSectionSize = 13264;

// One road cross section.
struct TDMCLASS {
  TDMCLASS();
  char name[52];
  int32_t last = -1;  // index of the last point, -1 when empty
  double offset[kCrossSectionPoints];
  double elevation[kCrossSectionPoints];
  char notes[kCrossSectionPoints][50];

  // The 13264-byte image in the project file: two list links (meaningless,
  // written as 0), the name, `last`, 200 offset and elevation pairs and 200
  // notes.  Load checks `last` (-1 .. 199) and terminates the name and the
  // notes within their fields.
  void Save(BinaryWriter& out) const;
  bool Load(ProjectReader& in, int index);
};

struct CrossSections {
  std::deque<TDMCLASS> CrossSectionList;
  int current = -1;
};

}  // namespace qv
