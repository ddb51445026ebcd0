#include "symbols/view_reach.h"

#include <algorithm>
#include <vector>

#include "core/geometry.h"
#include "symbols/line_primitives.h"

namespace qv {

namespace {

// Room for truncation to whole pixels and the pen's own width.
constexpr double kPixelSlack = 4.0;
// What a figure adds to twice the span of its vertices.
constexpr double kFigureReach = 64.0;

bool Finite(double v) { return std::isfinite(v); }

}  // namespace

bool ScreenExtent::MayShow(double reach, int width, int height) const {
  if (unbounded || !Finite(reach)) return true;
  if (!(maxX >= minX)) return false;  // nothing to draw
  const double m = reach + kPixelSlack;
  return maxX + m >= 0 && minX - m < width && maxY + m >= 0 && minY - m < height;
}

double ScreenStepsReach(std::span<const Step> steps, double unit, double width, double viewScale,
                        double vertexSpan, double mitre, bool* parallel) {
  if (!Finite(width)) width = 0;
  auto eval = [&](const StepSize& v) { return v.Eval(unit, width); };
  double reach = 0;
  auto widen = [&](double r) { reach = Finite(r) ? std::max(reach, r) : HUGE_VAL; };
  for (const Step& s : steps) {
    switch (s.kind) {
      case StepKind::WidthFloor: {
        const double floor = eval(s.a);
        if (Finite(floor) && width < floor) width = floor;
        break;
      }
      case StepKind::WidthMetres: {
        const double v = s.a.c * viewScale;
        width = Finite(v) ? v : 0;
        break;
      }
      case StepKind::Ticks:
        for (const TickTuple& t : s.ticks) widen(std::fabs(eval(t.side)) + std::fabs(eval(t.length)));
        break;
      case StepKind::Parallel:
        if (parallel) *parallel = true;
        widen(std::fabs(eval(s.a)) * mitre);
        break;
      case StepKind::Figure:
      case StepKind::VertexFigure:
        widen(2 * vertexSpan + kFigureReach);
        break;
      default:
        break;
    }
  }
  return reach;
}

double OffsetMitreFactor(std::span<const WalkPoint> walk) {
  thread_local std::vector<WalkPoint> offset;
  double factor = 1;
  if (!OffsetWalk(walk, 1.0, kScreenTurn, offset)) return factor;
  for (size_t i = 0; i < walk.size(); ++i) {
    const double dx = offset[i].x - walk[i].x, dy = offset[i].y - walk[i].y;
    factor = std::max(factor, std::sqrt(dx * dx + dy * dy));
  }
  // A non-finite distance (a walk beyond the range of doubles) is no bound.
  return Finite(factor) ? factor * (1 + 1e-9) : HUGE_VAL;
}

double DxfStepsWork(std::span<const Step> steps, std::span<const WalkPoint> walk,
                    std::span<const WalkPoint> vertices, double unit, double width) {
  double length = 0;
  for (size_t i = 0; i + 1 < walk.size(); ++i)
    length += Distance(walk[i].x, walk[i].y, walk[i + 1].x, walk[i + 1].y);
  // The figures hatch across their first three vertices, at least a unit
  // apart.
  const int n = static_cast<int>(vertices.size());
  double span = 0;
  for (int i = 0; i < std::min(n, 3); ++i)
    for (int j = 0; j < i; ++j)
      span += Distance(vertices[i].x, vertices[i].y, vertices[j].x, vertices[j].y);
  double work = 0, w = width;
  for (const Step& s : steps) {
    if (s.kind == StepKind::WidthFloor) w = std::max(w, s.a.Eval(unit, w));
    if (s.kind == StepKind::Ticks)
      for (const TickTuple& t : s.ticks) {
        const double p = std::max(t.spacing.Eval(unit, w), kMinDxfSpacingPerUnit * unit);
        work += length / p + double(walk.size());
      }
    if (s.kind == StepKind::Figure) work += 2 * span / unit;
    // The rungs of a band every 1.6 s at least, and a few entities on every
    // vertex.
    if (s.kind == StepKind::VertexFigure) work += span / unit + 24.0 * n;
  }
  return Finite(work) ? work : HUGE_VAL;
}

bool DxfStepsMark(std::span<const Step> steps) {
  for (const Step& s : steps)
    if (s.kind == StepKind::Ticks || s.kind == StepKind::Figure ||
        s.kind == StepKind::VertexFigure)
      return true;
  return false;
}

}  // namespace qv
