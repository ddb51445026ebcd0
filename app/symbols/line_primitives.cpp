#include "symbols/line_primitives.h"

#include <algorithm>
#include <cmath>

#include "core/dxf_context.h"
#include "core/map_model.h"
#include "symbols/dxf_entities.h"

namespace qv {

// ---- Screen back end --------------------------------------------------------

void DrawWalkPolyline(DeviceContext& dc, std::span<const WalkPoint> walk, ScreenScratch& scratch) {
  scratch.pixels.resize(walk.size());
  for (size_t i = 0; i < walk.size(); ++i) scratch.pixels[i] = ToPixel(walk[i]);
  dc.Polyline(scratch.pixels.data(), static_cast<int>(scratch.pixels.size()));
}

void DrawDashPattern(DeviceContext& dc, std::span<const WalkPoint> walk, double a, double b,
                     const DashWalkOptions& options) {
  WalkDashes(walk, a, b, options, [&](WalkPoint from, WalkPoint to) {
    const TPoint seg[2] = {ToPixel(from), ToPixel(to)};
    dc.Polyline(seg, 2);
  });
}

void DrawTickSeries(DeviceContext& dc, std::span<const WalkPoint> walk,
                    std::span<const TickSeries> series, const TickWalkOptions& options) {
  for (const TickSeries& s : series)
    WalkTicks(walk, s, options, [&](const TickMark& k) {
      if (k.circle) {
        dc.Ellipse(SaturatePixel(k.b.x - k.radius), SaturatePixel(k.b.y - k.radius),
                   SaturatePixel(k.b.x + k.radius), SaturatePixel(k.b.y + k.radius));
      } else {
        const TPoint seg[2] = {ToPixel(k.b), ToPixel(k.t)};
        dc.Polyline(seg, 2);
      }
    });
}

bool DrawOffsetLine(DeviceContext& dc, std::span<const WalkPoint> walk, double d,
                    ScreenScratch& scratch) {
  if (!OffsetWalk(walk, d, kScreenTurn, scratch.points)) return false;
  DrawWalkPolyline(dc, scratch.points, scratch);
  return true;
}

// ---- DXF back end ------------------------------------------------------------

void WriteDxfWalkPolyline(DxfWriter& w, int32_t layer, int32_t colour,
                          std::span<const WalkPoint> walk) {
  if (walk.size() < 2) return;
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
  if (!OffsetWalk(walk, d, kGroundTurn, scratch)) return false;
  WriteDxfWalkPolyline(w, layer, colour, scratch);
  return true;
}

// ---- The line's vertices ----------------------------------------------------

bool LineVerticesValid(const TLINE& line, std::span<const TPOINT> points) {
  if (line.count < 2 || static_cast<size_t>(line.count) > line.vertices.size()) return false;
  for (int32_t i = 0; i < line.count; ++i)
    if (line.vertices[i] < 0 || static_cast<size_t>(line.vertices[i]) >= points.size())
      return false;
  return true;
}

int32_t EffectiveLineShape(const TLINE& line) {
  if ((line.shape == 1 || line.shape == 2) && line.count < 3) return 0;
  return line.shape;
}

// ---- One line on the screen -----------------------------------------------

ScreenLine::ScreenLine(DeviceContext& dc, const ViewState& view, int viewHeight, int viewWidth,
                       std::span<const TPOINT> points, const TLINE& line, ScreenLineScratch& s)
    : dc_(dc), line_(line), s_(s), n_(line.count), shape_(line.shape) {
  s_.pixels.resize(n_);
  s_.vertices.resize(n_);
  s_.pixelWalk.resize(n_);
  s_.curve.clear();
  for (int i = 0; i < n_; ++i) {
    const TPOINT& p = points[line.vertices[i]];
    s_.pixels[i] = ProjectToScreen(view, viewHeight, p.north, p.east);
    s_.vertices[i] = {ScreenXf(view, p.east), ScreenYf(view, viewHeight, p.north)};
    s_.pixelWalk[i] = {double(s_.pixels[i].x), double(s_.pixels[i].y)};
  }
  w = line.width * view.ViewScale;
  bounds_ = ViewWalkBounds(std::max(viewWidth, dc.Width()), std::max(viewHeight, dc.Height()));
}

TickWalkOptions ScreenLine::TickOptions() const {
  TickWalkOptions o;
  o.turn = kScreenTurn;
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

bool ScreenLine::ComputeSmooth() {
  if (curve_ == Curve::Smooth) return true;
  if (n_ <= 3) return false;
  SmoothCurvePoints(s_.vertices, s_.curve, s_.spline);
  curve_ = Curve::Smooth;
  return true;
}

bool ScreenLine::ComputeArc() {
  if (curve_ == Curve::Arc) return true;
  if (n_ < 3) return false;
  Circle3 c;
  const WalkPoint p1 = s_.vertices[0], p2 = s_.vertices[1], p3 = s_.vertices[2];
  if (!CircleThrough(p1, p2, p3, c)) return false;
  double from, to;
  ScreenArcSweep(c, p1, p2, p3, from, to);
  ArcPoints(c, from, to, 37, s_.curve);
  curve_ = Curve::Arc;
  return true;
}

std::span<const WalkPoint> ScreenLine::Walk() {
  if (shape_ == 1 && ComputeSmooth()) return s_.curve;
  if (shape_ == 2 && ComputeArc()) return s_.curve;
  return s_.vertices;
}

bool ScreenLine::DrawDashes(double a, double b) {
  std::span<const WalkPoint> walk = Walk();
  if (walk.data() == s_.vertices.data()) walk = s_.pixelWalk;  // the plain line's whole pixels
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
  if (n_ <= 3) {
    dc_.Polyline(s_.pixels.data(), n_);
    return true;
  }
  ComputeSmooth();
  if (flag == 0) Polyline(s_.curve);
  return true;
}

bool ScreenLine::DrawArc3P(int flag) {
  if (!ComputeArc()) return false;
  if (flag == 0) Polyline(s_.curve);
  return true;
}

void ScreenLine::DrawBaseLine() {
  if (shape_ == 1) {
    DrawSmoothCurve(0);
  } else if (shape_ == 2 && DrawArc3P(0)) {
  } else {
    dc_.Polyline(s_.pixels.data(), n_);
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
  s_.vertices.resize(n_);
  s_.curve.clear();
  for (int i = 0; i < n_; ++i) {
    const TPOINT& p = points[line.vertices[i]];
    s_.vertices[i] = {p.east, p.north};
  }
  wm = line.width;
}

int32_t DxfLine::layer() const { return line_.layer; }
int32_t DxfLine::colour() const { return line_.colour; }

TickWalkOptions DxfLine::TickOptions() const {
  TickWalkOptions o;
  o.turn = kGroundTurn;
  o.lastStrokeToVertex = false;
  o.minSpacing = kMinDxfSpacingPerUnit * s;
  return o;
}

bool DxfLine::ComputeSmooth() {
  if (curve_ == Curve::Smooth) return true;
  if (n_ <= 3) return false;
  SmoothCurvePoints(s_.vertices, s_.curve, s_.spline);
  curve_ = Curve::Smooth;
  return true;
}

bool DxfLine::ArcGeometry() {
  if (arcState_ == 0) {
    arcState_ = -1;
    if (n_ >= 3) {
      const WalkPoint p1 = s_.vertices[0], p2 = s_.vertices[1], p3 = s_.vertices[2];
      if (CircleThrough(p1, p2, p3, arc_)) {
        sweep_ = GroundArcSweep(arc_, p1, p2, p3);
        arcState_ = 1;
      }
    }
  }
  return arcState_ == 1;
}

bool DxfLine::ComputeArc() {
  if (curve_ == Curve::Arc) return true;
  if (!ArcGeometry()) return false;
  ArcPoints(arc_, sweep_.start, sweep_.sweepEnd, 361, s_.curve);
  // The walk runs from the first vertex towards the third, as on the screen,
  // so side-dependent decorations fall on the same side.
  if (sweep_.swapped) std::reverse(s_.curve.begin(), s_.curve.end());
  curve_ = Curve::Arc;
  return true;
}

std::span<const WalkPoint> DxfLine::Walk() {
  if (shape_ == 1 && ComputeSmooth()) return s_.curve;
  if (shape_ == 2 && ComputeArc()) return s_.curve;
  return s_.vertices;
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
    if (flag == 0) Polyline(s_.vertices);
    return true;
  }
  ComputeSmooth();
  if (flag == 0) Polyline(s_.curve);
  return true;
}

bool DxfLine::WriteDxfArc3P(int flag) {
  if (!(flag == 0 ? ArcGeometry() : ComputeArc())) return false;
  if (flag == 0)
    WriteDxfArc(w_, layer(), colour(), arc_.cx, arc_.cy, arc_.r, GroundArcDegrees(sweep_.start),
                GroundArcDegrees(sweep_.end), nullptr);
  return true;
}

void DxfLine::WriteDxfBaseLine() {
  if (shape_ == 1) {
    WriteDxfSmoothCurve(0);
  } else if (shape_ == 2 && WriteDxfArc3P(0)) {
  } else {
    Polyline(s_.vertices);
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
  if (shape_ == 2 && ArcGeometry()) {
    WriteDxfArc(w_, layer(), colour(), arc_.cx, arc_.cy, arc_.r, GroundArcDegrees(sweep_.start),
                GroundArcDegrees(sweep_.end), &scale, linetype);
    return;
  }
  s_.entity.resize(n_);
  for (int i = 0; i < n_; ++i) s_.entity[i] = {s_.vertices[n_ - 1 - i].x, s_.vertices[n_ - 1 - i].y};
  if (shape_ == 1 && !splineToPolyline_)
    WriteDxfSpline(w_, layer(), colour(), linetype, scale, s_.entity, s_.splineEntity);
  else
    WriteDxfLinePolyline(w_, layer(), colour(), linetype, scale, s_.entity);
}

}  // namespace qv
