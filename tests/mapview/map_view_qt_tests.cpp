// The map view in the real window: the tool buttons, the mouse on the map
// image and the picture its painter device context holds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/form1.h"
#include "core/project_file.h"
#include "core/symbol_tables.h"
#include "core/view.h"
#include "exchange/drawing_export.h"
#include "platform/files.h"
#include "qt/main_window.h"
#include "qt/map_image.h"
#include "qt/qpainter_dc.h"
#include "qt/qt_host.h"
#include "qt/symbol_page.h"
#include "support/project_generator.h"
#include "support/test_support.h"
#include "symbols/area_rows.h"
#include "symbols/feature_draw.h"
#include "symbols/line_feature.h"

namespace qv {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

class MapWindow : public ::testing::Test {
 protected:
  MapWindow() : form(host), win(form, host) {
    win.show();
    form.PageControl1->SetActivePage(form.TabSheet6);
    QApplication::processEvents();
    image = win.ImageOf("Image1");
  }
  void Click(const char* button) {
    QTest::mouseClick(qobject_cast<QToolButton*>(win.WidgetOf(button)), Qt::LeftButton);
  }
  void Drag(std::initializer_list<QPoint> moves) {
    for (QPoint p : moves) {
      QMouseEvent e(QEvent::MouseMove, QPointF(p), image->mapToGlobal(QPointF(p)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(image, &e);
    }
  }
  QRgb Pixel(int x, int y) { return image->dc().Image().pixel(x, y); }

  QtHost host;
  TForm1 form;
  MainWindow win;
  MapImage* image = nullptr;
};

TEST_F(MapWindow, ZoomToExtentsDrawsTheKnownPoint) {
  ASSERT_NE(image, nullptr);
  form.StringGrid1->SetCell(0, 1, "1");
  form.StringGrid1->SetCell(2, 1, "10");
  form.StringGrid1->SetCell(3, 1, "20");
  form.RedrawMapView();
  Click("ToolButton1");
  EXPECT_EQ(form.st().view.ViewScale, 0.5);
  // The point's circle spans (183, 331)-(189, 337).
  int dark = 0;
  for (int y = 331; y < 337; ++y)
    for (int x = 183; x < 189; ++x) dark += Pixel(x, y) != kWhite;
  EXPECT_GT(dark, 4);
  EXPECT_EQ(Pixel(400, 200), kWhite);
  Click("ToolButton2");
  EXPECT_EQ(form.st().view.ViewScale, 1);
  Click("ToolButton6");
  EXPECT_EQ(form.st().view.ViewScale, 0.5);
}

TEST_F(MapWindow, PanRubberBandIsRemovedWhenRedrawnAndTheDragMovesTheView) {
  form.RedrawMapView();
  Click("ToolButton5");
  EXPECT_EQ(form.st().view.MapTool, kToolPan);
  const double ox = form.st().view.ViewOriginX, oy = form.st().view.ViewOriginY;
  QTest::mousePress(image, Qt::LeftButton, {}, QPoint(100, 100));
  Drag({QPoint(200, 100)});
  EXPECT_EQ(Pixel(150, 100), kBlack);  // the band inverts the white picture
  Drag({QPoint(100, 200)});
  EXPECT_EQ(Pixel(150, 100), kWhite);  // the old band is gone
  EXPECT_EQ(Pixel(100, 150), kBlack);
  QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(100, 200));
  EXPECT_DOUBLE_EQ(form.st().view.ViewOriginX, ox + 100);  // dragged 100 pixels down
  EXPECT_DOUBLE_EQ(form.st().view.ViewOriginY, oy);
  EXPECT_EQ(Pixel(100, 150), kWhite);  // redrawn
}

TEST_F(MapWindow, ZoomWindowBandAndZoom) {
  form.RedrawMapView();
  Click("ToolButton4");
  QTest::mousePress(image, Qt::LeftButton, {}, QPoint(100, 100));
  Drag({QPoint(150, 130), QPoint(200, 150)});
  EXPECT_EQ(Pixel(150, 100), kBlack);  // top edge of the band
  EXPECT_EQ(Pixel(200, 120), kBlack);  // its right edge
  EXPECT_EQ(Pixel(150, 115), kWhite);  // the first band's right edge is gone
  QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(200, 150));
  EXPECT_DOUBLE_EQ(form.st().view.ViewScale, 746.0 / 100);  // the width limits
  EXPECT_EQ(Pixel(150, 100), kWhite);
}

// A plain line at 30 degrees and an area's edge at -50 degrees through the
// view at 1e5 and 1e6 pixels a metre, their vertices 1.5 to 2 km away (1.5e8
// to 2e9 pixels, far beyond the pixel limit), draw the pixels the same
// features draw with their vertices moved along them to 10 m (within the
// limit), to a pixel where the rounding differs.  With QV_SYMBOL_PAGE=DIR
// the pictures are kept.
TEST_F(MapWindow, FarVerticesDrawThePixelsOfVerticesMovedAlongTheirLinesNearer) {
  MapModel& m = form.st().map;
  const double n0 = 3400123.4567, e0 = 500234.5678;  // the view's middle
  // A ground point `along` metres from (n, e) at `degrees` from east.
  auto at = [](double n, double e, double along, double degrees) {
    const double r = degrees * 3.14159265358979 / 180;
    TPOINT p;
    p.north = n + along * std::sin(r);
    p.east = e + along * std::cos(r);
    return p;
  };
  auto picture = [&](double scale, double reach) {
    m = MapModel{};
    const double s1 = 120 / scale, s2 = 70 / scale;  // the line's and the edge's offsets
    auto add = [&](TPOINT p) {
      m.PointArray[++m.PointLast] = p;
      return m.PointLast;
    };
    TLINE& l = m.LineArray[++m.LineLast];
    l.symbol = kLineRowCount;
    l.count = 2;
    l.vertices = {add(at(n0 + s2, e0 + s1, -reach, 30)), add(at(n0 + s2, e0 + s1, 1.3 * reach, 30))};
    TPOLYGON& a = m.PolygonArray[++m.PolygonLast];
    a.symbol = kAreaRowCount;
    a.fillSymbol = -1;
    a.count = 4;
    const int32_t first = add(at(n0 - s2, e0 - s1, -1.2 * reach, -50));
    a.vertices = {first, add(at(n0 - s2, e0 - s1, reach, -50)), add(at(n0 - s2, e0 - s1, reach, 40)),
                  first};
    ViewState& v = form.st().view;
    v.ViewScale = scale;
    v.ViewOriginX = n0 - 445 / (2 * scale);
    v.ViewOriginY = e0 - 746 / (2 * scale);
    form.RedrawMapView();
    return image->dc().Image().copy();
  };
  for (double scale : {1e5, kMaxViewScale}) {
    const QImage far = picture(scale, 1500), near = picture(scale, 10);
    const std::string tag = std::to_string(static_cast<int>(scale));
    test::KeepSymbolPage(far, "far_vertices_" + tag + ".png");
    test::KeepSymbolPage(near, "near_vertices_" + tag + ".png");
    // Every drawn pixel of one picture has one within a pixel in the other.
    auto strays = [](const QImage& a, const QImage& b, int& drawn) {
      int stray = 0;
      drawn = 0;
      for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
          if (a.pixel(x, y) == kWhite) continue;
          ++drawn;
          bool close = false;
          for (int dy = -1; dy <= 1 && !close; ++dy)
            for (int dx = -1; dx <= 1 && !close; ++dx) {
              const int u = x + dx, w = y + dy;
              close = u >= 0 && w >= 0 && u < b.width() && w < b.height() && b.pixel(u, w) != kWhite;
            }
          stray += !close;
        }
      return stray;
    };
    int drawnFar = 0, drawnNear = 0;
    EXPECT_EQ(strays(far, near, drawnFar), 0) << scale;
    EXPECT_EQ(strays(near, far, drawnNear), 0) << scale;
    // Both cross the whole view.
    EXPECT_GT(drawnNear, 746 + 445) << scale;
    EXPECT_NEAR(drawnFar, drawnNear, drawnNear / 50) << scale;
  }
}

// What a user met: a straight line 2 km long at 30 degrees, a dashed line
// crossing it and a large filled area, zoomed with the zoom-window tool
// four times towards a spot in the area 7 m from the nearest line (about 20
// micrometres a pixel).  The view shows the area's fill and nothing else:
// the same pixels as the area alone.  With QV_SYMBOL_PAGE=DIR the picture is
// kept, and one of lines and areas of many rows leaving the view in every
// direction at the same zoom.
TEST_F(MapWindow, ZoomedFourTimesNearALineTheViewShowsOnlyTheFill) {
  MapModel& m = form.st().map;
  const double n0 = 3400000.25, e0 = 500000.75;
  auto at = [](TPOINT from, double along, double degrees) {
    const double r = degrees * 3.14159265358979 / 180;
    TPOINT p;
    p.north = from.north + along * std::sin(r);
    p.east = from.east + along * std::cos(r);
    return p;
  };
  auto add = [&](TPOINT p) {
    m.PointArray[++m.PointLast] = p;
    m.Extents.Widen(p.north, p.east);
    return m.PointLast;
  };
  auto line = [&](int32_t symbol, std::vector<int32_t> vertices) {
    TLINE& l = m.LineArray[++m.LineLast];
    l.symbol = symbol;
    l.width = 0.5;
    l.count = static_cast<int32_t>(vertices.size());
    l.vertices = std::move(vertices);
  };
  auto area = [&](int32_t symbol, int32_t fill, std::vector<int32_t> vertices) {
    TPOLYGON& a = m.PolygonArray[++m.PolygonLast];
    a.symbol = symbol;
    a.fillSymbol = fill;
    a.width = 0.5;
    a.count = static_cast<int32_t>(vertices.size());
    a.vertices = std::move(vertices);
  };
  const TPOINT start{}, origin = at(at(start, n0, 90), e0, 0);
  line(0, {add(origin), add(at(origin, 2000, 30))});
  const TPOINT middle = at(origin, 1000, 30);
  line(47, {add(at(middle, -600, 120)), add(at(middle, 600, 120))});
  const TPOINT c0 = at(origin, 1500, 225), c1 = at(c0, 4000, 0), c2 = at(c1, 4000, 90);
  const int32_t a0 = add(c0);
  area(kAreaRowCount, 120, {a0, add(c1), add(c2), add(at(c0, 4000, 90)), a0});
  const TPOINT spot = at(at(origin, 700, 30), 7, -60);
  form.FitViewToExtents();
  form.RedrawMapView();
  const ViewState& v = form.st().view;
  for (int k = 0; k < 4; ++k) {
    const int x = static_cast<int>(ScreenXf(v, spot.east));
    const int y = static_cast<int>(ScreenYf(v, 445, spot.north));
    Click("ToolButton4");
    QTest::mousePress(image, Qt::LeftButton, {}, QPoint(x - 12, y - 7));
    Drag({QPoint(x + 12, y + 7)});
    QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(x + 12, y + 7));
  }
  EXPECT_GT(v.ViewScale, 4e4);
  EXPECT_LT(v.ViewScale, 1e5);
  const QImage all = image->dc().Image().copy();
  m.LineLast = -1;
  form.RedrawMapView();
  const QImage fill = image->dc().Image().copy();
  test::KeepSymbolPage(all, "zoomed_near_a_line.png");
  int dark = 0;
  for (int y = 1; y < 444; ++y)
    for (int x = 1; x < 745; ++x) dark += fill.pixel(x, y) != kWhite;
  EXPECT_GT(dark, 1000);
  EXPECT_TRUE(all == fill);
  // For looking: lines of many rows and edges of areas of others from far
  // beyond the limit, through the view and out of it in every direction.
  m.LineLast = -1;
  m.PolygonLast = -1;
  const int32_t lineRows[] = {0, 3, 7, 31, 45, 47, 49, 60, 117, 200};
  const int32_t areaRows[] = {6, 31, 36, 7};
  const double px = 1 / v.ViewScale;  // a pixel in metres
  for (int i = 0; i < 14; ++i) {
    const double angle = i * 360.0 / 14 + 7;
    const TPOINT through = at(spot, (i % 5 - 2) * 70 * px, angle + 90);
    const int32_t first = add(at(through, -1500, angle)), second = add(at(through, 900, angle));
    if (i < 10) {
      line(lineRows[i], {first, second, add(at(through, 1700, angle + 20))});
    } else {
      const TPOINT far = at(at(through, 900, angle), 1200, angle + 100);
      area(areaRows[i - 10], -1, {first, second, add(far), first});
    }
  }
  form.RedrawMapView();
  test::KeepSymbolPage(image->dc().Image(), "zoomed_many_rows.png");
}

// Known points and a road typed in with blank rows between them, and a
// point without a name: zoomed to the extents, the window shows every point
// and the road through every intersection point.  With QV_SYMBOL_PAGE=DIR
// the map and the drawing's DXF are kept in DIR.
TEST_F(MapWindow, BlankRowsLeaveNoPointOrRoadElementOut) {
  test::TempDir dir;
  test::UseStartDirectory(form, host, dir);
  struct Row {
    int row;
    const char* name;
    double n, e;
  } const points[] = {{1, "K1", 100, 100}, {2, "K2", 100, 300}, {4, "K4", 250, 200},
                      {5, "", 400, 100},   {7, "K7", 400, 300}};
  for (const Row& p : points) {
    form.StringGrid1->UserEdit(0, p.row, p.name);
    form.StringGrid1->UserEdit(2, p.row, FormatFixed(p.n, 3));
    form.StringGrid1->UserEdit(3, p.row, FormatFixed(p.e, 3));
    form.StringGrid1->UserEdit(4, p.row, "10.000");
  }
  const Row road[] = {{1, "1", 150, 50}, {2, "2", 150, 350}, {4, "4", 350, 350}, {5, "5", 350, 50}};
  for (const Row& r : road) {
    form.StringGrid5->UserEdit(0, r.row, r.name);
    form.StringGrid5->UserEdit(1, r.row, FormatFixed(r.n, 3));
    form.StringGrid5->UserEdit(2, r.row, FormatFixed(r.e, 3));
  }
  form.StringGrid5->UserEdit(0, 3, "3");  // its number alone: a blank row
  form.CheckBox11->SetChecked(true);
  form.RedrawMapView();
  Click("ToolButton1");
  const ViewState& v = form.st().view;
  auto dark = [&](double n, double e, int radius) {
    const int x = ScreenX(v, e), y = ScreenY(v, 445, n);
    int count = 0;
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx) count += Pixel(x + dx, y + dy) != kWhite;
    return count;
  };
  for (const Row& p : points) EXPECT_GT(dark(p.n, p.e, 3), 4) << p.row;
  // The road's side from element 2 to element 4, across the blank row.
  EXPECT_GT(dark(250, 350, 1), 0);
  EXPECT_GT(dark(350, 200, 1), 0);
  test::KeepSymbolPage(image->dc().Image(), "blank_rows_map.png");

  if (test::SymbolPageDir().empty()) return;
  DrawingExportInputs in;
  std::string fault;
  ASSERT_TRUE(ReadDrawingExportInputs(form, in, fault)) << fault;
  form.st().dxf.DxfOutputScale = in.scale;
  OutputSink sink;
  const std::string file = PathJoin(test::SymbolPageDir(), "blank_rows.dxf");
  ASSERT_TRUE(sink.Open(file));
  DxfWriter w(sink, form.st().dxf, form.st().map);
  WriteDrawingDxf(w, in.pieces, form.st().map, DrawingSymbolOptions(form), in.extras, nullptr);
  ASSERT_TRUE(sink.Close());
}

// The real window whose open dialog answers with a file and whose messages
// are recorded.
class AnsweringHost : public QtHost {
 public:
  std::string answer;
  std::vector<std::string> messages;
  void MessageBox(const std::string& text, const std::string&) override {
    messages.push_back(text);
  }
  void ShowException(const std::string& message) override { messages.push_back(message); }
  bool ExecuteOpen(TFileDialog& d) override {
    d.FileName = answer;
    return true;
  }
};

// A project opened with the window's open button, shown on the map page at
// the survey.
struct OpenedMap {
  AnsweringHost host;
  TForm1 form{host};
  MainWindow win{form, host};
  test::TempDir dir;
  QImage opened;
  QImage Open(const std::string& project, const MapExtents& survey) {
    win.show();
    test::UseStartDirectory(form, host, dir);
    host.answer = dir.Write("survey.qvr", project);
    QTest::mouseClick(win.WidgetOf("Button1"), Qt::LeftButton);
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    EXPECT_EQ(form.LabelFileName->Caption(), host.answer);
    form.PageControl1->SetActivePage(form.TabSheet6);
    QApplication::processEvents();
    opened = win.ImageOf("Image1")->dc().Image().copy();  // fitted as the open fits it
    EXPECT_TRUE(ZoomToWindow(form.st().view, survey.minN, survey.minE, survey.maxN, survey.maxE,
                             746, 445));
    form.RedrawMapView();
    return win.ImageOf("Image1")->dc().Image().copy();
  }
};

// A project whose most used point has a damaged coordinate (one flipped bit
// of its exponent) opens from the open button, and at the survey the map is
// the intact project's map except where the features through that point
// draw.  With QV_SYMBOL_PAGE=DIR both maps are kept in DIR.
TEST(DamagedProject, OpensFromTheButtonAndItsMapShowsTheRest) {
  test::ProjectSize size;
  size.points = 400, size.lines = 600, size.areas = 150, size.texts = 20, size.layers = 3;
  std::unique_ptr<ProjectData> data = test::GenerateProject(size, 29);
  const std::string intact = WriteProject(ContentOf(*data));
  const MapExtents survey = data->map.Extents;
  const int32_t k = test::DamageMostUsedPoint(data->map);
  const std::string broken = WriteProject(ContentOf(*data));

  OpenedMap a, b;
  const QImage damaged = a.Open(broken, survey), whole = b.Open(intact, survey);
  ASSERT_GT(a.form.st().map.PointArray[k].north, 1e17);
  // Where the features through the point draw, in either project.
  QPainterDC mask(746, 445);
  auto touching = [&](TForm1& f) {
    const MapModel& m = f.st().map;
    for (int i = 0; i <= m.LineLast; ++i)
      if (test::UsesPoint(m.LineArray[i], k)) DrawMapLine(f, mask, m.LineArray[i]);
    for (int i = 0; i <= m.PolygonLast; ++i)
      if (test::UsesPoint(m.PolygonArray[i], k)) DrawMapPolygon(f, mask, m.PolygonArray[i]);
    DrawMapPoint(f, mask, m.PointArray[k]);
  };
  touching(a.form);
  touching(b.form);
  const QImage& m = mask.Image();
  int dark = 0, masked = 0, differ = 0;
  for (int y = 0; y < 445; ++y)
    for (int x = 0; x < 746; ++x) {
      dark += whole.pixel(x, y) != kWhite;
      bool near = false;  // a pixel of the mask or beside one (wide pens)
      for (int dy = -2; dy <= 2 && !near; ++dy)
        for (int dx = -2; dx <= 2 && !near; ++dx) {
          const int u = x + dx, v = y + dy;
          near = u >= 0 && v >= 0 && u < 746 && v < 445 && m.pixel(u, v) != kWhite;
        }
      if (near) {
        ++masked;
        continue;
      }
      differ += damaged.pixel(x, y) != whole.pixel(x, y);
    }
  test::KeepSymbolPage(a.opened, "damaged_opened.png");
  test::KeepSymbolPage(damaged, "damaged_map.png");
  test::KeepSymbolPage(whole, "intact_map.png");
  test::KeepSymbolPage(m, "damaged_mask.png");
  EXPECT_GT(dark, 20000);
  EXPECT_LT(masked, 746 * 445 / 2);
  EXPECT_EQ(differ, 0);
}

}  // namespace
}  // namespace qv
