// The DXF entity writers that the point, line and area symbols share.  Each
// writes one entity through a DxfWriter (every line with its leading
// "\r\n"), takes the next handle from the context's counter and returns as
// its caller expects; a failed write is remembered by the writer's sink and
// reported by the exporting command.
//
// Writers are plain functions, one block each, in the order the entities
// are listed in this header.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/bspline.h"

namespace qv {

class DxfWriter;
struct SymbolTables;

// A point of a DXF polyline, in drawing units.
struct DxfPoint {
  double east = 0.0, north = 0.0;
};

// One LWPOLYLINE through the points in array order, on the layer with the
// colour, carrying the context's DxfLinetypeName and DxfPolylineWidth (group
// 43: "%f" above 0.0001, else " 0.0").  Fewer than two points write nothing:
// a polyline without a segment is refused by DXF readers.  Returns 0.
int32_t WriteDxfLwPolyline(DxfWriter& w, int32_t layer, int32_t colour, const DxfPoint* points,
                           int count);

// The point symbol of a point-symbol row at (east, north): with
// s = DxfOutputScale x 0.001 (one map millimetre in drawing units), a row
// above 0 is an INSERT of the block named by the row's code number, scaled
// by s, at z = the elevation (0 when the elevation is below -9999); row 0 is
// a CIRCLE of radius 0.1 s at the elevation as given, after DxfLinetypeName
// is set to "BYLAYER".  A negative row, or one past the code table, writes
// nothing.  Returns true.
bool WriteDxfPointSymbol(DxfWriter& w, const SymbolTables& tables, int32_t layer, int32_t colour,
                         double north, double east, double elevation, int32_t index);

// The layer argument that puts a whole-outline entity (WriteDxfLinePolyline,
// WriteDxfSpline) on layer "0" without a colour group, as the areas write
// their outline.
constexpr int32_t kDxfOutlineLayer = INT32_MIN;

// A whole line as one LWPOLYLINE with its linetype and linetype scale
// (group 48) and the context's DxfPolylineWidth, through the points in array
// order.  Fewer than two points write nothing.
void WriteDxfLinePolyline(DxfWriter& w, int32_t layer, int32_t colour, std::string_view linetype,
                          double scale, std::span<const DxfPoint> points);

// Scratch of the SPLINE writer (capacity only).
struct DxfSplineScratch {
  std::vector<double> x, y;
  CubicSpline fit;
};

// A whole line as one planar cubic SPLINE through the fit points, with its
// linetype and linetype scale: n fit points, the clamped spline through them
// (n + 6 knots, n + 2 control points), the normal (0, 0, 1).  Consecutive fit
// points that coincide are separated by moving the later one 0.000001 east
// and north, so every knot span has a length.  Fewer than two points write
// nothing.
void WriteDxfSpline(DxfWriter& w, int32_t layer, int32_t colour, std::string_view linetype,
                    double scale, std::span<const DxfPoint> fit, DxfSplineScratch& scratch);

// One ARC of radius r about (cx, cy) at elevation 0, counterclockwise from
// startDegrees to endDegrees, with the linetype (the context's
// DxfLinetypeName when empty) and, when scale is given, the linetype scale
// (group 48).
void WriteDxfArc(DxfWriter& w, int32_t layer, int32_t colour, double cx, double cy, double r,
                 double startDegrees, double endDegrees, const double* scale,
                 std::string_view linetype = {});

// One TEXT on the named layer ("0" when empty) at (x, y, z) with the height:
// no owner, rotation or alignment (the insertion point is the left end of
// the base line); with a colour value, group 62 holds it as given.
void WriteDxfText(DxfWriter& w, std::string_view layer, const char* colour, double x, double y,
                  double z, double height, std::string_view text);

// One POINT on the named layer at (x, y, z): no owner and no colour.
void WriteDxfPoint(DxfWriter& w, std::string_view layer, double x, double y, double z);

}  // namespace qv
