/*
 * Routes each kind of map feature to its own drawer. The routine reads the view, the view height
 * and, for lines and areas, the view width and the point array from the form's state.
 */
#include "symbols/feature_draw.h"

#include "core/form1.h"
#include "symbols/area_feature.h"
#include "symbols/line_feature.h"
#include "symbols/point_feature.h"
#include "symbols/text_feature.h"

namespace qv {

// Each kind of feature delegates to its own symbol files; those not drawn
// yet draw nothing.
bool DrawMapPoint(const TForm1& form, DeviceContext& dc, const TPOINT& point) {
  // Points and texts take no view width and no point array.
  return DrawPoint(dc, form.st().view, form.st().ViewHeight, form.st().map, point);
}
bool DrawMapLine(const TForm1& form, DeviceContext& dc, const TLINE& line) {
  const AppState& st = form.st();
  return DrawLineFeature(dc, st.view, st.ViewHeight, st.ViewWidth, st.map.PointArray, line);
}
bool DrawMapPolygon(const TForm1& form, DeviceContext& dc, const TPOLYGON& polygon) {
  const AppState& st = form.st();
  return DrawAreaFeature(dc, st.view, st.ViewHeight, st.ViewWidth, st.map.PointArray, polygon);
}
bool DrawMapText(const TForm1& form, DeviceContext& dc, const TTEXT& text) {
  return DrawTextFeature(dc, form.st().view, form.st().ViewHeight, text);
}

}  // namespace qv
