#include "core/dxf_context.h"

#include <cmath>

#include "core/map_model.h"

namespace qv {

void DxfWriter::Layer(int32_t layer) {
  if (map_)
    Str(8, map_->DxfLayerName(layer));
  else
    Str(8, "0");
}

int32_t WriteDxfCircle(DxfWriter& w, int32_t layer, int32_t colour, double x1, double y1,
                       double x2, double y2, double z) {
  w.BeginEntity("CIRCLE", true);
  w.Str(100, "AcDbEntity");
  w.Layer(layer);
  w.Int(62, colour);
  w.Linetype();
  w.Str(100, "AcDbCircle");
  w.Real(10, (x1 + x2) * 0.5);
  w.Real(20, (y1 + y2) * 0.5);
  w.Real(30, z);
  w.Real(40, std::fabs(x2 - x1) * 0.5);
  return 0;
}

int32_t WriteDxfInsert(DxfWriter& w, int32_t layer, int32_t colour, std::string_view block,
                       double x, double y, double z, double scale, double rotation) {
  w.BeginEntity("INSERT", false);
  w.Str(100, "AcDbEntity");
  w.Layer(layer);
  w.Int(62, colour);
  w.Str(100, "AcDbBlockReference");
  w.Str(2, block);
  w.Real(10, x);
  w.Real(20, y);
  w.Real(30, z);
  w.Real(41, scale);
  w.Real(42, scale);
  w.Real(43, scale);
  w.Real(50, rotation);
  return 0;
}

}  // namespace qv
