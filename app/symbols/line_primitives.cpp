/*
 * Draws line symbols on the screen and writes them to DXF from one walk of points, the polyline a
 * line's decorations follow. LineCurve holds a line's vertices and builds on demand its smooth
 * curve or its three-point arc, caching the tangents, the circle and the sweep until the next
 * Begin. ScreenLine and DxfLine each fill that walk from the map points, the screen one in pixels
 * with y down and the DXF one in east and north, and offer the same drawing steps over it: base
 * line, dashes, ticks and parallels. ScreenLine::MayShow tests, from coarse extents before
 * building any curve, whether a line can reach the view.
 */
#include "symbols/line_primitives.h"

#include <algorithm>
#include <cmath>

#include "core/dxf_context.h"
#include "core/map_model.h"
#include "symbols/dxf_entities.h"
#include "symbols/view_reach.h"

namespace qv {

// ---- Screen back end --------------------------------------------------------

void DrawWalkPolyline(DeviceContext& dc, std::span<const WalkPoint> walk, ScreenScratch& scratch) {
  // The scratch buffers are reused from one call to the next, so repeated drawing need not
  // allocate each time.
  DrawPixelPolyline(dc, walk, scratch.pixels, scratch.cut);
}

void DrawDashPattern(DeviceContext& dc, std::span<const WalkPoint> walk, double a, double b,
                     const DashWalkOptions& options) {
  // Each dash the walk yields is drawn at once as a pixel segment.
  WalkDashes(walk, a, b, options,
             [&](WalkPoint from, WalkPoint to) { DrawPixelSegment(dc, from, to); });
}

void DrawTickSeries(DeviceContext& dc, std::span<const WalkPoint> walk,
                    std::span<const TickSeries> series, const TickWalkOptions& options) {
  for (const TickSeries& s : series)
    WalkTicks(walk, s, options, [&](const TickMark& k) {
      // A round tick is drawn as the ellipse filling the square of side twice its radius around
      // its point.
      if (k.circle)
        DrawPixelEllipse(dc, {k.b.x - k.radius, k.b.y - k.radius},
                         {k.b.x + k.radius, k.b.y + k.radius});
      else
        DrawPixelSegment(dc, k.b, k.t);
    });
}

bool DrawOffsetLine(DeviceContext& dc, std::span<const WalkPoint> walk, double d,
                    ScreenScratch& scratch) {
  // When the offset walk cannot be built nothing is drawn and false is returned.
  if (!OffsetWalk(walk, d, kScreenTurn, scratch.points)) return false;
  DrawOffsetPieces(dc, walk, d, scratch.points, scratch);
  return true;
}

void DrawOffsetPieces(DeviceContext& dc, std::span<const WalkPoint> walk, double d,
                      std::span<const WalkPoint> offset, ScreenScratch& scratch) {
  // An offset line within the box was placed from points that hold it.
  if (DrawWithinBox(dc, offset, kPixelBox, BoxPixel, scratch.pixels)) return;
  // Otherwise the original walk is cut to the pixel box and each run inside it is offset on its
  // own, so only the visible pieces are offset and drawn.
  CutPolyline(walk, kPixelBox, scratch.walkRun, [&](std::span<const WalkPoint> run) {
    if (OffsetWalk(run, d, kScreenTurn, scratch.runOffset))
      DrawWalkPolyline(dc, scratch.runOffset, scratch);
  });
}

// ---- DXF back end ------------------------------------------------------------

void WriteDxfWalkPolyline(DxfWriter& w, int32_t layer, int32_t colour,
                          std::span<const WalkPoint> walk) {
  // A single point or an empty walk writes nothing.
  if (walk.size() < 2) return;
  // One buffer per thread, kept between calls.
  thread_local std::vector<DxfPoint> points;
  points.resize(walk.size());
  for (size_t i = 0; i < walk.size(); ++i) points[i] = {walk[i].x, walk[i].y};
  WriteDxfLwPolyline(w, layer, colour, points.data(), static_cast<int>(points.size()));
}

void WriteDxfTickSeries(DxfWriter& w, int32_t layer, int32_t colour,
                        std::span<const WalkPoint> walk, std::span<const TickSeries> series,
                        const TickWalkOptions& options) {
  for (const TickSeries& s : series)
    WalkTicks(walk, s, options, [&](const TickMark& k) {
      if (k.circle) {
        WriteDxfCircle(w, layer, colour, k.b.x - k.radius, k.b.y - k.radius, k.b.x + k.radius,
                       k.b.y + k.radius, 0.0);
      } else {
        const DxfPoint seg[2] = {{k.b.x, k.b.y}, {k.t.x, k.t.y}};
        WriteDxfLwPolyline(w, layer, colour, seg, 2);
      }
    });
}

bool WriteDxfOffsetLine(DxfWriter& w, int32_t layer, int32_t colour,
                        std::span<const WalkPoint> walk, double d,
                        std::vector<WalkPoint>& scratch) {
  // DXF offsets turn with kGroundTurn, the screen ones with kScreenTurn, so in both coordinate
  // systems a positive d falls on the same side as seen on the map.
  if (!OffsetWalk(walk, d, kGroundTurn, scratch)) return false;
  WriteDxfWalkPolyline(w, layer, colour, scratch);
  return true;
}

// ---- The line's vertices ----------------------------------------------------

bool LineVerticesValid(const TLINE& line, std::span<const TPOINT> points) {
  // A line needs at least two vertices, no more than it stores, and each index must name one of
  // points.
  if (line.count < 2 || static_cast<size_t>(line.count) > line.vertices.size()) return false;
  for (int32_t i = 0; i < line.count; ++i)
    if (line.vertices[i] < 0 || static_cast<size_t>(line.vertices[i]) >= points.size())
      return false;
  return true;
}

int32_t EffectiveLineShape(const TLINE& line) {
  // The smooth curve and the arc need three vertices; a line with fewer is treated as shape 0.
  if ((line.shape == 1 || line.shape == 2) && line.count < 3) return 0;
  return line.shape;
}

// ---- The walk state of one line ------------------------------------------

void LineCurve::Begin(int32_t shape, bool ground) {
  // Resets every cache, so Begin has to run for each line before its vertices are filled;
  // otherwise tangents, circle or curve of the previous line would be reused.
  shape_ = shape;
  ground_ = ground;
  kind_ = Kind::None;
  arcState_ = 0;
  tangents_ = false;
  swept_ = false;
  curve_.clear();
}

bool LineCurve::SmoothBounds(WalkBounds& box) {
  // Smoothing needs more than three vertices; the tangents are computed once and shared with
  // Smooth.
  if (vertices.size() <= 3) return false;
  if (!tangents_) SmoothCurveTangents(vertices, spline_);
  tangents_ = true;
  box = SmoothCurveBounds(vertices, spline_);
  return true;
}

bool LineCurve::Smooth() {
  if (kind_ == Kind::Smooth) return true;
  if (vertices.size() <= 3) return false;
  if (!tangents_) SmoothCurveTangents(vertices, spline_);
  tangents_ = true;
  SmoothCurveFromTangents(vertices, spline_, curve_);
  kind_ = Kind::Smooth;
  return true;
}

bool LineCurve::ArcGeometry() {
  // arcState_ is 0 until tried, -1 when the three points give no circle and 1 when they do, so
  // CircleThrough runs at most once per line; the ground sweep is found only for DXF.
  if (arcState_ == 0) {
    arcState_ = -1;
    if (vertices.size() >= 3 && CircleThrough(vertices[0], vertices[1], vertices[2], circle_)) {
      if (ground_) sweep_ = GroundArcSweep(circle_, vertices[0], vertices[1], vertices[2]);
      arcState_ = 1;
    }
  }
  return arcState_ == 1;
}

bool LineCurve::Arc() {
  if (kind_ == Kind::Arc) return true;
  if (!ArcGeometry()) return false;
  if (ground_) {
    // The DXF arc is sampled with 361 points and the screen arc with 37.
    ArcPoints(circle_, sweep_.start, sweep_.sweepEnd, 361, curve_);
    // The walk runs from the first vertex towards the third, as on the
    // screen, so side-dependent decorations fall on the same side.
    if (sweep_.swapped) std::reverse(curve_.begin(), curve_.end());
  } else {
    // swept_ lets Arc and ArcBounds share one ScreenArcSweep.
    if (!swept_) ScreenArcSweep(circle_, vertices[0], vertices[1], vertices[2], from_, to_);
    swept_ = true;
    ArcPoints(circle_, from_, to_, 37, curve_);
  }
  kind_ = Kind::Arc;
  return true;
}

bool LineCurve::ArcBounds(WalkBounds& box) {
  // Only the screen side has a swept box; DXF returns false.
  if (ground_ || !ArcGeometry()) return false;
  if (!swept_) ScreenArcSweep(circle_, vertices[0], vertices[1], vertices[2], from_, to_);
  swept_ = true;
  // The points lie at angles between the sweep's ends: the ends, and the
  // circle's extreme points at the quarter turns between them.
  const Circle3& c = circle_;
  const double lo = std::min(from_, to_), hi = std::max(from_, to_);
  box = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  auto add = [&](double x, double y) {
    box = {std::min(box.minX, x), std::min(box.minY, y), std::max(box.maxX, x),
           std::max(box.maxY, y)};
  };
  add(c.cx + c.r * std::cos(lo), c.cy + c.r * std::sin(lo));
  add(c.cx + c.r * std::cos(hi), c.cy + c.r * std::sin(hi));
  const double quarter = 1.5707963267948966;
  // k0..k1 are the quarter turns lying between the ends: for lo = 0.5 and hi = 3.5, k0 = 1 and k1
  // = 2, adding the circle's points at k = 1 (cx, cy + r) and k = 2 (cx - r, cy).
  const double k0 = std::ceil(lo / quarter), k1 = std::floor(hi / quarter);
  // The negated comparison also catches NaN, taking the whole circle's box.
  if (!(k1 - k0 < 8)) {  // a sweep not finite, or of more than a turn
    add(c.cx - c.r, c.cy - c.r);
    add(c.cx + c.r, c.cy + c.r);
    return true;
  }
  // k0 > k1 means no quarter turn lies within the sweep; -1 skips the loop.
  const int quarters = k0 <= k1 ? static_cast<int>(k1 - k0) : -1;
  for (int j = 0; j <= quarters; ++j) {
    const double k = k0 + j;
    // The double fmod maps negative quarters onto 0..3: k = -1 gives -1, then 3.
    const int q = static_cast<int>(std::fmod(std::fmod(k, 4.0) + 4.0, 4.0));
    add(c.cx + c.r * (q == 0 ? 1 : q == 2 ? -1 : 0), c.cy + c.r * (q == 1 ? 1 : q == 3 ? -1 : 0));
  }
  return true;
}

std::span<const WalkPoint> LineCurve::Walk() {
  // When the curve cannot be built the walk falls back to the vertices.
  if (shape_ == 1 && Smooth()) return curve_;
  if (shape_ == 2 && Arc()) return curve_;
  return vertices;
}

// ---- One line on the screen -----------------------------------------------

ScreenLine::ScreenLine(DeviceContext& dc, const ViewState& view, int viewHeight, int viewWidth,
                       std::span<const TPOINT> points, const TLINE& line, ScreenLineScratch& s)
    : dc_(dc), line_(line), s_(s), n_(line.count), shape_(line.shape), height_(viewHeight) {
  // The scratch is sized to the line and Begin runs before the vertices are stored.
  s_.products.resize(n_);
  s_.walk.Begin(shape_, false);
  s_.walk.vertices.resize(n_);
  s_.pixelWalk.resize(n_);
  for (int i = 0; i < n_; ++i) {
    const TPOINT& p = points[line.vertices[i]];
    // The pixel products: x, and the north product y is the height minus.
    const double x = ScreenXf(view, p.east), n = (p.north - view.ViewOriginX) * view.ViewScale;
    s_.products[i] = {x, n};
    s_.walk.vertices[i] = {x, viewHeight - n};
    s_.pixelWalk[i] = {std::trunc(x), viewHeight - std::trunc(n)};
  }
  w = line.width * view.ViewScale;
  viewScale_ = view.ViewScale;
  // The walk bounds cover the larger of the view's and the device's sizes.
  bounds_ = ViewWalkBounds(std::max(viewWidth, dc.Width()), std::max(viewHeight, dc.Height()));
}

void ScreenLine::VertexPolyline() {
  // Within the limit, the whole pixels of ProjectToScreen, as ever (its
  // products saturate, not its pixels, and within the limit none does).  A
  // line that leaves it is cut as its whole-pixel walk, on the same lines
  // as its decorations and its curve.
  const int H = height_;
  auto pixel = [H](WalkPoint p) {
    return TPoint{static_cast<int>(p.x), H - static_cast<int>(p.y)};
  };
  // When DrawWithinBox does not take the products, the truncated pixel walk is drawn through the
  // cutting path instead.
  if (!DrawWithinBox(dc_, s_.products, kPixelBox, pixel, s_.out.pixels))
    DrawWalkPolyline(dc_, s_.pixelWalk, s_.out);
}

TickWalkOptions ScreenLine::TickOptions() const {
  TickWalkOptions o;
  o.turn = kScreenTurn;
  // On the screen the last stroke reaches the vertex; the DXF options leave it off.
  o.lastStrokeToVertex = true;
  o.bounds = &bounds_;
  o.minSpacing = kMinScreenSpacing;
  return o;
}

DashWalkOptions ScreenLine::DashOptions() const {
  DashWalkOptions o;
  o.truncateStart = true;
  o.bounds = &bounds_;
  o.minPeriod = kMinScreenSpacing;
  return o;
}

std::span<const WalkPoint> ScreenLine::Walk() { return s_.walk.Walk(); }

bool ScreenLine::MayShow(std::span<const Step> steps) {
  const int W = dc_.Width(), H = dc_.Height();
  // With an empty device the line is not culled.
  if (W <= 0 || H <= 0) return true;
  ScreenExtent e;
  e.Add(s_.walk.vertices);
  const double span = e.Span();
  // The reach with the least mitre first: a parallel's corners are looked
  // at only for a line that this leaves out.
  bool parallel = false, mitred = false;
  // The first reach assumes a mitre factor of 1 and reports whether the steps hold parallels.
  double reach = ScreenStepsReach(steps, u, w, viewScale_, span, 1.0, &parallel);
  auto shows = [&](const ScreenExtent& x) {
    if (x.MayShow(reach, W, H)) return true;
    if (!parallel) return false;
    if (!mitred) {
      // The parallels walk the curve, or the vertices once a row takes the
      // line straight.
      const std::span<const WalkPoint> walk = Walk();
      double mitre = OffsetMitreFactor(walk);
      // A curve walk and its vertices can mitre differently; the larger factor is used.
      if (walk.data() != s_.walk.vertices.data())
        mitre = std::max(mitre, OffsetMitreFactor(s_.walk.vertices));
      reach = ScreenStepsReach(steps, u, w, viewScale_, span, mitre);
      mitred = true;
    }
    return x.MayShow(reach, W, H);
  };
  // First without the curve's points: the smooth curve stays within the
  // box its tangents give, the arc on its circle.
  ScreenExtent coarse = e;
  WalkBounds box;
  const bool smooth = shape_ == 1 && s_.walk.SmoothBounds(box);
  const bool arc = shape_ == 2 && s_.walk.ArcGeometry();
  // The tangent box or the full circle's box is added before the curve's points are computed, so a
  // line far outside is rejected cheaply.
  if (smooth) {
    coarse.Add({box.minX, box.minY});
    coarse.Add({box.maxX, box.maxY});
  }
  if (arc) {
    const Circle3& c = s_.walk.circle();
    coarse.Add({c.cx - c.r, c.cy - c.r});
    coarse.Add({c.cx + c.r, c.cy + c.r});
  }
  if (!shows(coarse)) return false;
  // The screen arc also gets the tighter box of its swept part.
  if (arc && s_.walk.ArcBounds(box)) {
    ScreenExtent swept = e;
    swept.Add({box.minX, box.minY});
    swept.Add({box.maxX, box.maxY});
    if (!shows(swept)) return false;
  }
  // For a plain line the vertices are the walk and are already counted.
  if (!smooth && !arc) return true;
  // Only now are the curve's points built and added.
  e.Add(Walk());
  return shows(e);
}

bool ScreenLine::DrawDashes(double a, double b) {
  std::span<const WalkPoint> walk = Walk();
  // A plain line's dashes walk the truncated pixels, like its drawn vertex polyline.
  if (walk.data() == s_.walk.vertices.data()) walk = s_.pixelWalk;  // the plain line's whole pixels
  DrawDashPattern(dc_, walk, a, b, DashOptions());
  return true;
}

bool ScreenLine::DrawTicks(std::span<const TickSeries> series) {
  DrawTickSeries(dc_, Walk(), series, TickOptions());
  return true;
}

bool ScreenLine::DrawParallel(double d) { return DrawOffsetLine(dc_, Walk(), d, s_.out); }

bool ScreenLine::DrawSmoothCurve(int flag) {
  if (n_ < 2) return false;
  // Up to three vertices the curve is the vertex polyline, as Smooth needs more than three.
  if (n_ <= 3) {
    VertexPolyline();
    return true;
  }
  s_.walk.Smooth();
  // A nonzero flag builds the points without drawing them, for CurvePointsOnly.
  if (flag == 0) Polyline(s_.walk.Points());
  return true;
}

bool ScreenLine::DrawArc3P(int flag) {
  if (!s_.walk.Arc()) return false;
  if (flag == 0) Polyline(s_.walk.Points());
  return true;
}

void ScreenLine::DrawBaseLine() {
  if (shape_ == 1) {
    // When the arc cannot be drawn the empty branch falls through to the vertex polyline.
    DrawSmoothCurve(0);
  } else if (shape_ == 2 && DrawArc3P(0)) {
  } else {
    VertexPolyline();
  }
}

void ScreenLine::CurvePointsOnly() {
  if (shape_ == 1)
    DrawSmoothCurve(1);
  else if (shape_ == 2)
    DrawArc3P(1);
}

// ---- One line in DXF ----------------------------------------------------------

DxfLine::DxfLine(DxfWriter& w, std::span<const TPOINT> points, const TLINE& line, double s,
                 bool splineToPolyline, DxfLineScratch& scratch)
    : s(s),
      w_(w),
      line_(line),
      s_(scratch),
      splineToPolyline_(splineToPolyline),
      n_(line.count),
      shape_(EffectiveLineShape(line)) {
  // DXF works in east and north with EffectiveLineShape, while ScreenLine keeps line.shape as
  // given.
  s_.walk.Begin(shape_, true);
  s_.walk.vertices.resize(n_);
  for (int i = 0; i < n_; ++i) {
    const TPOINT& p = points[line.vertices[i]];
    s_.walk.vertices[i] = {p.east, p.north};
  }
  wm = line.width;
}

int32_t DxfLine::layer() const { return line_.layer; }
int32_t DxfLine::colour() const { return line_.colour; }

TickWalkOptions DxfLine::TickOptions() const {
  TickWalkOptions o;
  o.turn = kGroundTurn;
  o.lastStrokeToVertex = false;
  // The minimum spacing scales with the size unit s.
  o.minSpacing = kMinDxfSpacingPerUnit * s;
  return o;
}

std::span<const WalkPoint> DxfLine::Walk() { return s_.walk.Walk(); }

void DxfLine::WriteArc(const double* scale, std::string_view linetype) {
  const Circle3& c = s_.walk.circle();
  WriteDxfArc(w_, layer(), colour(), c.cx, c.cy, c.r, GroundArcDegrees(s_.walk.sweep().start),
              GroundArcDegrees(s_.walk.sweep().end), scale, linetype);
}

void DxfLine::Polyline(std::span<const WalkPoint> pts) {
  WriteDxfWalkPolyline(w_, layer(), colour(), pts);
}

void DxfLine::Circle(WalkPoint c, double r) {
  WriteDxfCircle(w_, layer(), colour(), c.x - r, c.y - r, c.x + r, c.y + r, 0.0);
}

bool DxfLine::WriteDxfTicks(std::span<const TickSeries> series) {
  WriteDxfTickSeries(w_, layer(), colour(), Walk(), series, TickOptions());
  return true;
}

bool DxfLine::WriteDxfParallel(double d) {
  return WriteDxfOffsetLine(w_, layer(), colour(), Walk(), d, s_.points);
}

bool DxfLine::WriteDxfSmoothCurve(int flag) {
  if (n_ <= 3) {
    if (flag == 0) Polyline(s_.walk.vertices);
    return true;
  }
  s_.walk.Smooth();
  if (flag == 0) Polyline(s_.walk.Points());
  return true;
}

bool DxfLine::WriteDxfArc3P(int flag) {
  // Writing an ARC entity needs only the circle and the sweep; other flags build the sampled
  // points.
  if (!(flag == 0 ? s_.walk.ArcGeometry() : s_.walk.Arc())) return false;
  if (flag == 0) WriteArc(nullptr, {});
  return true;
}

void DxfLine::WriteDxfBaseLine() {
  if (shape_ == 1) {
    WriteDxfSmoothCurve(0);
  } else if (shape_ == 2 && WriteDxfArc3P(0)) {
  } else {
    Polyline(s_.walk.vertices);
  }
}

void DxfLine::CurvePointsOnly() {
  if (shape_ == 1)
    WriteDxfSmoothCurve(1);
  else if (shape_ == 2)
    WriteDxfArc3P(1);
}

void DxfLine::WriteDxfEntity(std::string_view linetype, double scale) {
  // The vertices from the last to the first.
  if (shape_ == 2 && s_.walk.ArcGeometry()) {
    WriteArc(&scale, linetype);
    return;
  }
  const auto& v = s_.walk.vertices;
  s_.entity.resize(n_);
  // The entity's points are the vertices in reverse order.
  for (int i = 0; i < n_; ++i) s_.entity[i] = {v[n_ - 1 - i].x, v[n_ - 1 - i].y};
  // A smooth line becomes a SPLINE unless splineToPolyline_ asks for a polyline.
  if (shape_ == 1 && !splineToPolyline_)
    WriteDxfSpline(w_, layer(), colour(), linetype, scale, s_.entity, s_.splineEntity);
  else
    WriteDxfLinePolyline(w_, layer(), colour(), linetype, scale, s_.entity);
}

}  // namespace qv
