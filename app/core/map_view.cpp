// The map view on the drawing page: the redraw, the tool buttons and the
// image's mouse handlers.
#include <algorithm>
#include <string>

#include "core/form1.h"
#include "core/map_view.h"
#include "core/road_view.h"
#include "core/view.h"
#include "platform/text.h"
#include "symbols/feature_draw.h"

namespace qv {

namespace {

// The map image for one command: its device context (one that draws
// nothing when the image has no surface) and its current size.  Tells the
// image to repaint when the command drew, also when it stops on an error.
class MapImage {
 public:
  explicit MapImage(TForm1& f)
      : image_(*f.Image1), null_(f.Image1->Width, f.Image1->Height) {
    dc_ = image_.Canvas ? image_.Canvas : &null_;
    W = dc_->Width() > 0 ? dc_->Width() : image_.Width;
    H = dc_->Height() > 0 ? dc_->Height() : image_.Height;
  }
  ~MapImage() {
    if (drew_) image_.Invalidate();
  }
  MapImage(const MapImage&) = delete;
  MapImage& operator=(const MapImage&) = delete;

  DeviceContext& dc() {
    drew_ = true;
    return *dc_;
  }
  bool HasSurface() const { return image_.Canvas != nullptr; }
  // Clears the image with a rectangle in the current pen and brush.
  DeviceContext& Clear() {
    dc().Rectangle(0, 0, W, H);
    return *dc_;
  }
  int W = 0, H = 0;

 private:
  TImage& image_;
  NullDC null_;
  DeviceContext* dc_;
  bool drew_ = false;
};

// The features' drawing methods use the view size held in the state; keep
// it in step with the image, so a resized image draws consistently.
void TakeImageSize(TForm1& f, const MapImage& img) {
  if (img.W > 0 && img.H > 0) {
    f.st().ViewWidth = img.W;
    f.st().ViewHeight = img.H;
  }
}

// Draws every feature in index order: points, lines, areas, texts.
void DrawFeatures(const TForm1& f, DeviceContext& dc) {
  const MapModel& m = f.st().map;
  auto last = [](int32_t l, size_t size) { return std::min<int64_t>(l, int64_t(size) - 1); };
  for (int64_t i = 0; i <= last(m.PointLast, m.PointArray.size()); ++i)
    DrawMapPoint(f, dc, m.PointArray[i]);
  for (int64_t i = 0; i <= last(m.LineLast, m.LineArray.size()); ++i)
    DrawMapLine(f, dc, m.LineArray[i]);
  for (int64_t i = 0; i <= last(m.PolygonLast, m.PolygonArray.size()); ++i)
    DrawMapPolygon(f, dc, m.PolygonArray[i]);
  for (int64_t i = 0; i <= last(m.TextLast, m.TextArray.size()); ++i)
    DrawMapText(f, dc, m.TextArray[i]);
}

// Draws the points of a list grid with mark at their pixels; each widens
// the map extents.
template <class Mark>
void DrawGridPoints(TForm1& f, const TStringGrid& g, DeviceContext& dc, int H, Mark&& mark) {
  AppState& st = f.st();
  ForEachGridPoint(g, st.units, [&](double north, double east, int) {
    st.map.Extents.Widen(north, east);
    mark(dc, ProjectToScreen(st.view, H, north, east));
  });
}

}  // namespace

void TForm1::RedrawMapView() {
  MapImage img(*this);
  TakeImageSize(*this, img);
  DeviceContext& dc = img.Clear();
  const int H = img.H;
  // Each part is drawn whatever a bad cell of another part; the first bad
  // cell is reported at the end.
  std::string fault;
  auto draw = [&fault](auto&& part) {
    try {
      part();
    } catch (const EConvertError& e) {
      if (fault.empty()) fault = e.what();
    }
  };
  if (CheckBox3->Checked())
    draw([&] {
      DrawGridPoints(*this, *StringGrid1, dc, H, [](DeviceContext& d, TPoint p) {
        d.Ellipse(p.x - 3, p.y - 3, p.x + 3, p.y + 3);
      });
    });
  if (CheckBox9->Checked())
    draw([&] {
      DrawGridPoints(*this, *StringGrid2, dc, H, [](DeviceContext& d, TPoint p) {
        d.Rectangle(p.x - 1, p.y - 4, p.x + 1, p.y + 4);
      });
    });
  if (CheckBox10->Checked()) DrawFeatures(*this, dc);
  if (CheckBox11->Checked()) {
    AppState& s = st();
    draw([&] { RefillRoadFromGrid(s.road, *StringGrid5, s.units.CoordinateOrder); });
    const double k = MetresPerDisplayUnit(s.units.LengthUnit);
    for (int32_t i = 1; i <= s.road.hCount; ++i)
      s.map.Extents.Widen(s.road.ipN[i] * k, s.road.ipE[i] * k);
    DrawRoad(s.road, dc, s.view, img.W, H, k);
  }
  const bool known = !fault.empty() && fault == redrawFault_;
  redrawFault_ = fault;
  if (!fault.empty() && !known) throw EConvertError(fault);
}

void TForm1::FitViewToExtents() {
  MapImage img(*this);
  qv::FitViewToExtents(st().view, st().map.Extents, img.W, img.H, false);
}

// Zoom to extents.
void TForm1::ToolButton1Click() {
  MapImage img(*this);
  qv::FitViewToExtents(st().view, st().map.Extents, img.W, img.H, true);
  RedrawMapView();
}

// Zoom in and out about the image centre.
void TForm1::ToolButton2Click() {
  MapImage img(*this);
  ZoomAboutCentre(st().view, 2.0, img.W, img.H);
  RedrawMapView();
}

void TForm1::ToolButton3Click() {
  MapImage img(*this);
  ZoomAboutCentre(st().view, 0.5, img.W, img.H);
  RedrawMapView();
}

// The zoom-window and pan tools stay chosen until the other is chosen.
void TForm1::ToolButton4Click() {
  st().view.MapTool = kToolZoomWindow;
  st().view.DragStartX = st().view.DragStartY = 0;
}

void TForm1::ToolButton5Click() {
  st().view.MapTool = kToolPan;
  st().view.DragStartX = st().view.DragStartY = 0;
}

// The previous view, with every feature whatever the display check boxes
// say; the grid points and the road are not drawn.
void TForm1::ToolButton6Click() {
  RestorePreviousView(st().view);
  MapImage img(*this);
  TakeImageSize(*this, img);
  DrawFeatures(*this, img.Clear());
}

void TForm1::Image1MouseDown(MouseButton, int x, int y) {
  ViewState& v = st().view;
  if (v.MapTool != kToolPan && v.MapTool != kToolZoomWindow) return;
  v.Dragging = 1;
  v.DragStartX = x;
  v.DragStartY = y;
  // The rubber band starts from nothing, wherever the cursor was last seen.
  v.LastMouseX = x;
  v.LastMouseY = y;
}

void TForm1::Image1MouseMove(int x, int y) {
  ViewState& v = st().view;
  MapImage img(*this);
  const double north = GroundNorth(v, img.H, y), east = GroundEast(v, x);
  StatusBar1->SetPanelText(2, "x = " + FormatFixed(north, 3) + ", y = " + FormatFixed(east, 3));
  if (v.Dragging == 1 && (v.DragStartX != 0 || v.DragStartY != 0) && img.HasSurface()) {
    // Drawn with an inverting pen: the band of the last position is drawn
    // again to remove it, then the band of the cursor.
    const int sx = v.DragStartX, sy = v.DragStartY;
    auto band = [&](DeviceContext& dc, int ex, int ey) {
      dc.MoveTo(sx, sy);
      if (v.MapTool == kToolPan) {
        dc.LineTo(ex, ey);
      } else {
        dc.LineTo(sx, ey);
        dc.LineTo(ex, ey);
        dc.LineTo(ex, sy);
        dc.LineTo(sx, sy);
      }
    };
    if (v.MapTool == kToolPan || v.MapTool == kToolZoomWindow) {
      DeviceContext& dc = img.dc();
      dc.SetPenMode(PenMode::Not);
      band(dc, v.LastMouseX, v.LastMouseY);
      band(dc, x, y);
      dc.SetPenMode(PenMode::Copy);
    }
  }
  v.LastMouseX = x;
  v.LastMouseY = y;
}

void TForm1::Image1MouseUp(MouseButton, int x, int y) {
  ViewState& v = st().view;
  // Only a drag that began on the image finishes one.
  const bool dragging = v.Dragging == 1;
  v.Dragging = 0;
  if (!dragging) return;
  int W, H;
  {
    MapImage img(*this);
    W = img.W;
    H = img.H;
  }
  const double rN = GroundNorth(v, H, y), rE = GroundEast(v, x);
  const double dN = GroundNorth(v, H, v.DragStartY), dE = GroundEast(v, v.DragStartX);
  if (v.MapTool == kToolPan) {
    PanView(v, dN, dE, rN, rE);
    RedrawMapView();
    v.DragStartX = v.DragStartY = 0;
  } else if (v.MapTool == kToolZoomWindow) {
    // A box without height or width changes nothing (its band stays).
    if (!ZoomToWindow(v, dN, dE, rN, rE, W, H)) return;
    RedrawMapView();
    v.DragStartX = v.DragStartY = 0;
  }
}

}  // namespace qv
