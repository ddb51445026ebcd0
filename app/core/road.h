// The road alignment and the cross sections.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace qv {

// The road alignment: horizontal elements (intersection points) and vertical
// elements, numbered from 1; entry 0 is not used.
struct TROAD {
  TROAD() { Clear(); }
  void Clear();

  int32_t hCount = 0;
  double hStart = 0;
  double ipN[256], ipE[256], ipCol3[256], ipCol4[256], ipCol5[256];
  int32_t vCount = 0;
  double vStart = 0;
  double vCol1[256], vCol2[256], vCol3[256];
};

constexpr int kCrossSectionPoints = 200;

// One road cross section.
struct TDMCLASS {
  TDMCLASS();
  char name[52];
  int32_t last = -1;  // index of the last point, -1 when empty
  double offset[kCrossSectionPoints];
  double elevation[kCrossSectionPoints];
  char notes[kCrossSectionPoints][50];
};

struct CrossSections {
  std::deque<TDMCLASS> CrossSectionList;
  int current = -1;
};

}  // namespace qv
