// The decoration primitives of the line symbols, on the screen and in DXF.
//
// Two layers:
//  1. Back ends (free functions) that lay a walk (walker.h) onto a device
//     context or into a DXF file: polylines of walk points, dash patterns,
//     tick series, offset lines.  They know no symbol and no feature; the
//     area symbols use them with their own walks, layer and colour.
//  2. ScreenLine and DxfLine: one line feature being drawn or written, made
//     by the line frames (line_feature.h) for one call and handed to the
//     line-symbol rows.  They hold the line's vertices, its local shape, the
//     working values (w and u on the screen, s and wm in DXF) and its walk
//     state (the curve points it computed), so a line never walks another
//     line's points.  Their methods are the line's primitives:
//       screen: DrawDashes, DrawTicks, DrawParallel, DrawSmoothCurve,
//               DrawArc3P, DrawBaseLine, CurvePointsOnly;
//       DXF:    WriteDxfTicks, WriteDxfParallel, WriteDxfSmoothCurve,
//               WriteDxfArc3P, WriteDxfEntity, WriteDxfBaseLine,
//               CurvePointsOnly (there is no DXF dash primitive: dashed
//               rows write one entity with a linetype).
//
// Walk points: the decorations follow the line's geometry by its shape:
// shape 1 with more than three vertices the smooth curve ((n - 1) x 11 + 1
// points), shape 2 the arc through the first three vertices (37 points on
// the screen, 361 in DXF, always from the first vertex towards the third),
// otherwise the vertices.  The curve is computed when first needed (by the
// base line, by "curve points only", or by the first decoration), so a row
// need not compute it first.  An arc whose first three vertices are
// collinear or coincident, or a shape-2 line of two vertices, is the straight
// polyline through its vertices, on the screen and in DXF alike.
//
// Sizes: screen primitives take pixels; DXF primitives take drawing units
// (multiples of s).  Angles of tick series are degrees turning clockwise as
// seen from the direction of travel (90 = right-hand side), on both.
//
// The screen work is bounded by the view: ticks and dashes are generated
// only for the part of a line inside the view plus a margin, with their
// phase computed as from the line's start, so a deep zoom draws the same
// picture in bounded time.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/view.h"
#include "platform/device_context.h"
#include "symbols/dxf_entities.h"
#include "symbols/pixel_cut.h"
#include "symbols/walker.h"

namespace qv {

class DxfWriter;
struct Step;
struct TLINE;
struct TPOINT;

// ---- Screen back end --------------------------------------------------------

// Reusable point storage of the screen back end (capacity only; no meaning
// between calls).
struct ScreenScratch {
  std::vector<TPoint> pixels;
  std::vector<WalkPoint> points, cut, walkRun, runOffset;
};

// Everything the screen back end draws becomes pixels through the cut of
// symbols/pixel_cut.h: truncated toward zero where it lies within the pixel
// box, cut to the box where it leaves it.

// One Polyline through the walk points, each truncated toward zero.
void DrawWalkPolyline(DeviceContext& dc, std::span<const WalkPoint> walk, ScreenScratch& scratch);
// Dash a, gap b along the walk (WalkDashes): every piece a two-point
// Polyline with its ends truncated toward zero.  The pattern is laid along
// the walk's own segments and only then are its pieces cut: a cut never
// moves or restarts it.
void DrawDashPattern(DeviceContext& dc, std::span<const WalkPoint> walk, double a, double b,
                     const DashWalkOptions& options);
// The tick series along the walk (WalkTicks): a stroke is a two-point
// Polyline from B to T, a circle an Ellipse(B - r, B + r), truncated.
void DrawTickSeries(DeviceContext& dc, std::span<const WalkPoint> walk,
                    std::span<const TickSeries> series, const TickWalkOptions& options);
// The offset line (OffsetWalk, screen turn) as one Polyline; false when d is
// 0 (nothing drawn).  See DrawOffsetPieces.
bool DrawOffsetLine(DeviceContext& dc, std::span<const WalkPoint> walk, double d,
                    ScreenScratch& scratch);
// Draws offset, the walk's OffsetWalk by d (screen turn): one Polyline when
// it lies within the pixel box, as ever.  Otherwise the walk is cut to the
// box first and each run inside is offset on its own, so the parallel near
// the view is placed from points near the view: a far point's coordinates
// cannot hold an offset of a few pixels.  The runs' cut ends are squared on
// the box's edge, far outside any view.
void DrawOffsetPieces(DeviceContext& dc, std::span<const WalkPoint> walk, double d,
                      std::span<const WalkPoint> offset, ScreenScratch& scratch);

// Smallest tick spacing and dash period drawn on the screen, in pixels;
// below it a series would only fill a band pixel by pixel.
constexpr double kMinScreenSpacing = 0.05;

// ---- DXF back end ------------------------------------------------------------

// One LWPOLYLINE through the walk points (x east, y north) with the layer,
// the colour, the current DxfLinetypeName and DxfPolylineWidth; nothing for
// fewer than two points.
void WriteDxfWalkPolyline(DxfWriter& w, int32_t layer, int32_t colour,
                          std::span<const WalkPoint> walk);
// The tick series along the walk (ground turn, no last-stroke rule): a
// stroke is a two-point LWPOLYLINE from B to T, a circle a CIRCLE of radius
// |length| centred on B at elevation 0.
void WriteDxfTickSeries(DxfWriter& w, int32_t layer, int32_t colour,
                        std::span<const WalkPoint> walk, std::span<const TickSeries> series,
                        const TickWalkOptions& options);
// The offset line (OffsetWalk, ground turn) as one LWPOLYLINE; false when d
// is 0 (nothing written).
bool WriteDxfOffsetLine(DxfWriter& w, int32_t layer, int32_t colour,
                        std::span<const WalkPoint> walk, double d,
                        std::vector<WalkPoint>& scratch);

// Smallest tick spacing written to DXF, as a fraction of the size unit s.
constexpr double kMinDxfSpacingPerUnit = 0.01;

// ---- The line's vertices ----------------------------------------------------

// Whether every vertex of the line can be read: a count of at least 2 that
// the vertex list holds, every index inside the point array.
bool LineVerticesValid(const TLINE& line, std::span<const TPOINT> points);

// The shape a line is drawn with: 0 polyline, 1 smooth curve, 2 arc; a
// curve of fewer than three vertices is a polyline.  The record is not
// changed.
int32_t EffectiveLineShape(const TLINE& line);

// ---- The walk state of one line ------------------------------------------

// A line's vertices in the frame's units and the curve computed from them,
// for one call: the smooth curve (shape 1, more than three vertices) or the
// arc through the first three vertices (shape 2; on the screen 37 points by
// the screen's sweep, on the ground 361 points of the counterclockwise ARC,
// run from the first vertex towards the third).  The walk is the curve when
// there is one, else the vertices.
class LineCurve {
 public:
  // Starts a line of the given shape; the caller then fills `vertices`.
  void Begin(int32_t shape, bool ground);
  std::vector<WalkPoint> vertices;

  // Compute once; false when the line has no such curve.
  bool Smooth();
  // A box holding the smooth curve (its tangents computed, the points not
  // yet); false when the line has no such curve.
  bool SmoothBounds(WalkBounds& box);
  bool ArcGeometry();  // the circle and, on the ground, the ARC's sweep
  // On the screen: a box holding the arc's points (from its sweep, the
  // points not yet computed); false when the line has no arc.
  bool ArcBounds(WalkBounds& box);
  bool Arc();          // and the arc's points
  std::span<const WalkPoint> Points() const { return curve_; }
  const Circle3& circle() const { return circle_; }
  const GroundArc& sweep() const { return sweep_; }
  // The points the decorations walk.
  std::span<const WalkPoint> Walk();

 private:
  enum class Kind { None, Smooth, Arc };
  std::vector<WalkPoint> curve_;
  std::vector<double> spline_;
  Kind kind_ = Kind::None;
  int arcState_ = 0;  // 0 not yet computed, 1 an arc, -1 none
  bool tangents_ = false;  // the smooth curve's tangents are in spline_
  bool swept_ = false;     // the screen arc's sweep is in from_, to_
  double from_ = 0, to_ = 0;
  int32_t shape_ = 0;
  bool ground_ = false;
  Circle3 circle_;
  GroundArc sweep_;
};

// ---- One line on the screen -----------------------------------------------

struct ScreenLineScratch {
  std::vector<WalkPoint> products;     // the vertices' pixel products (x, north product)
  std::vector<WalkPoint> pixelWalk;    // the whole-pixel vertices as walk points
  LineCurve walk;                      // the vertices projected without rounding
  ScreenScratch out;
};

class ScreenLine {
 public:
  // Projects the line's vertices; the line must pass LineVerticesValid.
  // viewHeight flips y; viewWidth and viewHeight bound the decorations.
  ScreenLine(DeviceContext& dc, const ViewState& view, int viewHeight, int viewWidth,
             std::span<const TPOINT> points, const TLINE& line, ScreenLineScratch& scratch);

  DeviceContext& dc() const { return dc_; }
  // Pixels per metre of the view.
  double ViewScale() const { return viewScale_; }
  const TLINE& line() const { return line_; }
  // n: the vertex count; shape: as drawn (EffectiveLineShape).
  int n() const { return n_; }
  int32_t shape() const { return shape_; }
  // Vertex i (1-based) projected without rounding.
  WalkPoint VertexF(int i) const { return s_.walk.vertices[i - 1]; }
  // The Polyline through the whole-pixel vertices (ProjectToScreen); a line
  // whose pixel products leave the pixel box is cut to it.
  void VertexPolyline();

  // Working values: w = width x ViewScale (a row may change it for its own
  // drawing), u = 5 pixels.
  double w = 0.0;
  const double u = 5.0;

  // Dash a, gap b pixels along the walk (whole-pixel vertices for a
  // polyline); the pattern restarts at every walk point.  True.
  bool DrawDashes(double a, double b);
  // The tick series along the walk, each with its own phase carried over the
  // walk points; the screen's last-stroke rule.  True.
  bool DrawTicks(std::span<const TickSeries> series);
  bool DrawTicks(const TickSeries& one) { return DrawTicks(std::span<const TickSeries>(&one, 1)); }
  // The walk offset by |d| pixels, to the right as seen for d > 0.  False
  // (nothing drawn) for d = 0.
  bool DrawParallel(double d);
  // The smooth curve: flag 0 draws it, 1 only computes its points.  With two
  // or three vertices the straight polyline is drawn whatever the flag.
  // False for fewer than two vertices.
  bool DrawSmoothCurve(int flag);
  // The arc through the first three vertices (37 points): flag 0 draws it, 1
  // only computes.  With fewer than three vertices, or collinear ones, false:
  // nothing is computed and the walk is the vertices.
  bool DrawArc3P(int flag);
  // The base line by shape: the smooth curve, the arc (the straight polyline
  // when it has none), or the polyline through the whole-pixel vertices.
  void DrawBaseLine();
  // The curve's points by shape, without drawing (a smooth curve of two or
  // three vertices still draws its straight polyline).
  void CurvePointsOnly();

  // The points the decorations walk (see the file comment).
  std::span<const WalkPoint> Walk();
  // Whether the line drawn by the steps of its row (none: the base line)
  // can touch the surface: false only when its vertices, its curve and the
  // reach of its decorations all lie outside (symbols/view_reach.h).  The
  // curve it computes is the one the drawing then walks.
  bool MayShow(std::span<const Step> steps);
  // One Polyline through walk points, truncated toward zero.
  void Polyline(std::span<const WalkPoint> pts) { DrawWalkPolyline(dc_, pts, s_.out); }
  // The parallel offset, the walk's OffsetWalk by d (DrawOffsetPieces).
  void Parallel(std::span<const WalkPoint> walk, double d, std::span<const WalkPoint> offset) {
    DrawOffsetPieces(dc_, walk, d, offset, s_.out);
  }
  // The work bound of the decorations (the view plus a margin).
  const WalkBounds& Bounds() const { return bounds_; }
  TickWalkOptions TickOptions() const;
  DashWalkOptions DashOptions() const;

 private:
  DeviceContext& dc_;
  const TLINE& line_;
  ScreenLineScratch& s_;
  int n_ = 0;
  int32_t shape_ = 0;
  int height_ = 0;
  WalkBounds bounds_;
  double viewScale_ = 1;
};

// ---- One line in DXF ----------------------------------------------------------

struct DxfLineScratch {
  LineCurve walk;                   // the vertices (east, north)
  std::vector<WalkPoint> points;    // offset lines
  std::vector<DxfPoint> entity;     // the whole-line entity's points
  DxfSplineScratch splineEntity;
};

class DxfLine {
 public:
  // The line must pass LineVerticesValid.  s is the size unit
  // (0.001 x DxfOutputScale); splineToPolyline is "SPLINE->PLINE".
  DxfLine(DxfWriter& w, std::span<const TPOINT> points, const TLINE& line, double s,
          bool splineToPolyline, DxfLineScratch& scratch);

  DxfWriter& writer() const { return w_; }
  const TLINE& line() const { return line_; }
  int n() const { return n_; }
  int32_t shape() const { return shape_; }
  int32_t layer() const;
  int32_t colour() const;
  // Vertex i (1-based) as (east, north).
  WalkPoint Vertex(int i) const { return s_.walk.vertices[i - 1]; }
  std::span<const WalkPoint> Vertices() const { return s_.walk.vertices; }

  // s: drawing units per map millimetre; wm: the width in drawing units (a
  // row may change it for its own writing).
  const double s;
  double wm = 0.0;

  // The tick series along the walk (ground turn, no last-stroke rule), sizes
  // in drawing units.  True.
  bool WriteDxfTicks(std::span<const TickSeries> series);
  bool WriteDxfTicks(const TickSeries& one) {
    return WriteDxfTicks(std::span<const TickSeries>(&one, 1));
  }
  // The walk offset by |d| (right as seen for d > 0) as one LWPOLYLINE.
  // False (nothing written) for d = 0.
  bool WriteDxfParallel(double d);
  // The smooth curve: flag 0 writes it as one LWPOLYLINE, 1 only computes
  // its points.  Two or three vertices: the straight LWPOLYLINE (flag 0) or
  // nothing.  True.
  bool WriteDxfSmoothCurve(int flag);
  // The arc through the first three vertices: flag 0 writes one ARC, 1 only
  // computes its 361 points.  Fewer than three vertices or collinear: false,
  // nothing written, and the walk is the vertices.
  bool WriteDxfArc3P(int flag);
  // The whole line as one entity with the linetype and its scale: a SPLINE
  // through the vertices for a smooth curve (an LWPOLYLINE with
  // "SPLINE->PLINE"), the ARC for an arc, else an LWPOLYLINE; the vertices
  // from the last to the first.
  void WriteDxfEntity(std::string_view linetype, double scale);
  // The base line by shape: the smooth curve as one LWPOLYLINE, the ARC, or
  // the LWPOLYLINE of the vertices (first to last), with the line's layer
  // and colour.
  void WriteDxfBaseLine();
  // The curve's points by shape, writing nothing.
  void CurvePointsOnly();

  // The points the decorations walk (see the file comment).
  std::span<const WalkPoint> Walk();
  // One LWPOLYLINE (line's layer and colour) through the points.
  void Polyline(std::span<const WalkPoint> pts);
  // One CIRCLE (line's layer and colour) of radius r at centre c, elevation 0.
  void Circle(WalkPoint c, double r);
  TickWalkOptions TickOptions() const;

 private:
  void WriteArc(const double* scale, std::string_view linetype);
  DxfWriter& w_;
  const TLINE& line_;
  DxfLineScratch& s_;
  bool splineToPolyline_;
  int n_ = 0;
  int32_t shape_ = 0;
};

}  // namespace qv
