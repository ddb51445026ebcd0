#include "symbols/feature_draw.h"

#include "core/form1.h"
#include "symbols/line_feature.h"
#include "symbols/text_feature.h"

namespace qv {

// The symbols are not drawn yet: every feature draws nothing.
bool DrawMapPoint(const TForm1&, DeviceContext&, const TPOINT&) { return false; }
bool DrawMapLine(const TForm1& form, DeviceContext& dc, const TLINE& line) {
  const AppState& st = form.st();
  return DrawLineFeature(dc, st.view, st.ViewHeight, st.ViewWidth, st.map.PointArray, line);
}
bool DrawMapPolygon(const TForm1&, DeviceContext&, const TPOLYGON&) { return false; }
bool DrawMapText(const TForm1& form, DeviceContext& dc, const TTEXT& text) {
  return DrawTextFeature(dc, form.st().view, form.st().ViewHeight, text);
}

}  // namespace qv
