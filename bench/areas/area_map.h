// A map at full area capacity: 2000 areas of 4 to 8 vertices, fields and
// buildings 20 to 60 m across spread over 3 x 2 km (polylines, smooth curves
// and circles, every boundary row and some past it, every fill symbol),
// the view fitted to them.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/form1.h"
#include "core/map_model.h"

namespace qv {

struct AreaMap {
  ScriptedHost host;
  TForm1 form{host};
  AreaMap() {
    uint32_t seed = 2024;
    auto rnd = [&] {
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 8) / double(1 << 24);
    };
    MapModel& m = form.st().map;
    int p = 0;
    for (int i = 0; i < kMaxPolygons; ++i) {
      TPOLYGON& a = m.PolygonArray[i];
      const int n = 4 + i % 5;
      const double cn = 3500000 + rnd() * 2000, ce = 500000 + rnd() * 3000;
      const double r = 10 + rnd() * 20;
      a.vertices.clear();
      for (int k = 0; k < n; ++k) {
        const double t = 2 * 3.14159265358979 * k / n + rnd() * 0.3;
        TPOINT& q = m.PointArray[p];
        q.north = cn + r * std::sin(t) * (0.7 + 0.3 * rnd());
        q.east = ce + r * std::cos(t) * (0.7 + 0.3 * rnd());
        m.Extents.Widen(q.north, q.east);
        a.vertices.push_back(p++);
      }
      a.count = n;
      a.symbol = i % 290;
      a.fillSymbol = i % 187;
      a.shape = i % 3;
      a.width = 0.5;
      a.layer = 0;
      a.colour = i % 256;
    }
    m.PolygonLast = kMaxPolygons - 1;
    // The points carry the vertices only: the redraw measures the areas.
    m.PointLast = -1;
    form.CheckBox3->SetChecked(false);
    form.CheckBox9->SetChecked(false);
    form.CheckBox11->SetChecked(false);
    form.FitViewToExtents();
  }
};

}  // namespace qv
