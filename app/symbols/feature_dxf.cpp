#include "symbols/feature_dxf.h"

#include "symbols/area_feature.h"
#include "symbols/line_feature.h"
#include "symbols/point_feature.h"

namespace qv {

// Each kind of feature delegates to its own symbol files; those not written
// yet write nothing.
bool WriteMapPointDxf(DxfWriter& w, const SymbolDxfOptions& options, const TPOINT& point) {
  return WritePointDxf(w, options, point);
}
bool WriteMapLineDxf(DxfWriter& w, const SymbolDxfOptions& options, const TLINE& line) {
  return WriteLineFeatureDxf(w, options, line);
}
bool WriteMapPolygonDxf(DxfWriter& w, const SymbolDxfOptions& options, const TPOLYGON& polygon) {
  return WriteAreaFeatureDxf(w, options, polygon);
}

}  // namespace qv
