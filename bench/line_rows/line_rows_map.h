// A full-capacity map of lines in the symbols 0 to 157 (10000 lines of 8
// vertices, every shape), seen in a view of the map image's size.
#pragma once

#include <cmath>
#include <vector>

#include "core/map_model.h"
#include "core/view.h"

namespace qv::bench {

struct LineRowsMap {
  MapModel map;
  ViewState view;
  static constexpr int kW = 746, kH = 445, kVertices = 8;
  LineRowsMap() {
    // The lines lie side by side over an area of about 1 km; the view
    // shows all of it.
    int next = 0;
    for (int i = 0; i < kMaxLines; ++i) {
      TLINE& l = map.LineArray[i];
      l.symbol = i % 158;
      l.shape = i / 158 % 3;
      l.width = 0.2;
      l.vertices.clear();
      const double e0 = (i % 100) * 10.0, n0 = (i / 100) * 10.0;
      for (int k = 0; k < kVertices; ++k) {
        TPOINT& p = map.PointArray[next % kMaxPoints];
        p.east = e0 + k * 1.2;
        p.north = n0 + 2 * std::sin(k * 0.9);
        l.vertices.push_back(next % kMaxPoints);
        ++next;
      }
      l.count = kVertices;
    }
    map.LineLast = kMaxLines - 1;
    view.ViewScale = kW / 1000.0;
  }
};

}  // namespace qv::bench
