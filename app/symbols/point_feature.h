// A map point on the screen and in DXF: its pictogram, the labels of a
// control point (point-symbol rows 1 to 11: name, elevation and the line
// between them) or its elevation label, and in DXF the point number and
// elevation entities on the layers "序号" and "高程标注".  Neither changes
// the record.
#pragma once

namespace qv {

class DeviceContext;
class DxfWriter;
struct MapModel;
struct SymbolDxfOptions;
struct TPOINT;
struct ViewState;

// Draws the point through dc with the view (viewHeight: the image height
// taken at start-up): the pictogram, then for a control point its name at
// (px + 8, py - 14), " %.2f" of the elevation at (px + 5, py) and a 42-pixel
// line from (px + 8, py); otherwise, when showElevation is exactly 1,
// " %.1f" at (px, py - 10).  The labels take the device context's current
// font, text colour and pen, with the background mode set to TRANSPARENT,
// which stays.  A name index outside the point-name table gives no name.
// A label wholly outside the surface is not drawn.  False for a deleted
// point (nothing drawn), else true.
bool DrawPoint(DeviceContext& dc, const ViewState& view, int viewHeight, const MapModel& map,
               const TPOINT& point);

// Writes the point's entities: its point symbol (a row 0 without the
// elevation flag is none, a row above 1000 is row 1), the labels of a
// control point or its elevation label (also for every point with an
// elevation above -9999 when "转出所有高程" is set), a POINT and the number
// TEXT on "序号" and, for an elevation above -9999.8, a POINT and the
// elevation TEXT on "高程标注".  Sets DxfPolylineWidth to 0.  False for a
// deleted point (nothing written), else true.
bool WritePointDxf(DxfWriter& w, const SymbolDxfOptions& options, const TPOINT& point);

}  // namespace qv
