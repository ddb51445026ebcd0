#include "symbols/view_reach.h"

#include <algorithm>
#include <vector>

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

}  // namespace qv
