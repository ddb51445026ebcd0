#include "symbols/feature_dxf.h"

namespace qv {

// The symbols are not written yet: every feature writes nothing.
bool WriteMapPointDxf(DxfWriter&, const SymbolDxfOptions&, const TPOINT&) { return false; }
bool WriteMapLineDxf(DxfWriter&, const SymbolDxfOptions&, const TLINE&) { return false; }
bool WriteMapPolygonDxf(DxfWriter&, const SymbolDxfOptions&, const TPOLYGON&) { return false; }

}  // namespace qv
