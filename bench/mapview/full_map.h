// A map at the sizes the map view is measured with.
#pragma once

#include <cstdint>
#include <string>

#include "core/form1.h"
#include "platform/text.h"

namespace qv {

// 1000 known and 1000 stake-out points in the grids, 20000 map points, a
// road of 255 intersection points, the view fitted to them all.
struct FullMap {
  ScriptedHost host;
  TForm1 form{host};
  FullMap() {
    uint32_t seed = 12345;
    auto rnd = [&] {
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 8) / double(1 << 24);
    };
    for (TStringGrid* g : {form.StringGrid1, form.StringGrid2})
      for (int r = 1; r <= 1000; ++r) {
        g->SetCell(0, r, IntToStr(r));
        std::string name = IntToStr(r);
        name.insert(0, 1, 'P');
        g->SetCell(1, r, name);
        g->SetCell(2, r, FormatFixed(3500000 + rnd() * 2000, 3));
        g->SetCell(3, r, FormatFixed(500000 + rnd() * 3000, 3));
        g->SetCell(4, r, FormatFixed(100 + rnd() * 50, 3));
      }
    MapModel& m = form.st().map;
    for (int i = 0; i < kMaxPoints; ++i) {
      m.PointArray[i].north = 3500000 + rnd() * 2000;
      m.PointArray[i].east = 500000 + rnd() * 3000;
      m.Extents.Widen(m.PointArray[i].north, m.PointArray[i].east);
    }
    m.PointLast = kMaxPoints - 1;
    form.CheckBox11->SetChecked(true);
    for (int r = 1; r <= 255; ++r) {
      form.StringGrid5->SetCell(1, r, FormatFixed(3500000 + r * 7.5, 3));
      form.StringGrid5->SetCell(2, r, FormatFixed(500000 + r * 11.25, 3));
    }
    form.FitViewToExtents();
  }
};

}  // namespace qv
