// Whether a line's or an area's screen drawing can touch the view: the box
// of everything the feature's walk passes (its vertices, its curve) grown by
// how far its symbol's decorations reach from that walk.  The map redraw
// leaves out a feature that cannot touch the view, so a zoomed-in map costs
// what it shows; the bounds are generous, never tight, so the picture is
// the same as when every feature is drawn.
//
// What the decorations reach, in pixels, from the walk or the vertices:
//   ticks     |side| + |length| (a stroke from its walk point, or a circle);
//   dashes    nothing (pieces of the walk);
//   parallel  |d| times the mitre factor of the walk (the corner point of an
//             offset line lies up to that many offsets from its walk point);
//   figures   twice the span of the vertices and 64 pixels (bands, hatches,
//             flares and marks are built from the first vertices, at most
//             their distances apart, with sizes of a few pixels).
//
// In DXF, where nothing bounds the work by a view, the same steps tell how
// many entities a feature's marks would make at most (DxfStepsWork), so the
// export can refuse a feature that would write millions (a vertex far from
// the survey) before it writes anything.
#pragma once

#include <cmath>
#include <span>

#include "symbols/line_steps.h"
#include "symbols/walker.h"

namespace qv {

// A box of screen points; a point that is not finite makes it unbounded
// (such a point may be drawn anywhere).
struct ScreenExtent {
  double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
  bool unbounded = false;

  void Add(WalkPoint p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      unbounded = true;
      return;
    }
    if (p.x < minX) minX = p.x;
    if (p.x > maxX) maxX = p.x;
    if (p.y < minY) minY = p.y;
    if (p.y > maxY) maxY = p.y;
  }
  void Add(std::span<const WalkPoint> pts) {
    for (const WalkPoint& p : pts) Add(p);
  }
  // The length of the box's diagonal (0 when empty).
  double Span() const {
    return maxX >= minX ? std::sqrt((maxX - minX) * (maxX - minX) + (maxY - minY) * (maxY - minY))
                        : 0.0;
  }
  // Whether the box grown by reach (and a few pixels for whole-pixel
  // rounding and the pen) meets a width x height surface.
  bool MayShow(double reach, int width, int height) const;
};

// The reach of a body's screen steps beyond the walk, with the body's size
// unit and starting width (as RunSteps takes them) and the view scale for
// widths in metres.  vertexSpan is the diagonal of the vertices' box, mitre
// the mitre factor of the walk (OffsetMitreFactor) for the parallels;
// *parallel tells whether the body has one.  HUGE_VAL when a size is not
// finite.
double ScreenStepsReach(std::span<const Step> steps, double unit, double width, double viewScale,
                        double vertexSpan, double mitre, bool* parallel = nullptr);

// How far the corner points of a walk's offset line lie from their walk
// points, per unit of offset (at least 1, at most about kMaxMitre).
double OffsetMitreFactor(std::span<const WalkPoint> walk);

// The entities a body's DXF steps would write at most by their marks along
// the walk: every tick series its walk's length over its spacing (at least
// kMinDxfSpacingPerUnit x unit) and a stroke per walk point; a figure twice
// the span of the first three vertices over the unit; a vertex figure that
// span over the unit and 24 per vertex.  The width starts at width and
// follows the width floors.  HUGE_VAL when the sum is not finite.
double DxfStepsWork(std::span<const Step> steps, std::span<const WalkPoint> walk,
                    std::span<const WalkPoint> vertices, double unit, double width);

// Whether the body has a step that DxfStepsWork counts.
bool DxfStepsMark(std::span<const Step> steps);

}  // namespace qv
