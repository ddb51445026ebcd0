// A map with one point of every point symbol, for the pictures and the DXF
// readers: rows 0 to 186 on a grid of 17 columns, 10 m apart, the first row
// in the north; the control points named, every point with an elevation.
#pragma once

#include <string>

#include "core/map_model.h"
#include "core/view.h"

namespace qv::test {

constexpr int kSymbolColumns = 17;

inline void AddEveryPointSymbol(MapModel& map) {
  for (int i = 0; i < 187; ++i) {
    TPOINT& p = map.PointArray[i];
    p = TPOINT();
    p.symbol = i;
    p.layer = 0;
    p.east = (i % kSymbolColumns) * 10.0;
    p.north = (10 - i / kSymbolColumns) * 10.0;
    p.elevation = 100 + i * 0.25;
    p.number = i + 1;
    p.showElevation = i == 0 ? 1 : 0;
    if (i >= 1 && i <= 11) {
      p.nameIndex = i - 1;
      map.NameList16[i - 1] = "K" + std::to_string(i);
    }
    map.Extents.Widen(p.north, p.east);
  }
  map.NameListLast = 10;
  map.PointLast = 186;
  map.LayerLast = 0;
  map.LayerNames[0] = "POINTS";
}

// The view of a 746 x 445 image that shows the grid: 4 pixels per metre,
// columns from x = 20, rows from y = 25, 40 pixels apart.
inline void ShowEveryPointSymbol(ViewState& v) {
  v.ViewScale = 4;
  v.ViewOriginY = -5;
  v.ViewOriginX = -5;
}

}  // namespace qv::test
