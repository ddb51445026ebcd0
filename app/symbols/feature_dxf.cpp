#include "symbols/feature_dxf.h"

#include "symbols/line_feature.h"

namespace qv {

// The symbols are not written yet: every feature writes nothing.
bool WriteMapPointDxf(DxfWriter&, const SymbolDxfOptions&, const TPOINT&) { return false; }
bool WriteMapLineDxf(DxfWriter& w, const SymbolDxfOptions& options, const TLINE& line) {
  return WriteLineFeatureDxf(w, options, line);
}
bool WriteMapPolygonDxf(DxfWriter&, const SymbolDxfOptions&, const TPOLYGON&) { return false; }

}  // namespace qv
