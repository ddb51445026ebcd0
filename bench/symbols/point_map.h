// A full point array for the symbol benchmarks: 20000 points spread over
// 3000 x 2000 m, their rows taken in turn from a list.
#pragma once

#include <cstdint>
#include <vector>

#include "core/map_model.h"

namespace qv {

inline void FillPoints(MapModel& m, const std::vector<int>& rows, int showElevation) {
  uint32_t seed = 12345;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / double(1 << 24);
  };
  for (int i = 0; i < kMaxPoints; ++i) {
    TPOINT& p = m.PointArray[i];
    p = TPOINT();
    p.north = 3500000 + rnd() * 2000;
    p.east = 500000 + rnd() * 3000;
    p.elevation = 100 + rnd() * 50;
    p.number = i + 1;
    p.symbol = rows[i % rows.size()];
    p.showElevation = showElevation;
    p.nameIndex = i % 100;
    m.Extents.Widen(p.north, p.east);
  }
  for (int i = 0; i < kMaxNames; ++i) m.NameList16[i] = "K" + std::to_string(i);
  m.NameListLast = kMaxNames - 1;
  m.PointLast = kMaxPoints - 1;
  m.LayerLast = 0;
  m.LayerNames[0] = "POINTS";
}

// Every row but the control points (which always have labels).
inline std::vector<int> RowsWithoutLabels() {
  std::vector<int> rows = {0};
  for (int r = 12; r < 187; ++r) rows.push_back(r);
  return rows;
}

inline std::vector<int> AllRows() {
  std::vector<int> rows;
  for (int r = 0; r < 187; ++r) rows.push_back(r);
  return rows;
}

}  // namespace qv
