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

}  // namespace qv
