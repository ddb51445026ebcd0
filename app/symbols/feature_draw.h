// The screen drawing of the map's features by their symbols, called by the
// map redraw for every feature in index order.  Each draws one record on the
// map image through dc with the view of the form's state and returns
// whether it drew anything; a deleted record draws nothing.  Drawing never
// changes the record.
#pragma once

namespace qv {

class DeviceContext;
class TForm1;
struct TPOINT;
struct TLINE;
struct TPOLYGON;
struct TTEXT;

bool DrawMapPoint(const TForm1& form, DeviceContext& dc, const TPOINT& point);
bool DrawMapLine(const TForm1& form, DeviceContext& dc, const TLINE& line);
bool DrawMapPolygon(const TForm1& form, DeviceContext& dc, const TPOLYGON& polygon);
bool DrawMapText(const TForm1& form, DeviceContext& dc, const TTEXT& text);

}  // namespace qv
