#include "core/road.h"

#include <cstring>

namespace qv {

void TROAD::Clear() {
  hCount = vCount = 0;
  hStart = vStart = 0;
  for (double* a : {ipN, ipE, ipCol3, ipCol4, ipCol5, vCol1, vCol2, vCol3})
    std::memset(a, 0, sizeof(double) * 256);
}

TDMCLASS::TDMCLASS() {
  std::memset(name, 0, sizeof name);
  for (int i = 0; i < kCrossSectionPoints; ++i) offset[i] = elevation[i] = 999999.9;
  std::memset(notes, 0, sizeof notes);
}

}  // namespace qv
