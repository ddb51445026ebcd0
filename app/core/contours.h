// Contour lines traced over the triangulated network: every level that is a
// multiple of the interval, each contour written as a DXF SPLINE on layer
// "等高线" and drawn on the map image.
//
// A vertex exactly on a level counts as above it, so every crossed triangle
// has exactly two crossed edges; the crossing on an edge is computed from its
// lower-numbered end, so the two triangles that share the edge give the same
// point and a closed contour closes exactly.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/bspline.h"
#include "core/dxf_context.h"
#include "core/tin.h"
#include "core/units.h"
#include "platform/device_context.h"

namespace qv {

class TStringGrid;

// Where the traced contours go; each target may be left out.
struct ContourOutput {
  DxfWriter* dxf = nullptr;          // the SPLINE entities
  DeviceContext* canvas = nullptr;   // the map image
  int width = 0, height = 0;         // the map image's size in pixels
  bool bezier = true;                // Bézier curves, else polylines
  // Told each level in order, before its contours are drawn, and
  // std::nullopt after the last.
  std::function<void(std::optional<double> level)> onLevel;
};

// The levels of a network: (first + i) x interval for i = 0 .. count - 1,
// from the first multiple of the interval at or above the lowest elevation
// to the last at or below the highest.  Counted in floating point, so any
// elevations give a count (possibly huge, infinite or NaN); 0 without
// triangles or with an interval that is not positive.
struct ContourLevels {
  double first = 0.0, count = 0.0;
};
ContourLevels CountContourLevels(const Tin& tin, int32_t interval);

// More levels than a survey ever needs: such a tracing is refused.
constexpr double kMaxContourLevels = 10000;
// False for a count that is not finite or above kMaxContourLevels.
bool ContourLevelsTraceable(const ContourLevels& levels);

// Traces every level that CountContourLevels gives, when they are
// traceable (else none).  Each level visits only the triangles whose
// elevations span it.  Runs of levels are traced and formatted on worker
// threads (see WriteDxfPieces), each with its own workspace, the network
// only read; the file, the drawing and onLevel get them in level order on
// the calling thread, the same as when every level is traced there.
void TraceContours(const Tin& tin, ContourOutput& out, int32_t interval);

// Moves a walk from triangle t across its edge k into the triangle there and
// sets k to the other edge by which the level leaves it.  False, with t and
// k unchanged, when no triangle lies across or the level has no exit there.
bool ContourStep(const Tin& tin, double level, int32_t& t, int32_t& k);

// The point where the level crosses edge k of triangle t, relative to the
// network's origin.
void ContourCrossing(const Tin& tin, double level, int32_t t, int32_t k, double& north,
                     double& east);

// Writes the contour through the points (north[i], east[i]), i = 0 ..
// count - 1 (relative to the network's origin), as one SPLINE: fit points,
// and the clamped cubic B-spline through them as knots and control points.
// A marked level (every fifth interval) gets colour 1.
void WriteContourSpline(DxfWriter& dxf, const Tin& tin, double level, const double* north,
                        const double* east, int32_t count, bool marked, CubicSpline& work);

// A known point the network takes, in metres.
struct TinGridPoint {
  double north, east, elevation;
};

// The known points of a point list grid (StringGrid1) for the network: one
// per filled row up to the list's last filled row, its north, east and
// elevation by the coordinate order, converted from the display length unit
// to metres.  A filled row with one of these three cells empty is left out,
// with a note naming its row and cells in leftOut; a cell that is not a
// number raises EConvertError naming it.  pump runs before each point is
// taken.
void ReadTinGridPoints(const TStringGrid& g, const Units& units, std::vector<TinGridPoint>& points,
                       std::vector<std::string>& leftOut, const std::function<void()>& pump);
// The warning about the known points left out of the network.
std::string TinLeftOutMessage(const std::vector<std::string>& leftOut);

// Fits the network's extents into an image of the given height: sets
// TinViewScale (pixels per metre) and the view centre.
void FitTinView(Tin& tin, int imageHeight);

}  // namespace qv
