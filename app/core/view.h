// The map view: its transform between ground coordinates (north, east in
// metres) and image pixels (x to the right, y downwards), the navigation
// state, and the view operations of the tool buttons as plain functions.
//
//   screen x = trunc((east - ViewOriginY) * ViewScale)
//   screen y = H - trunc((north - ViewOriginX) * ViewScale)
//
// Pixel conversions saturate: a deep zoom or a far point gives a pixel far
// outside the image, never an overflow.  The lines and areas first cut what
// they draw to the box of kPixelLimit, on its own lines (and the road to the
// image with a margin: symbols/pixel_cut.h), so none of their pixels
// saturates.  View operations keep the scale within [kMinViewScale,
// kMaxViewScale] and never produce a non-finite view.
#pragma once

#include <cstdint>

#include "platform/device_context.h"

namespace qv {

struct MapExtents;

// Map tools of the image's mouse handlers.
constexpr int32_t kToolNone = -1, kToolPan = 103, kToolZoomWindow = 104;

struct ViewState {
  // North at the bottom edge, east at the left edge, pixels per metre.
  double ViewOriginX = 0, ViewOriginY = 0, ViewScale = 1;
  // The one saved previous view.
  double PrevViewOriginX = 0, PrevViewOriginY = 0, PrevViewScale = 1;
  // The active mouse tool, and the drag under way.
  int32_t MapTool = kToolNone;
  int32_t Dragging = -1;  // 1 while a drag is under way, 0 after a release
  int32_t DragStartX = 0, DragStartY = 0;  // (0, 0): no drag start
  int32_t LastMouseX = 0, LastMouseY = 0;  // for erasing the rubber band
};

constexpr double kMinViewScale = 1e-6;  // 1000 km per pixel
constexpr double kMaxViewScale = 1e6;   // 1 micrometre per pixel
// Pixel coordinates saturate at this magnitude.
constexpr int32_t kPixelLimit = 1 << 24;

// A pixel product truncated toward zero, saturated to +-kPixelLimit; 0 for
// not-a-number.
inline int32_t SaturatePixel(double v) {
  if (v != v) return 0;  // not a number
  if (v >= kPixelLimit) return kPixelLimit;
  if (v <= -kPixelLimit) return -kPixelLimit;
  return static_cast<int32_t>(v);  // truncates toward zero
}

// The integer transform (products truncated first), with H the height of
// the image in pixels.
inline int32_t ScreenX(const ViewState& v, double east) {
  return SaturatePixel((east - v.ViewOriginY) * v.ViewScale);
}
inline int32_t ScreenY(const ViewState& v, int H, double north) {
  return H - SaturatePixel((north - v.ViewOriginX) * v.ViewScale);
}
inline TPoint ProjectToScreen(const ViewState& v, int H, double north, double east) {
  return {ScreenX(v, east), ScreenY(v, H, north)};
}
// The floating transform (held as doubles, truncated only when drawn).
inline double ScreenXf(const ViewState& v, double east) {
  return (east - v.ViewOriginY) * v.ViewScale;
}
inline double ScreenYf(const ViewState& v, int H, double north) {
  return H - (north - v.ViewOriginX) * v.ViewScale;
}
// The inverse transform of a pixel.
inline double GroundNorth(const ViewState& v, int H, double y) {
  return (H - y) / v.ViewScale + v.ViewOriginX;
}
inline double GroundEast(const ViewState& v, double x) { return x / v.ViewScale + v.ViewOriginY; }

// Copies the view into the previous view.
void SaveView(ViewState& v);
// Copies the previous view back (the current view is not saved).
void RestorePreviousView(ViewState& v);
// Fits the view to the extents at half the fitting scale, so the extents are
// centred on the limiting axis with half their span free on each side.  An
// axis whose span is exactly 0 counts with scale 1.  Keeps the view and
// returns false when the extents are empty or not finite, or the image has
// no size.  With save, the view is saved first (only when it changes).
bool FitViewToExtents(ViewState& v, const MapExtents& e, int W, int H, bool save);
// Multiplies the scale by factor about the image centre, after saving the
// view.  Keeps the view and returns false when the result would not be a
// valid view; the scale stops at its limits.
bool ZoomAboutCentre(ViewState& v, double factor, int W, int H);
// Shows the box between two ground points (a zoom window): its centre at the
// image centre, filling the image on its limiting axis.  Does nothing and
// returns false when the box has no height or no width, or the image no size.
bool ZoomToWindow(ViewState& v, double n1, double e1, double n2, double e2, int W, int H);
// Moves the view so the ground point under the drag start comes under the
// release point (the map follows the mouse), after saving the view.
bool PanView(ViewState& v, double fromN, double fromE, double toN, double toE);

// Metres per unit of the display length unit (the grids' coordinates).
double MetresPerDisplayUnit(int lengthUnit);

// A device context that draws nothing (a map image without a surface).
class NullDC : public DeviceContext {
 public:
  NullDC(int w, int h) : w_(w), h_(h) {}
  int Width() const override { return w_; }
  int Height() const override { return h_; }

 protected:
  void DoLine(TPoint, TPoint) override {}
  void DoPolyline(const TPoint*, int) override {}
  void DoPolygon(const TPoint*, int) override {}
  void DoPolyBezier(const TPoint*, int) override {}
  void DoEllipse(int, int, int, int) override {}
  void DoRectangle(int, int, int, int) override {}
  void DoText(const std::string&, const TRect&, unsigned) override {}

 private:
  int w_, h_;
};

}  // namespace qv
