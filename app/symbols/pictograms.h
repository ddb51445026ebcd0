// The 187 point-symbol pictograms: a table in their own notation and the one
// interpreter that draws a row on a device context.
//
// Every pictogram has a fixed size in pixels around the projected point
// (px, py), the unrounded screen position.  With X = trunc(px) and
// Y = trunc(py), an offset written as a whole number ("-4") is added after
// truncation (X - 4), one written with a decimal point ("-4.0") before it
// (trunc(px - 4.0)).  Primitives, in drawing order, separated by ";":
//   line (x,y) (x,y) ...        one Polyline through the points
//   poly (x,y) ...              one Polygon, filled with the selected brush
//   ellipse [l,t,r,b]           one Ellipse in the box, filled likewise
//   rect [l,t,r,b]              one Rectangle, filled likewise
//   arc centre (cx,cy) radius r k=a..b [then (x,y)]
//                               one Polyline through the points
//                               (trunc(px + cx + r cos t), trunc(py + cy - r sin t)),
//                               t = k x 3.14 / 180 for every whole k from a to b,
//                               and the "then" point last
//   fan (x,y) centre (cx,cy) radius r k=a..b
//                               for each k a two-point Polyline from (x,y) to
//                               the arc point of k: a filled sector
//   ray centre (cx,cy) radius r1..r2 k=a
//                               a two-point Polyline from the arc point of k at
//                               radius r1 to the one at radius r2
//   black, white                a new solid brush of that colour selected
//   glyph                       the school's character "文" in its small font
// Nothing else of the device context is changed: outlines take the current
// pen, and a row that fills black ends with a white brush selected.
//
// Pixel coordinates saturate before they are truncated, so a point far
// outside the view stays outside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class DeviceContext;
struct ViewState;

constexpr int kPictogramCount = 187;

// Draws the pictogram of point-symbol index at the unrounded screen position
// (px, py).  True for an index in 0..186, whether or not it draws anything
// (12, 46, 110, 115 and 156 draw nothing); false, with nothing drawn, for
// any other index.  A pictogram wholly outside the device context's surface
// is not drawn, but the brush and font it leaves selected are the same.
bool DrawPointSymbol(DeviceContext& dc, double px, double py, int32_t index);
// The same at a ground position in the view (ViewHeight: the image height
// taken at start-up).
bool DrawPointSymbol(DeviceContext& dc, const ViewState& view, int viewHeight, double north,
                     double east, int32_t index);

// The row text of an index, as the table holds it ("" for a row that draws
// nothing, or an index outside the table).
const char* PictogramSteps(int32_t index);

// The figures of a pictogram for a drawing program: the same primitives in
// pixel offsets from the point (x to the right, y downwards), every offset
// taken as written and every arc through its exact samples.
struct PictogramFigure {
  enum Kind {
    kPath,        // open polyline through xy
    kClosedPath,  // closed polyline through xy
    kFill,        // a filled polygon through xy (black brush, or a fan's sector)
    kEllipse,     // outline of the ellipse with centre (xy[0], xy[1]) and radii (xy[2], xy[3])
    kFillEllipse, // the same ellipse filled
    kText,        // text with its top-left corner at (xy[0], xy[1]) and height xy[2]
  } kind;
  std::vector<double> xy;
  std::string text;  // kText: GBK bytes
};
std::vector<PictogramFigure> PictogramFigures(int32_t index);

// The point-symbol blocks of the DXF template pieces draw these figures at
// this many block units per screen pixel, y turned upwards.  The INSERT of
// a point scales its block by one map millimetre (DxfOutputScale x 0.001),
// so a pixel of a pictogram is 0.3 mm on the map (about a pixel of a
// 96-dpi screen at 1:1): the 8-pixel triangle of a triangulation point is
// 2.4 mm wide beside the 2.5 mm labels, as on the screen.
constexpr double kBlockUnitsPerPixel = 0.3;

}  // namespace qv
