// The steps of a line symbol's body, in the notation the symbols are told
// in, and the one engine that runs them.  A body is a text of steps
// separated by semicolons, read once into a list of steps:
//
//   screen: base line; curve points only; curve points only, when n >= 3;
//           curve points only, or the Polyline of a polyline;
//           a Polyline through all vertices, whatever the shape;
//           w := max(w, 1.5u); w := max(1.435 x ViewScale, 3);
//           ticks (alpha, beta, start, side, length, spacing), (...);
//           dashes 10/5; parallel -w; count := 2; ties to the ends;
//           shape := 0 (a local value); base line, shapes 1 and 2 only;
//           and the figures by name (hatched band, ...)
//   DXF:    one entity; one entity, linetype scale 1.0; linetype BYLAYER;
//           DxfPolylineWidth := 0; wm := max(wm, 2.5s); dxf base line;
//           dxf curve points only; smooth-curve points; dxf ticks (...);
//           dxf base line, except an arc (its points only);
//           dxf parallel wm; one polyline through all vertices, whatever
//           the shape; count := 2; ties to the ends; the figures by name;
//           "as row N" takes row N's DXF body.
//
// Sizes are pixels (screen) or drawing units (DXF), written with the size
// unit (u = 5 px on the screen, s in DXF) and the width (w in pixels on the
// screen, wm in drawing units in DXF): "1.5u", "w + 7", "1.414213562w",
// "0.258819045 x 2w", "wm / 1.414213".  Angles are degrees, turning
// clockwise as seen from the line's direction of travel (90: right-hand
// side).
//
// The engine keeps the body's working values (the width, the count of
// vertices the body still uses) for the one call: nothing is written back
// into the record.  What a step draws or writes is done by a StepTarget,
// which knows the feature (a line or an area), its primitives and its
// output; the engine never knows which symbol it serves.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "symbols/line_figures.h"
#include "symbols/vertex_figures.h"

namespace qv {

// c + unit x (u or s) + width x (w or wm).
struct StepSize {
  double c = 0, unit = 0, width = 0;
  double Eval(double unitValue, double widthValue) const {
    return c + unit * unitValue + width * widthValue;
  }
  bool operator==(const StepSize&) const = default;
};

struct TickTuple {
  double alpha = 0, beta = 0;
  StepSize start, side, length, spacing;
  bool operator==(const TickTuple&) const = default;
};

enum class FigureId : uint8_t {
  HatchedBand,
  DoubleBorderedHatchedBand,
  RuledRectangle,
  ParallelPair,
  BandWithChevron,
  FlaredDoubleLine,
  FlaredDoubleLineCrossed,
  FlaredSegment,
  FlaredDoubleLineBarredEnds,
  FlaredSegmentBarredEnds,
  CircledHatchedBand,
  VertexCirclesWithDoubleArrows,
  VertexCirclesWithArrows,
  VertexCirclesWithDots,
  VertexBoxes,
  VertexSquares,
  SmallVertexSquares,
  DirectionArrow,
  DirectionArrowLeftBarbFirst,
  FeatheredDirectionArrow,
  VertexHashMarks,
};

enum class StepKind : uint8_t {
  BaseLine,           // base line / dxf base line, by shape
  CurvePoints,        // curve points only / dxf curve points only, by shape
  CurvePointsFrom,    // curve points only when n >= count
  CurveOrPolyline,    // curve points only, but a polyline draws its Polyline (areas)
  SmoothCurvePoints,  // the smooth curve's points whatever the shape (DXF)
  VertexPolyline,     // one polyline through all vertices whatever the shape
  WidthFloor,         // w := max(w, a)
  WidthMetres,        // w := a x ViewScale on the screen, wm := a in DXF (a in metres)
  Ticks,
  Dashes,             // dash a, gap b
  Parallel,           // offset a, > 0 on the right-hand side
  Count,              // count := min(count, n) for the steps that follow
  TiesToEnds,         // the last parallel's two ends tied to vertices 1 and 2
  Figure,
  Entity,             // one entity at the linetype scale a
  Bylayer,            // linetype BYLAYER
  PolylineWidthZero,  // DxfPolylineWidth := 0
  StraightShape,      // shape := 0: the steps that follow walk the vertices straight
  CurveLine,          // the base line of a curve or an arc; nothing for a polyline
  BaseLineUnlessArc,  // the base line, or for an arc only its points
  VertexFigure,       // a figure drawn from the vertices themselves (vertex_figures.h)
};

struct Step {
  StepKind kind = StepKind::BaseLine;
  FigureId figure = FigureId::HatchedBand;
  VertexFigureId vertexFigure = VertexFigureId::FlaredDoubleLineWithRungs;
  int32_t count = 0;
  StepSize a, b;
  std::vector<TickTuple> ticks;
  bool operator==(const Step&) const = default;
};

enum class StepSide { Screen, Dxf };

// Reads a body; throws std::invalid_argument naming the step it cannot read.
// resolveRow gives the DXF steps of an earlier row for "as row N" (null: not
// allowed).
using RowResolver = const std::vector<Step>* (*)(int row, const void* ctx);
std::vector<Step> ParseSteps(std::string_view text, StepSide side,
                             RowResolver resolveRow = nullptr, const void* ctx = nullptr);

// At most this many tick series in one step.
constexpr int kMaxTickSeries = 16;

// What the steps draw or write with.  The screen side implements the screen
// steps, the DXF side the DXF steps; the engine calls only the steps that its
// body holds.
class StepTarget {
 public:
  virtual ~StepTarget() = default;
  virtual FigureSide Side() const = 0;
  // The size unit (u = 5 px on the screen, s in DXF) and the width at the
  // start of the body (w or wm).
  virtual double Unit() const = 0;
  virtual double Width() const = 0;
  // A width in metres as the body's width (pixels on the screen).
  virtual double WidthFromMetres(double metres) const = 0;
  virtual int32_t VertexCount() const = 0;

  virtual void BaseLine() = 0;
  virtual void CurvePoints() = 0;
  // The curve's points for a curve; the Polyline through the vertices for a
  // polyline.
  virtual void CurveOrPolyline() { CurvePoints(); }
  virtual void VertexPolyline() = 0;
  // The shape the line is drawn with (0 polyline, 1 smooth curve, 2 arc),
  // and from now on the polyline through the vertices: the later steps walk
  // the vertices straight.
  virtual int32_t DrawnShape() const { return 0; }
  virtual void StraightShape() {}
  virtual void Ticks(std::span<const TickSeries> series) = 0;
  virtual void Parallel(double d) = 0;
  // Later steps use only the first n vertices.
  virtual void LimitCount(int32_t n) = 0;
  virtual void TiesToEnds() = 0;
  // The first n vertices (floating pixels on the screen, east and north in
  // DXF); false when the feature has fewer or one cannot be read.
  virtual bool FigureVertices(int n, WalkPoint* out) = 0;
  // The box figures generate their strokes for (null: every stroke).
  virtual const FigureBox* FigureView() const { return nullptr; }
  // A figure's paths: polylines, and circles where a path is marked round.
  virtual void Polylines(const FigurePaths& paths) = 0;

  // Screen only.
  virtual void Dashes(double dash, double gap) {}
  // DXF only.
  virtual void SmoothCurvePoints() {}
  virtual void Entity(double linetypeScale) {}
  virtual void Bylayer() {}
  virtual void PolylineWidthZero() {}
};

// Runs a body's steps on the target.  Sizes that come out non-finite, and
// tick series whose spacing is not positive, are left out.
void RunSteps(std::span<const Step> steps, StepTarget& target);

// The figure with its vertices read from the target, onto paths (cleared
// first); false when the target has too few vertices.
bool BuildFigure(FigureId id, StepTarget& target, FigurePaths& paths);
int FigureVertexCount(FigureId id);

}  // namespace qv
