// A map at full line capacity: 20000 vertex points (not drawn as map
// points) and 10000 lines of 2 to 9
// vertices along short random walks (polylines, smooth curves and arcs
// through three points, every row of the line-symbol table and some past
// it), the view fitted to them.
#pragma once

#include <cstdint>

#include "core/form1.h"
#include "core/map_model.h"

namespace qv {

struct LineMap {
  ScriptedHost host;
  TForm1 form{host};
  explicit LineMap(bool allRows = false) {
    uint32_t seed = 4711;
    auto rnd = [&] {
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 8) / double(1 << 24);
    };
    MapModel& m = form.st().map;
    double n = 3500000, e = 500000;
    for (int i = 0; i < kMaxPoints; ++i) {
      if (i % 10 == 0) {
        n = 3500000 + rnd() * 2000;
        e = 500000 + rnd() * 3000;
      }
      n += rnd() * 30 - 15;
      e += rnd() * 30 - 15;
      m.PointArray[i].north = n;
      m.PointArray[i].east = e;
      m.Extents.Widen(n, e);
    }
    // The points carry the vertices only: the redraw measures the lines.
    m.PointLast = -1;
    for (int i = 0; i < kMaxLines; ++i) {
      TLINE& l = m.LineArray[i];
      l.count = 2 + i % 8;
      const int first = (i * 2) % (kMaxPoints - 10);
      l.vertices.resize(l.count);
      for (int k = 0; k < l.count; ++k) l.vertices[k] = first + k;
      l.shape = i % 3;
      l.symbol = allRows ? i % 300 : 278 + i % 22;
      l.width = 0.5;
      l.layer = i % 5;
      l.colour = i % 7;
    }
    m.LineLast = kMaxLines - 1;
    form.CheckBox3->SetChecked(false);
    form.CheckBox9->SetChecked(false);
    form.FitViewToExtents();
  }
};

}  // namespace qv
