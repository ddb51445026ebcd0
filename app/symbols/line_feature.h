// The line features of the map: the frame that draws one line on the map
// image and the frame that writes it into the drawing's DXF file.
//
// Both frames skip a deleted line (flag exactly 1), a line of fewer than two
// vertices and a line whose vertex list cannot be read (a count beyond the
// list, an index outside the point array).  They never change the record:
// what a symbol body adjusts (shape, count, width) is a local value of the
// call.
//
// Screen: the vertices are projected to whole pixels (what leaves the pixel
// limit cut to it, symbols/pixel_cut.h), w is the width in pixels, u is 5
// pixels; rows 0..277 run their body
// (DrawLineRow), any other row, and a row without a body, draws the plain
// base line by shape.
//
// DXF: s = 0.001 x DxfOutputScale drawing units per map millimetre; the
// context's DxfPolylineWidth becomes the line's width and DxfLinetypeName
// the decimal code of the row ("BYLAYER" for code 0 or a row outside the
// table); rows 0..277 run their body (WriteLineRowDxf), any other row, and
// a row without a body, writes the whole line as one entity (SPLINE, ARC or
// LWPOLYLINE) with that linetype and the linetype scale s.  A line whose
// ticks or hatches would make more than kMaxLineDxfEntities entities (only
// a vertex far from the survey, or a tiny output scale, makes so many) is
// not written: CheckLineFeatureDxf names it for the export's message.
#pragma once

#include <span>
#include <string>

#include "symbols/line_primitives.h"

namespace qv {

class DeviceContext;
class DxfWriter;
struct SymbolDxfOptions;
struct TLINE;
struct TPOINT;
struct ViewState;

constexpr int kLineRowCount = 278;  // rows 0 .. 277 have bodies

// Draws one line; false when it is skipped (nothing drawn).  viewHeight
// flips y (the height taken with the view); the drawing work is bounded by
// the device context's size (or viewWidth x viewHeight when it has none).
bool DrawLineFeature(DeviceContext& dc, const ViewState& view, int viewHeight, int viewWidth,
                     std::span<const TPOINT> points, const TLINE& line);

// Writes one line; false when it is skipped or refused (nothing written).
// The vertex points and the layer names come from the writer's map (none:
// skipped).
bool WriteLineFeatureDxf(DxfWriter& w, const SymbolDxfOptions& options, const TLINE& line);

// The most entities one line may write by its ticks and hatches.
constexpr double kMaxLineDxfEntities = 4e6;
// Empty when the line can be written at the output scale; otherwise the
// message saying why not, naming the line by its number (index + 1).
std::string CheckLineFeatureDxf(std::span<const TPOINT> points, double outputScale,
                                const TLINE& line, int index);

// The row bodies of the line-symbol table, called for rows 0 .. 277 with the
// line ready (vertices, w, u; s, wm and the DXF context set).  Each returns
// false when the row has no body of its own, and the frame then draws the
// plain base line, or writes the one entity.
bool DrawLineRow(ScreenLine& line);
bool WriteLineRowDxf(DxfLine& line);

}  // namespace qv
