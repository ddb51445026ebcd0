#include "symbols/area_feature.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/dxf_context.h"
#include "core/geometry.h"
#include "core/map_model.h"
#include "core/symbol_tables.h"
#include "core/view.h"
#include "platform/device_context.h"
#include "symbols/area_rows.h"
#include "symbols/line_steps.h"
#include "symbols/pictograms.h"
#include "symbols/view_reach.h"
#include "symbols/dxf_entities.h"
#include "symbols/feature_dxf.h"
#include "symbols/fill.h"
#include "symbols/line_primitives.h"
#include "symbols/pixel_cut.h"
#include "symbols/walker.h"

namespace qv {

namespace {

// ---- What both sides share --------------------------------------------------

// The fill: column spacing (negative: the even rows shifted by half of it)
// and row spacing; pixels on the screen, multiples of u in DXF.
constexpr double kScreenFillDx = -30, kScreenFillDy = 15;
constexpr double kDxfFillDx = -20, kDxfFillDy = 10;
// The screen's spline pivot floors; DXF uses the walker's defaults.
constexpr SplinePivots kScreenPivots{0.001, 0.005};
// Margin around the view within which the screen makes dashes, hatches and
// fill symbols (a fill symbol reaches less far from its node).
constexpr double kViewMargin = 64.0;
// How far beyond the view the fill's window may take a node inside the
// outline: the margin, two spacings of slack and the even rows' shift.
constexpr double kFillReach =
    kViewMargin + 3 * (kScreenFillDx < 0 ? -kScreenFillDx : kScreenFillDx) + 2 * kScreenFillDy;

bool VerticesValid(const TPOLYGON& a, std::span<const TPOINT> points) {
  if (a.count < 2 || static_cast<size_t>(a.count) > a.vertices.size()) return false;
  for (int32_t i = 0; i < a.count; ++i)
    if (a.vertices[i] < 0 || static_cast<size_t>(a.vertices[i]) >= points.size()) return false;
  return true;
}

const LineRow& RowOf(int32_t symbol) {
  const LineRow* row = FindAreaRow(symbol);
  return row ? *row : PlainAreaRow();
}

// The working lists of one area's body, kept from area to area.
struct AreaScratch {
  std::vector<WalkPoint> vertices, curve, parallel;
  std::vector<double> spline, fillX, fillY;
  std::vector<FillCut> cuts;
};

// What one area's steps work on, on either side: its vertices (as many as
// the body keeps), its shape, and its own curve, computed when first needed;
// and the steps that are the same on both sides.
class AreaSteps : public StepTarget {
 public:
  AreaSteps(const TPOLYGON& a, AreaScratch& s) : a_(a), n_(a.count), shape_(a.shape), lists_(s) {}
  int n() const { return n_; }
  // Shape 1 of more than three vertices walks its spline, shape 2 of three
  // or more its circle (when the first three vertices make one); any other
  // area its vertices.
  int Shape() const { return n_ >= 3 && (shape_ == 1 || shape_ == 2) ? shape_ : 0; }
  bool Smooth() const { return Shape() == 1 && n_ > 3; }

  int32_t VertexCount() const override { return n_; }
  void CurveOrPolyline() override {
    if (shape_ == 1 || shape_ == 2)
      CurvePoints();
    else
      VertexPolyline();
  }
  void LimitCount(int32_t n) override {
    n_ = n;
    smooth_ = false;
    lists_.vertices.resize(n);
    circle_ = 0;
  }
  bool FigureVertices(int n, WalkPoint* out) override {
    if (n > n_) return false;
    for (int i = 0; i < n; ++i) out[i] = {lists_.vertices[i].x, lists_.vertices[i].y};
    return true;
  }
  // The body takes the area as a polyline from here on (the record keeps
  // its shape).
  void StraightShape() override {
    shape_ = 0;
    smooth_ = false;
    circle_ = 0;
  }

 protected:
  // The spline through the vertices, computed once.
  std::span<const WalkPoint> SmoothCurve(const SplinePivots& pivots) {
    if (!smooth_) {
      qv::SmoothCurvePoints(lists_.vertices, lists_.curve, lists_.spline, pivots);
      smooth_ = true;
    }
    return lists_.curve;
  }
  // The walk's x and y apart, for the fill; whether every point lies within
  // the box.
  bool FillOutline(std::span<const WalkPoint> walk, const WalkBounds& box = kPixelBox) {
    lists_.fillX.resize(walk.size());
    lists_.fillY.resize(walk.size());
    bool within = true;
    for (size_t i = 0; i < walk.size(); ++i) {
      lists_.fillX[i] = walk[i].x;
      lists_.fillY[i] = walk[i].y;
      within &= InBox(walk[i], box);
    }
    return within;
  }

  const TPOLYGON& a_;
  int n_;
  int32_t shape_;  // the shape the body works with
  bool smooth_ = false;  // the spline is computed
  int circle_ = 0;       // 0 not yet computed, 1 made, -1 none

 private:
  AreaScratch& lists_;
};

// ---- The screen ---------------------------------------------------------------

struct ScreenAreaScratch : AreaScratch {
  std::vector<WalkPoint> cutOutline, cutWork;
  ScreenScratch out;
};

class ScreenArea final : public AreaSteps {
 public:
  ScreenArea(DeviceContext& dc, const ViewState& view, int H, int W,
             std::span<const TPOINT> points, const TPOLYGON& a, ScreenAreaScratch& s)
      : AreaSteps(a, s), dc_(dc), view_(view), H_(H), points_(points), s_(s) {
    s_.vertices.resize(n_);
    for (int i = 0; i < n_; ++i) {
      const TPOINT& p = points[a.vertices[i]];
      s_.vertices[i] = {ScreenXf(view, p.east), ScreenYf(view, H, p.north)};
    }
    clip_ = {W, H};
    bounds_ = WalkBounds{0, 0, double(W), double(H)}.Grown(kViewMargin);
    box_ = {bounds_.minX, bounds_.minY, bounds_.maxX, bounds_.maxY};
  }

  FigureSide Side() const override { return FigureSide::Screen; }
  double Unit() const override { return 5.0; }
  double Width() const override { return a_.width * view_.ViewScale; }
  double WidthFromMetres(double metres) const override { return metres * view_.ViewScale; }

  // The outline by shape, drawn.
  void BaseLine() override {
    if (Smooth() || Circle())
      DrawWalkPolyline(dc_, Walk(), s_.out);
    else
      VertexPolyline();
  }
  // The curve computed; a smooth curve of two or three vertices draws its
  // straight outline all the same.
  void CurvePoints() override {
    if (shape_ == 1 && !Smooth()) VertexPolyline();
    Walk();
  }
  void VertexPolyline() override { DrawWalkPolyline(dc_, s_.vertices, s_.out); }
  void Ticks(std::span<const TickSeries> series) override {
    TickWalkOptions o;
    o.turn = kScreenTurn;
    o.lastStrokeToVertex = true;
    o.clip = &clip_;  // each segment clipped to the view, as the areas' ticks are
    o.minSpacing = kMinScreenSpacing;
    DrawTickSeries(dc_, Walk(), series, o);
  }
  void Dashes(double dash, double gap) override {
    DashWalkOptions o;
    o.truncateStart = true;
    o.bounds = &bounds_;
    o.minPeriod = kMinScreenSpacing;
    DrawDashPattern(dc_, Walk(), dash, gap, o);
  }
  // An area of three vertices has no parallel.
  void Parallel(double d) override {
    if (n_ == 3) return;
    const std::span<const WalkPoint> walk = Walk();
    if (OffsetWalk(walk, d, kScreenTurn, s_.parallel))
      DrawOffsetPieces(dc_, walk, d, s_.parallel, s_.out);
  }
  // The last parallel's two ends tied to the first two vertices.
  void TiesToEnds() override {
    if (s_.parallel.size() < 2 || n_ < 2) return;
    DrawPixelSegment(dc_, s_.parallel.front(), s_.vertices[0]);
    DrawPixelSegment(dc_, s_.parallel.back(), s_.vertices[1]);
  }
  const FigureBox* FigureView() const override { return &box_; }
  // A figure's polylines and circles in the order of its steps, so a
  // white-filled circle covers only what was drawn before it.
  void Polylines(const FigurePaths& paths) override {
    for (int i = 0; i < paths.Count(); ++i) {
      if (paths.IsCircle(i))
        DrawPixelEllipse(dc_, paths.At(i)[0], paths.At(i)[1]);
      else
        DrawWalkPolyline(dc_, {paths.At(i), static_cast<size_t>(paths.Size(i))}, s_.out);
    }
  }
  // A circle whose vertices make none is drawn as a polyline.
  int32_t DrawnShape() const override { return shape_; }

  // Whether the area can touch the surface: its outline and vertices grown
  // by its decorations' reach, and by at least as far as the fill's window
  // takes nodes beyond the view (so an area left out would have drawn no
  // fill symbol, nor chosen any brush or font for one).
  bool MayShow(std::span<const Step> steps) {
    const int W = dc_.Width(), H = dc_.Height();
    if (W <= 0 || H <= 0) return true;
    ScreenExtent e;
    e.Add(s_.vertices);
    const double span = e.Span();
    e.Add(Walk());
    const double reach =
        ScreenStepsReach(steps, Unit(), Width(), view_.ViewScale, span, kMaxMitre);
    return e.MayShow(std::max(reach, kFillReach), W, H);
  }

  // The fill symbols inside the outline, near the view, at their unrounded
  // pixels.  An outline that leaves the pixel box is cut to it (CutChain)
  // and the lattice kept to the box, so the nodes near the view are placed
  // and told inside as by the whole outline however far its points lie.
  void Fill(int32_t symbol) {
    const std::span<const WalkPoint> walk = Walk();
    const bool within = FillOutline(walk);
    const FillLattice l = MakeFillLatticeWithin(s_.fillX, s_.fillY, kScreenFillDx, kScreenFillDy,
                                                kPixelBox.minX, kPixelBox.minY, kPixelBox.maxX,
                                                kPixelBox.maxY);
    if (!within) {
      CutChain(walk, kPixelBox, s_.cutOutline, s_.cutWork);
      FillOutline(s_.cutOutline);
    }
    const FillWindow win = FillWindowWithin(l, box_.minX, box_.minY, box_.maxX, box_.maxY);
    ForEachFillNode(l, win, s_.fillX, s_.fillY, s_.cuts,
                    [&](double x, double y) { DrawPointSymbol(dc_, x, y, symbol); });
  }

 private:
  bool Circle() {
    if (Shape() != 2) return false;
    if (circle_ == 0) {
      // The whole-pixel projection of the first three vertices.
      WalkPoint p[3];
      for (int i = 0; i < 3; ++i) {
        const TPOINT& q = points_[a_.vertices[i]];
        p[i] = WholePixel(view_, H_, q.north, q.east);
      }
      Circle3 c;
      if (!CircleThrough(p[0], p[1], p[2], c)) {
        circle_ = -1;
      } else {
        // Clockwise as seen (the angle growing, y down) when the third
        // vertex lies on the right of the first two, else the other way.
        const bool clockwise =
            SignedDistanceToLine(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y) >= 0;
        CirclePoints(c, 3.14159 * (1.0 / 180) * 10, 37, !clockwise, s_.curve);
        circle_ = 1;
      }
    }
    return circle_ > 0;
  }
  std::span<const WalkPoint> Walk() {
    if (Smooth()) return SmoothCurve(kScreenPivots);
    if (Circle()) return s_.curve;
    return s_.vertices;
  }

  DeviceContext& dc_;
  const ViewState& view_;
  int H_;
  std::span<const TPOINT> points_;
  ScreenAreaScratch& s_;
  ViewClip clip_;
  WalkBounds bounds_;
  FigureBox box_;
};

// ---- DXF ----------------------------------------------------------------------

struct DxfAreaScratch : AreaScratch {
  std::vector<WalkPoint> walk;
  std::vector<DxfPoint> entity;
  DxfSplineScratch splineEntity;
};

class DxfArea final : public AreaSteps {
 public:
  DxfArea(DxfWriter& w, const SymbolDxfOptions& o, std::span<const TPOINT> points,
          const TPOLYGON& a, double u, DxfAreaScratch& s)
      : AreaSteps(a, s), w_(w), o_(o), u_(u), s_(s) {
    s_.vertices.resize(n_);
    for (int i = 0; i < n_; ++i) {
      const TPOINT& p = points[a.vertices[i]];
      s_.vertices[i] = {p.east, p.north};
    }
  }

  FigureSide Side() const override { return FigureSide::Dxf; }
  double Unit() const override { return u_; }
  double Width() const override { return a_.width; }
  double WidthFromMetres(double metres) const override { return metres; }

  // The outline by shape on the area's layer: the curve, the circle or the
  // vertex polyline.
  void BaseLine() override {
    if (Smooth())
      Polyline(Walk());
    else if (Circle())
      Polyline(s_.curve);
    else
      VertexPolyline();
  }
  void CurvePoints() override { Walk(); }
  void VertexPolyline() override { Polyline(s_.vertices); }
  // The area walks its own curve already.
  void SmoothCurvePoints() override {}
  void Ticks(std::span<const TickSeries> series) override {
    WriteDxfTickSeries(w_, a_.layer, a_.colour, Walk(), series, TickOptions());
  }
  void Parallel(double d) override {
    if (OffsetWalk(Walk(), d, kGroundTurn, s_.parallel)) Polyline(s_.parallel);
  }
  void TiesToEnds() override {
    if (s_.parallel.size() < 2 || n_ < 2) return;
    const WalkPoint l0[2] = {s_.parallel.front(), s_.vertices[0]};
    const WalkPoint l1[2] = {s_.parallel.back(), s_.vertices[1]};
    Polyline(l0);
    Polyline(l1);
  }
  // A figure's polylines and circles in the order of its steps.
  void Polylines(const FigurePaths& paths) override {
    for (int i = 0; i < paths.Count(); ++i) {
      if (paths.IsCircle(i)) {
        const WalkPoint a = paths.At(i)[0], b = paths.At(i)[1];
        WriteDxfCircle(w_, a_.layer, a_.colour, a.x, a.y, b.x, b.y, 0.0);
      } else {
        Polyline({paths.At(i), static_cast<size_t>(paths.Size(i))});
      }
    }
  }
  // A circle's outline is not written where the row says so; its
  // decorations still follow it.
  int32_t DrawnShape() const override { return Shape(); }
  // The whole outline as one entity with the linetype at the scale: the
  // SPLINE through the vertices of a smooth curve (an LWPOLYLINE with
  // "SPLINE->PLINE") or the LWPOLYLINE of the vertices, last to first, on
  // layer "0" without a colour; a circle its 361-point LWPOLYLINE on the
  // area's layer.
  void Entity(double scale) override {
    if (Circle()) {
      Polyline(s_.curve);
      return;
    }
    s_.entity.resize(n_);
    for (int i = 0; i < n_; ++i)
      s_.entity[i] = {s_.vertices[n_ - 1 - i].x, s_.vertices[n_ - 1 - i].y};
    const std::string linetype = w_.ctx().DxfLinetypeName;
    if (Shape() == 1 && !o_.splineToPolyline)
      WriteDxfSpline(w_, kDxfOutlineLayer, 0, linetype, scale, s_.entity, s_.splineEntity);
    else
      WriteDxfLinePolyline(w_, kDxfOutlineLayer, 0, linetype, scale, s_.entity);
  }
  void Bylayer() override { w_.ctx().DxfLinetypeName = "BYLAYER"; }
  void PolylineWidthZero() override { w_.ctx().DxfPolylineWidth = 0.0; }

  // The fill over the outline the body ends with (the lattice of the
  // estimate when the body kept every vertex).
  void Fill() {
    if (!lattice_ || n_ != latticeCount_) Lattice();
    const FillLattice& l = *lattice_;
    ForEachFillNode(l, WholeFillWindow(l), s_.fillX, s_.fillY, s_.cuts, [&](double x, double y) {
      if (o_.tables)
        WriteDxfPointSymbol(w_, *o_.tables, a_.layer, a_.colour, y, x, 0.0, a_.fillSymbol);
    });
  }

  // The entities the fill, the hatches and the ticks of a body would make
  // at most.
  double Work(std::span<const Step> steps) {
    const FillLattice& l = Lattice();  // fills the outline's x and y first
    const FillWork fill = EstimateFillWork(l, s_.fillX);
    const double work = fill.nodes + fill.cuts +
                        DxfStepsWork(steps, Walk(), s_.vertices, u_, a_.width);
    return std::isfinite(work) ? work : HUGE_VAL;
  }

 private:
  // The circle through the first three vertices: 361 points
  // counterclockwise (the entity), and its walk in the turning sense of
  // the vertices, so decorations lie on the side they lie on the screen.
  bool Circle() {
    if (Shape() != 2) return false;
    if (circle_ == 0) {
      Circle3 c;
      const WalkPoint* v = s_.vertices.data();
      if (!CircleThrough(v[0], v[1], v[2], c)) {
        circle_ = -1;
      } else {
        const double step = 3.14159 / 180;
        CirclePoints(c, step, 361, false, s_.curve);
        const bool clockwise =
            SignedDistanceToLine(v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y) < 0;
        s_.walk.assign(s_.curve.begin(), s_.curve.end());
        if (clockwise) std::reverse(s_.walk.begin(), s_.walk.end());
        circle_ = 1;
      }
    }
    return circle_ > 0;
  }
  std::span<const WalkPoint> Walk() {
    if (Smooth()) return SmoothCurve(SplinePivots{});
    if (Circle()) return s_.walk;
    return s_.vertices;
  }
  const FillLattice& Lattice() {
    FillOutline(Walk());
    lattice_ = MakeFillLattice(s_.fillX, s_.fillY, kDxfFillDx * u_, kDxfFillDy * u_);
    latticeCount_ = n_;
    return *lattice_;
  }
  TickWalkOptions TickOptions() const {
    TickWalkOptions o;
    o.turn = kGroundTurn;
    o.lastStrokeToVertex = false;
    o.minSpacing = kMinDxfSpacingPerUnit * u_;
    return o;
  }
  void Polyline(std::span<const WalkPoint> pts) {
    WriteDxfWalkPolyline(w_, a_.layer, a_.colour, pts);
  }

  DxfWriter& w_;
  const SymbolDxfOptions& o_;
  double u_;
  DxfAreaScratch& s_;
  std::optional<FillLattice> lattice_;
  int latticeCount_ = 0;
};

// u of the output scale; 0 when it is not a sane size.
double SizeUnit(double outputScale) {
  const double u = outputScale * 0.001;
  return std::isfinite(u) && u > 0 ? u : 0.0;
}

}  // namespace

bool DrawAreaFeature(DeviceContext& dc, const ViewState& view, int viewHeight, int viewWidth,
                     std::span<const TPOINT> points, const TPOLYGON& area) {
  if (area.deleted == 1 || !VerticesValid(area, points)) return false;
  thread_local ScreenAreaScratch scratch;
  ScreenArea s(dc, view, viewHeight, viewWidth, points, area, scratch);
  const std::vector<Step>& steps = RowOf(area.symbol).screen;
  if (!s.MayShow(steps)) return true;
  RunSteps(steps, s);
  s.Fill(area.fillSymbol);
  return true;
}

bool WriteAreaFeatureDxf(DxfWriter& w, const SymbolDxfOptions& options, const TPOLYGON& area) {
  if (area.deleted == 1 || !w.map()) return false;
  const std::span<const TPOINT> points = w.map()->PointArray;
  if (!VerticesValid(area, points)) return false;
  const double u = SizeUnit(w.ctx().DxfOutputScale);
  if (u == 0) return false;
  const std::vector<Step>& steps = RowOf(area.symbol).dxf;
  thread_local DxfAreaScratch scratch;
  DxfArea a(w, options, points, area, u, scratch);
  if (!(a.Work(steps) <= kMaxAreaDxfEntities)) return false;
  DxfContext& ctx = w.ctx();
  ctx.DxfPolylineWidth = area.width;
  const int32_t code = options.tables ? options.tables->LineCode(area.symbol) : 0;
  ctx.DxfLinetypeName = code == 0 ? std::string("BYLAYER") : std::to_string(code);
  RunSteps(steps, a);
  a.Fill();
  return true;
}

std::string CheckAreaFeatureDxf(std::span<const TPOINT> points, double outputScale,
                                const TPOLYGON& area, int index) {
  if (area.deleted == 1 || !VerticesValid(area, points)) return {};
  const double u = SizeUnit(outputScale);
  if (u == 0) return {};
  OutputSink sink;
  DxfContext ctx;
  DxfWriter w(sink, ctx);
  const SymbolDxfOptions none;
  thread_local DxfAreaScratch scratch;
  DxfArea a(w, none, points, area, u, scratch);
  if (a.Work(RowOf(area.symbol).dxf) <= kMaxAreaDxfEntities) return {};
  return "第 " + std::to_string(index + 1) + " 个面的填充符号或晕线超过 " +
         std::to_string(static_cast<long long>(kMaxAreaDxfEntities)) +
         " 个 (可能有顶点远离测区), 不能写入DXF";
}

}  // namespace qv
