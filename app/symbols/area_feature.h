// The area features of the map: the frame that draws one area on the map
// image and the frame that writes it into the drawing's DXF file, each
// running the area's boundary row (area_rows.h) and ending with the area's
// fill of point symbols (fill.h).
//
// Both frames skip a deleted area (flag exactly 1), an area of fewer than
// two vertices and an area whose vertex list cannot be read (a count beyond
// the list, an index outside the point array).  They never change the
// record: what a row adjusts (the vertex count, the width, the shape of a
// curve of fewer than three vertices) is a local value of the call, and the
// fill that follows uses the same values.
//
// The outline an area's decorations and fill follow is its own, computed in
// the call: a smooth curve of more than three vertices is the spline through
// them ((count - 1) x 11 + 1 points), a circle the circle through the first
// three vertices (37 points on the screen, in the turning sense of the three
// vertices; 361 in DXF, the entity counterclockwise and the walk in the
// turning sense, so decorations lie on the same side as on the screen);
// any other area, and a circle whose first three vertices are collinear or
// coincident, is its vertex polyline.
//
// Screen: vertices are projected without rounding and truncated when drawn,
// cut to the pixel box first (symbols/pixel_cut.h); w is the width in
// pixels.  Ticks are walked per segment clipped to the view; dashes, hatches
// and the fill are made only near the view (the fill's lattice anchored at
// the outline's box as ever, its outline cut to the pixel box where it
// leaves it), so a deep zoom costs what the view shows.
//
// DXF: u = DxfOutputScale x 0.001; the context's DxfPolylineWidth becomes
// the area's width and DxfLinetypeName the row's code ("BYLAYER" for code 0
// or a row outside the code table).  The whole-outline entity goes on layer
// "0" without a colour, every other entity on the area's layer with its
// colour.  An area whose fill, hatching or ticks would make more entities
// than kMaxAreaDxfEntities (only a vertex far from the survey, or a tiny
// output scale, makes so many) is not written: CheckAreaFeatureDxf names it
// for the export's message.
#pragma once

#include <span>
#include <string>

namespace qv {

class DeviceContext;
class DxfWriter;
struct SymbolDxfOptions;
struct TPOLYGON;
struct TPOINT;
struct ViewState;

// Draws one area; false when it is skipped (nothing drawn).  viewHeight
// flips y; viewWidth x viewHeight is the view the work is bounded by.
bool DrawAreaFeature(DeviceContext& dc, const ViewState& view, int viewHeight, int viewWidth,
                     std::span<const TPOINT> points, const TPOLYGON& area);

// Writes one area; false when it is skipped or refused (nothing written).
// The vertex points and the layer names come from the writer's map (none:
// skipped).
bool WriteAreaFeatureDxf(DxfWriter& w, const SymbolDxfOptions& options, const TPOLYGON& area);

// The most entities one area may write: its fill symbols (counted over the
// lattice of its box), hatch lines and tick strokes.
constexpr double kMaxAreaDxfEntities = 4e6;

// Empty when the area can be written at the output scale; otherwise the
// message saying why not, naming the area by its number (index + 1).
std::string CheckAreaFeatureDxf(std::span<const TPOINT> points, double outputScale,
                                const TPOLYGON& area, int index);

}  // namespace qv
