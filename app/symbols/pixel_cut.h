// How the lines and areas of the map become pixels: everything drawn is cut
// in floating point to a box far larger than the view before it is
// truncated to whole pixels, so a point far away or a deep zoom never bends
// a line.
//
// A segment that leaves the box ends where it crosses the box's edge, on its
// own line (the crossing is placed from the line's equation, exact to a
// small part of a pixel whatever the magnitude of its ends, so a vertex
// 1e300 pixels away still gives the segment its true direction); a
// polyline is drawn as the runs of it that lie inside; a point that is not
// a finite number is left out with the segments that touch it, never drawn
// at pixel (0, 0).  An outline that is filled is cut as a polygon
// (CutChain), so the nodes of a fill inside the box are told inside or
// outside as by the whole outline.
//
// Inside the box nothing changes: a call whose points all lie inside it is
// the call the plain truncation gives, the same points in one call.  The
// box is the pixel limit of the view (kPixelLimit on every side): nothing
// there saturates.
#pragma once

#include <cmath>
#include <span>
#include <vector>

#include "core/view.h"
#include "platform/device_context.h"
#include "symbols/walker.h"

namespace qv {

// The box everything drawn is cut to, in pixels.
constexpr WalkBounds kPixelBox{-double(kPixelLimit), -double(kPixelLimit), double(kPixelLimit),
                               double(kPixelLimit)};

// Whether p lies in the box, its edges included (a point that is not a
// number never does).
inline bool InBox(WalkPoint p, const WalkBounds& b) {
  return (p.x >= b.minX) & (p.x <= b.maxX) & (p.y >= b.minY) & (p.y <= b.maxY);
}

// A point of the pixel box (or of a cut to it) truncated toward zero to a
// whole pixel: nothing there needs to saturate.
inline TPoint BoxPixel(WalkPoint p) { return {static_cast<int>(p.x), static_cast<int>(p.y)}; }

// The whole-pixel projection of a ground point (ProjectToScreen) before it
// saturates, as doubles: x truncated, y the height minus the truncated
// north product.  The same pixel wherever the projection does not saturate.
inline WalkPoint WholePixel(const ViewState& v, int H, double north, double east) {
  return {std::trunc(ScreenXf(v, east)), H - std::trunc((north - v.ViewOriginX) * v.ViewScale)};
}

// The part of the segment a-b inside the box: a and b become its ends, on
// the segment's own line.  False when no part lies inside, or when an end is
// not a finite number.  Ends within 2^40 of the origin are cut as a + t (b -
// a), placed to 1/4096 pixel; farther ends from the line's equation.
bool CutSegment(WalkPoint& a, WalkPoint& b, const WalkBounds& box);

// The runs of the polyline through pts that lie inside the box, in order:
// piece(std::span<const WalkPoint>) for each run of two points or more.  A
// run ends where the polyline leaves the box and a new one starts where it
// comes back; the ends of a run that were cut lie on the box's edges.  run
// is scratch.
template <class Piece>
void CutPolyline(std::span<const WalkPoint> pts, const WalkBounds& box,
                 std::vector<WalkPoint>& run, Piece&& piece) {
  run.clear();
  auto flush = [&] {
    if (run.size() >= 2) piece(std::span<const WalkPoint>(run));
    run.clear();
  };
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    WalkPoint a = pts[i], b = pts[i + 1];
    const bool cutStart = !InBox(a, box);
    if (!CutSegment(a, b, box)) {
      flush();
      continue;
    }
    if (cutStart || run.empty()) {
      flush();
      run.push_back(a);
    }
    run.push_back(b);
  }
  flush();
}

// One Polyline of pixel(p) for each of the points when they all lie inside
// the box, as ever; false (nothing drawn) when one does not.  pixels is
// scratch.
template <class Pixel>
bool DrawWithinBox(DeviceContext& dc, std::span<const WalkPoint> pts, const WalkBounds& box,
                   Pixel&& pixel, std::vector<TPoint>& pixels) {
  const size_t n = pts.size();
  pixels.resize(n);
  for (size_t i = 0; i < n; ++i) {
    if (!InBox(pts[i], box)) return false;
    pixels[i] = pixel(pts[i]);
  }
  dc.Polyline(pixels.data(), static_cast<int>(n));
  return true;
}

// The polyline through pts as pixel(p) for each point: one Polyline of all
// of them when they all lie inside the box, as ever; otherwise one Polyline
// for each run cut to the box.  pixels and run are scratch.
template <class Pixel>
void DrawCutPolyline(DeviceContext& dc, std::span<const WalkPoint> pts, const WalkBounds& box,
                     Pixel&& pixel, std::vector<TPoint>& pixels, std::vector<WalkPoint>& run) {
  if (DrawWithinBox(dc, pts, box, pixel, pixels)) return;
  CutPolyline(pts, box, run, [&](std::span<const WalkPoint> piece) {
    pixels.resize(piece.size());
    for (size_t k = 0; k < piece.size(); ++k) pixels[k] = pixel(piece[k]);
    dc.Polyline(pixels.data(), static_cast<int>(piece.size()));
  });
}

// DrawCutPolyline for walk points in pixels and the pixel box, truncated
// toward zero (BoxPixel).
void DrawPixelPolyline(DeviceContext& dc, std::span<const WalkPoint> pts,
                       std::vector<TPoint>& pixels, std::vector<WalkPoint>& run);
// One two-point Polyline from a to b, cut to the pixel box; nothing when no
// part of it lies inside.  DrawCutSegment is its part for a segment that
// leaves the box.
void DrawCutSegment(DeviceContext& dc, WalkPoint a, WalkPoint b);
inline void DrawPixelSegment(DeviceContext& dc, WalkPoint a, WalkPoint b) {
  if (!(InBox(a, kPixelBox) & InBox(b, kPixelBox))) return DrawCutSegment(dc, a, b);
  const TPoint seg[2] = {BoxPixel(a), BoxPixel(b)};
  dc.Polyline(seg, 2);
}
// The Ellipse filling the box from lo to hi, when both corners lie inside
// the pixel box.  A circle that reaches beyond it is left out: it would
// need a radius of millions of pixels to show in the view, and the map's
// circles are a few pixels across.
void DrawPixelEllipse(DeviceContext& dc, WalkPoint lo, WalkPoint hi);

// The outline pts (edges from each point to the next, first to last, as
// the fill's even-odd test takes them) cut to the box for that test: on
// each side of the box in turn, a stretch outside is replaced by the stretch
// of the box's edge between where it left and where it came back, and an
// end outside by its foot on the edge, so every node strictly inside the
// box crosses the edges of the cut outline above it as often, odd or even,
// as those of the whole outline.  A point that is not a finite number
// breaks the outline (its edges cross nothing): the parts between are cut
// each on its own and kept apart by a point that is not a number.  out
// gets the cut outline; work is scratch.
void CutChain(std::span<const WalkPoint> pts, const WalkBounds& box, std::vector<WalkPoint>& out,
              std::vector<WalkPoint>& work);

}  // namespace qv
