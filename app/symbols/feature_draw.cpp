#include "symbols/feature_draw.h"

namespace qv {

// The symbols are not drawn yet: every feature draws nothing.
bool DrawMapPoint(const TForm1&, DeviceContext&, const TPOINT&) { return false; }
bool DrawMapLine(const TForm1&, DeviceContext&, const TLINE&) { return false; }
bool DrawMapPolygon(const TForm1&, DeviceContext&, const TPOLYGON&) { return false; }
bool DrawMapText(const TForm1&, DeviceContext&, const TTEXT&) { return false; }

}  // namespace qv
