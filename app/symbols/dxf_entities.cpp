#include "symbols/dxf_entities.h"

#include <string>

#include "core/dxf_context.h"
#include "core/symbol_tables.h"

namespace qv {

// LWPOLYLINE ------------------------------------------------------------

int32_t WriteDxfLwPolyline(DxfWriter& w, int32_t layer, int32_t colour, const DxfPoint* points,
                           int count) {
  if (!points || count < 2) return 0;
  w.BeginEntity("LWPOLYLINE", true);
  w.Str(100, "AcDbEntity");
  w.Layer(layer);
  w.Int(62, colour);
  w.Linetype();
  w.Str(100, "AcDbPolyline");
  w.Int(90, count);
  w.Str(70, " 0");
  w.PolylineWidth();
  for (int i = 0; i < count; ++i) {
    w.Real(10, points[i].east);
    w.Real(20, points[i].north);
  }
  return 0;
}

// Point symbol (INSERT or CIRCLE) -----------------------------------------

bool WriteDxfPointSymbol(DxfWriter& w, const SymbolTables& tables, int32_t layer, int32_t colour,
                         double north, double east, double elevation, int32_t index) {
  if (index < 0 || index >= SymbolTables::kRows) return true;
  const double s = w.ctx().DxfOutputScale * 0.001;
  if (index == 0) {
    w.ctx().DxfLinetypeName = "BYLAYER";
    WriteDxfCircle(w, layer, colour, east - 0.1 * s, north - 0.1 * s, east + 0.1 * s,
                   north + 0.1 * s, elevation);
    return true;
  }
  char name[16];
  const auto r = std::to_chars(name, name + sizeof name, tables.PointSymbolCodes[index]);
  const double z = elevation < -9999.0 ? 0.0 : elevation;
  WriteDxfInsert(w, layer, colour, std::string_view(name, r.ptr - name), east, north, z, s, 0.0);
  return true;
}

}  // namespace qv
