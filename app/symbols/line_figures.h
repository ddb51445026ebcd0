// The line figures that need their own geometry: a band hatched across, the
// same band inside a double border, a rectangle ruled in both directions, a
// pair of parallel segments, a band with a chevron, a double line with
// flared ends (with or without a middle cross line) and a segment with
// flared ends.  Each is one function with its screen side and its DXF side,
// computed from the line's first vertices into a list of polylines; the
// caller draws them (truncated to pixels) or writes them (one LWPOLYLINE
// each).
//
// Coordinates: on the screen floating pixels (x right, y down), in DXF
// (east, north).  Turns are told clockwise as seen on the map from the
// direction of the first vertex towards the second: on the screen the
// direction's azimuth plus the turn, in DXF minus it.  Offsets across a
// line use OffsetSegment and SignedDistanceToLine, which agree on their
// side in both coordinate systems.
#pragma once

#include <cstdint>
#include <vector>

#include "symbols/walker.h"

namespace qv {

// Polylines in order: points of polyline i are points[ends[i-1] .. ends[i]).
struct FigurePaths {
  std::vector<WalkPoint> points;
  std::vector<int32_t> ends;

  // Path i is a circle when round[i] is set: its two points are the corners
  // of the box it fills (on the screen the Ellipse's box, in DXF a CIRCLE on
  // the box's middle with half its width as radius).  round may be shorter
  // than ends: the paths beyond it are polylines.
  std::vector<uint8_t> round;

  void Clear() {
    points.clear();
    ends.clear();
    round.clear();
  }
  bool IsCircle(int i) const { return i < static_cast<int>(round.size()) && round[i]; }
  // The circle of radius r at c.
  void AddCircle(WalkPoint c, double r) { AddEllipseBox({c.x - r, c.y - r}, {c.x + r, c.y + r}); }
  void AddEllipseBox(WalkPoint a, WalkPoint b) {
    Add({a, b});
    round.resize(ends.size());
    round.back() = 1;
  }
  int Count() const { return static_cast<int>(ends.size()); }
  int Begin(int i) const { return i == 0 ? 0 : ends[i - 1]; }
  int Size(int i) const { return ends[i] - Begin(i); }
  const WalkPoint* At(int i) const { return points.data() + Begin(i); }
  void Add(std::initializer_list<WalkPoint> pts) {
    points.insert(points.end(), pts.begin(), pts.end());
    ends.push_back(static_cast<int32_t>(points.size()));
  }
};

// A box the strokes of a hatch are generated for: strokes wholly outside it
// are left out (they would not show).  Screen figures pass the view plus a
// margin, so a deep zoom generates only what can be seen.
struct FigureBox {
  double minX, minY, maxX, maxY;
};

enum class FigureSide { Screen, Dxf };

struct FigureFrame {
  FigureSide side = FigureSide::Screen;
  double s = 1.0;                   // DXF size unit (drawing units per map millimetre)
  const FigureBox* view = nullptr;  // null: every stroke
};

// At most this many strokes are written per series of a DXF figure, so a
// band of absurd length cannot fill the disc.
constexpr int64_t kMaxFigureStrokes = 1000000;

// Each figure reads v[0], v[1], v[2] (the segment figure only v[0], v[1])
// and appends its polylines to out.

// A band on the side v2-v3 reaching to the parallel through v1, open on the
// side at v2, hatched across from the side at v3 towards the side at v2:
// 4 px apart on the screen, s apart in DXF.
void HatchedBand(const FigureFrame& f, const WalkPoint v[3], FigurePaths& out);
// A double border (two lines 2 px / 2s apart along v2-v3, and again at the
// distance of v1 from v2, joined at the v2 end) around the hatched band from
// v2-v3 to the inner border.
void DoubleBorderedHatchedBand(const FigureFrame& f, const WalkPoint v[3], FigurePaths& out);
// The closed rectangle on v1-v2 reaching to the parallel through v3, ruled
// parallel to v1-v2 (5 px / s apart) and parallel to its end at v2 (10 px /
// 2s apart).
void RuledRectangle(const FigureFrame& f, const WalkPoint v[3], FigurePaths& out);
// The segment v1-v2 and its parallel through v3 (drawn backwards).
void ParallelPair(const FigureFrame& f, const WalkPoint v[3], FigurePaths& out);
// The closed band on v2-v3 reaching to the parallel through v1, with a
// chevron from v2 to the middle of the end at v3 and back to the far
// corner, and a bar across the chevron.
void BandWithChevron(const FigureFrame& f, const WalkPoint v[3], FigurePaths& out);
// The segment v1-v2 and its parallel through v3, each end flared outward by
// 6 px / s at 45 degrees; with crossLine also a line across their middles.
void FlaredDoubleLine(const FigureFrame& f, const WalkPoint v[3], bool crossLine, FigurePaths& out);
// The segment v1-v2 with both ends flared on both sides.
void FlaredSegment(const FigureFrame& f, const WalkPoint v[2], FigurePaths& out);

// The segments OffsetSegment(j x step, a, b) for j = first .. last, limited
// to the strokes that can meet f.view (all when it is null) and, in DXF, to
// kMaxFigureStrokes.  Shared by the hatches.
void OffsetStrokes(const FigureFrame& f, WalkPoint a, WalkPoint b, double step, int64_t first,
                   int64_t last, FigurePaths& out);

// trunc(v) as a stroke count: 0 for a value that is not finite or not
// positive, saturated far above any drawable count.
int64_t StrokeCount(double v);

}  // namespace qv
