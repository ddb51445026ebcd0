#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/form1.h"
#include "core/road_view.h"
#include "core/view.h"
#include "platform/text.h"

namespace qv {
namespace {

constexpr int kW = 746, kH = 445;

// ---- The transform and the view operations ----

TEST(ViewTransform, ProjectionAndInverse) {
  ViewState v;
  v.ViewOriginX = 1000;  // north at the bottom edge
  v.ViewOriginY = 2000;  // east at the left edge
  v.ViewScale = 2;
  struct Case {
    double n, e;
    int x, y;
  } cases[] = {{1000, 2000, 0, kH}, {1010, 2005, 10, kH - 20}, {1000.7, 2000.7, 1, kH - 1},
               {999.7, 1999.7, 0, kH}, {999, 1999, -2, kH + 2}};
  for (const auto& c : cases) {
    TPoint p = ProjectToScreen(v, kH, c.n, c.e);
    EXPECT_EQ(p.x, c.x) << c.n << "," << c.e;
    EXPECT_EQ(p.y, c.y) << c.n << "," << c.e;
  }
  EXPECT_DOUBLE_EQ(GroundNorth(v, kH, kH - 20), 1010);
  EXPECT_DOUBLE_EQ(GroundEast(v, 10), 2005);
}

TEST(ViewTransform, PixelsSaturate) {
  ViewState v;
  v.ViewScale = kMaxViewScale;
  double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(ScreenX(v, 1e12), kPixelLimit);
  EXPECT_EQ(ScreenX(v, -1e300), -kPixelLimit);
  EXPECT_EQ(ScreenY(v, kH, 1e300), kH - kPixelLimit);
  EXPECT_EQ(ScreenX(v, nan), 0);
  EXPECT_EQ(SaturatePixel(-2.7), -2);
}

TEST(ViewOps, FitToExtents) {
  struct Case {
    MapExtents e;
    bool fits;
    double ox, oy, s;
  } cases[] = {
      // A single point: scale 1 on both axes, view scale 0.5.
      {{100, 200, 100, 200}, true, 100 - kH / 2.0, 200 - kW / 2.0, 0.5},
      // East limits: 746 / 200 = 3.73 < 445 / 100.
      {{0, 0, 100, 200}, true, -kH / 7.46, -100, 1.865},
      // North limits.
      {{0, 0, 445, 10}, true, -222.5, -373, 0.5},
      // Nothing loaded: the view stays.
      {MapExtents{}, false, 7, 8, 9},
      {{0, 0, std::numeric_limits<double>::infinity(), 1}, false, 7, 8, 9},
  };
  for (const auto& c : cases) {
    ViewState v;
    v.ViewOriginX = 7, v.ViewOriginY = 8, v.ViewScale = 9;
    EXPECT_EQ(FitViewToExtents(v, c.e, kW, kH, true), c.fits);
    EXPECT_NEAR(v.ViewOriginX, c.ox, 1e-9);
    EXPECT_NEAR(v.ViewOriginY, c.oy, 1e-9);
    EXPECT_NEAR(v.ViewScale, c.s, 1e-12);
    // The previous view is saved only when the view changes.
    EXPECT_EQ(v.PrevViewScale, c.fits ? 9 : 1);
  }
  ViewState v;
  EXPECT_FALSE(FitViewToExtents(v, {0, 0, 1, 1}, 0, kH, false));
  EXPECT_FALSE(FitViewToExtents(v, {0, 0, 1, 1}, kW, 0, false));
  // A tiny extent: the scale stops at its limit, the view stays finite.
  EXPECT_TRUE(FitViewToExtents(v, {0, 0, 1e-300, 1e-300}, kW, kH, false));
  EXPECT_EQ(v.ViewScale, kMaxViewScale / 2);
  EXPECT_TRUE(std::isfinite(v.ViewOriginX) && std::isfinite(v.ViewOriginY));
}

TEST(ViewOps, ZoomInThenOutRestoresAndLimits) {
  ViewState v;
  v.ViewOriginX = 3500000.25, v.ViewOriginY = 512345.5, v.ViewScale = 0.37;
  const ViewState before = v;
  ASSERT_TRUE(ZoomAboutCentre(v, 2, kW, kH));
  EXPECT_DOUBLE_EQ(v.ViewScale, 0.74);
  EXPECT_EQ(v.PrevViewOriginX, before.ViewOriginX);
  ASSERT_TRUE(ZoomAboutCentre(v, 0.5, kW, kH));
  EXPECT_NEAR(v.ViewOriginX, before.ViewOriginX, 1e-6);
  EXPECT_NEAR(v.ViewOriginY, before.ViewOriginY, 1e-6);
  EXPECT_DOUBLE_EQ(v.ViewScale, before.ViewScale);
  // A deep zoom stops at the largest scale and stays finite.
  for (int i = 0; i < 2000; ++i) ZoomAboutCentre(v, 2, kW, kH);
  EXPECT_EQ(v.ViewScale, kMaxViewScale);
  for (int i = 0; i < 4000; ++i) ZoomAboutCentre(v, 0.5, kW, kH);
  EXPECT_EQ(v.ViewScale, kMinViewScale);
  EXPECT_TRUE(std::isfinite(v.ViewOriginX) && std::isfinite(v.ViewOriginY));
}

TEST(ViewOps, ZoomWindowAndPan) {
  ViewState v;
  // A box of 100 m north by 50 m east centred on (1050, 2025).
  ASSERT_TRUE(ZoomToWindow(v, 1000, 2000, 1100, 2050, kW, kH));
  EXPECT_DOUBLE_EQ(v.ViewScale, kH / 100.0);  // 4.45 < 746 / 50
  EXPECT_DOUBLE_EQ(v.ViewOriginX, 1050 - kH / (2 * v.ViewScale));
  EXPECT_DOUBLE_EQ(v.ViewOriginY, 2025 - kW / (2 * v.ViewScale));
  // No height or no width: nothing changes.
  const ViewState keep = v;
  EXPECT_FALSE(ZoomToWindow(v, 1000, 2000, 1000, 2050, kW, kH));
  EXPECT_FALSE(ZoomToWindow(v, 1000, 2000, 1100, 2000, kW, kH));
  EXPECT_EQ(v.ViewOriginX, keep.ViewOriginX);
  EXPECT_EQ(v.PrevViewScale, keep.PrevViewScale);
  // Pan: the map follows the mouse.
  ASSERT_TRUE(PanView(v, 10, 20, 13, 25));
  EXPECT_DOUBLE_EQ(v.ViewOriginX, keep.ViewOriginX - 3);
  EXPECT_DOUBLE_EQ(v.ViewOriginY, keep.ViewOriginY - 5);
  EXPECT_EQ(v.PrevViewOriginX, keep.ViewOriginX);
}

// ---- The main window's map page ----

struct MapPage : ::testing::Test {
  ScriptedHost host;
  TForm1 form{host};
  RecordingDC dc{kW, kH};
  int repaints = 0;
  MapPage() {
    form.Image1->Canvas = &dc;
    form.Image1->Observer = [this](TComponent&) { ++repaints; };
  }
  ViewState& view() { return form.st().view; }
  void SetView(double ox, double oy, double s) {
    view().ViewOriginX = ox;
    view().ViewOriginY = oy;
    view().ViewScale = s;
  }
  void Row(TStringGrid* g, int row, std::vector<std::string> cells) {
    for (size_t c = 0; c < cells.size(); ++c) g->SetCell(int(c), row, cells[c]);
  }
  std::vector<std::string> Calls() {
    auto c = dc.calls;
    dc.Clear();
    return c;
  }
};

TEST_F(MapPage, RedrawDrawsGridPointsAndRoadInOrder) {
  SetView(1000, 2000, 1);
  Row(form.StringGrid1, 1, {"1", "A", "1100", "2100", "5"});
  Row(form.StringGrid1, 2, {"2", "B", "1200", "2200", "5"});
  Row(form.StringGrid2, 1, {"1", "S", "1050", "2050", ""});
  form.CheckBox11->SetChecked(true);
  Row(form.StringGrid5, 1, {"1", "1000", "2000"});
  Row(form.StringGrid5, 2, {"2", "1100", "2300", "", "", "60"});
  form.RedrawMapView();
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "Rectangle 0,0,746,445", "Ellipse 97,342,103,348",
                         "Ellipse 197,242,203,248", "Rectangle 49,391,51,399",
                         "Polyline 0,445 300,345"}));
  EXPECT_EQ(repaints, 1);
  // Every drawn point widened the extents.
  const MapExtents& e = form.st().map.Extents;
  EXPECT_EQ(e.minN, 1000);
  EXPECT_EQ(e.maxE, 2300);
  EXPECT_EQ(form.st().road.hCount, 2);
  EXPECT_EQ(form.st().road.ipCol4[2], 0);
  EXPECT_EQ(form.st().road.ipCol5[2], 60);
}

TEST_F(MapPage, CheckBoxesChooseWhatIsDrawn) {
  Row(form.StringGrid1, 1, {"1", "A", "10", "10", ""});
  Row(form.StringGrid2, 1, {"1", "S", "10", "10", ""});
  form.CheckBox3->SetChecked(false);
  form.CheckBox9->SetChecked(false);
  form.RedrawMapView();
  EXPECT_EQ(Calls(), std::vector<std::string>{"Rectangle 0,0,746,445"});
  // A row whose columns 0 to 4 are empty does not end the list.
  form.CheckBox3->SetChecked(true);
  Row(form.StringGrid1, 3, {"3", "C", "20", "20", ""});
  form.RedrawMapView();
  EXPECT_EQ(Calls().size(), 3u);
}

TEST_F(MapPage, GridCoordinatesAreConvertedToMetres) {
  // East first, in US feet: 1000 ft north is 304.8006096 m.
  form.st().units.LengthUnit = 1;
  form.st().units.CoordinateOrder = 1;
  SetView(0, 0, 1);
  Row(form.StringGrid1, 1, {"1", "A", "500", "1000", ""});
  form.RedrawMapView();
  const MapExtents& e = form.st().map.Extents;
  EXPECT_NEAR(e.maxN, 304.8006096, 1e-6);
  EXPECT_NEAR(e.maxE, 152.4003048, 1e-6);
  EXPECT_EQ(Calls()[1], "Ellipse 149,138,155,144");  // x 152, y 445 - 304
  // A grid coordinate above ten million metres stays where it is.
  form.st().units.LengthUnit = 0;
  form.st().units.CoordinateOrder = 0;
  Row(form.StringGrid1, 1, {"1", "A", "3500000", "38512345.5", ""});
  form.RedrawMapView();
  EXPECT_EQ(form.st().map.Extents.maxE, 38512345.5);
}

// A bad cell ends its grid's drawing; the message names the page, the row
// and the column, once: later zooms with the same bad cell draw silently.
TEST_F(MapPage, BadCellIsReportedOnceWithItsPlace) {
  Row(form.StringGrid1, 1, {"1", "A", "10", "10", ""});
  Row(form.StringGrid1, 2, {"2", "B", "1O", "10", ""});
  Row(form.StringGrid1, 3, {"3", "C", "20", "20", ""});
  form.Get<TButton>("ToolButton2")->Click();
  ASSERT_EQ(host.exceptions.size(), 1u);
  EXPECT_EQ(host.exceptions[0], "已知点坐标列表 第 2 行第 3 列 \"1O\" 不是数字");
  // What was drawn stays, and the image repaints.
  EXPECT_EQ(Calls().size(), 2u);
  EXPECT_EQ(repaints, 1);
  for (const char* zoom : {"ToolButton3", "ToolButton2", "ToolButton1"}) form.Get<TButton>(zoom)->Click();
  EXPECT_EQ(host.exceptions.size(), 1u);
  EXPECT_EQ(repaints, 4);
  // Mended, then spoilt again: reported again.
  form.StringGrid1->SetCell(2, 2, "10");
  form.ToolButton2->Click();
  EXPECT_EQ(host.exceptions.size(), 1u);
  form.StringGrid1->SetCell(3, 3, "2O");
  form.ToolButton2->Click();
  ASSERT_EQ(host.exceptions.size(), 2u);
  EXPECT_EQ(host.exceptions[1], "已知点坐标列表 第 3 行第 4 列 \"2O\" 不是数字");
}

TEST_F(MapPage, ZoomButtonsAndPreviousView) {
  SetView(100, 200, 1);
  form.ToolButton2->Click();  // zoom in
  EXPECT_EQ(view().ViewScale, 2);
  EXPECT_DOUBLE_EQ(view().ViewOriginX, 100 + kH / 4.0);
  form.ToolButton6->Click();  // previous view
  EXPECT_EQ(view().ViewOriginX, 100);
  EXPECT_EQ(view().ViewScale, 1);
  form.ToolButton6->Click();  // twice: the same view
  EXPECT_EQ(view().ViewOriginX, 100);
  EXPECT_EQ(view().ViewScale, 1);
  form.ToolButton3->Click();  // zoom out
  EXPECT_EQ(view().ViewScale, 0.5);
  form.ToolButton2->Click();
  EXPECT_NEAR(view().ViewOriginX, 100, 1e-9);
  EXPECT_NEAR(view().ViewOriginY, 200, 1e-9);
  // Zoom to extents with nothing loaded keeps the view.
  form.ToolButton1->Click();
  EXPECT_NEAR(view().ViewOriginX, 100, 1e-9);
  EXPECT_EQ(view().ViewScale, 1);
  // With one known point: scale 0.5 around it.
  Row(form.StringGrid1, 1, {"1", "A", "10", "20", ""});
  form.RedrawMapView();
  form.ToolButton1->Click();
  EXPECT_EQ(view().ViewScale, 0.5);
  EXPECT_EQ(view().ViewOriginX, 10 - kH / 2.0);
  EXPECT_EQ(view().ViewOriginY, 20 - kW / 2.0);
  EXPECT_TRUE(host.exceptions.empty());
}

TEST_F(MapPage, PreviousViewDrawsFeaturesWhateverTheCheckBoxes) {
  form.CheckBox10->SetChecked(false);
  Row(form.StringGrid1, 1, {"1", "A", "10", "10", ""});
  form.ToolButton6->Click();
  // Only the clearing rectangle: grid points are not drawn, and the
  // features draw nothing until their symbols exist.
  EXPECT_EQ(Calls(), std::vector<std::string>{"Rectangle 0,0,746,445"});
  EXPECT_EQ(repaints, 1);
}

TEST_F(MapPage, PanDragMovesTheView) {
  SetView(0, 0, 2);
  form.ToolButton5->Click();
  EXPECT_EQ(view().MapTool, kToolPan);
  form.Image1->OnMouseDown(MouseButton::Left, 100, 100);
  form.Image1->OnMouseMove(120, 100);
  form.Image1->OnMouseMove(150, 100);
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "LineTo 100,100 from 100,100 mode=not",
                         "LineTo 120,100 from 100,100 mode=not",
                         "LineTo 120,100 from 100,100 mode=not",
                         "LineTo 150,100 from 100,100 mode=not"}));
  EXPECT_EQ(dc.GetPenMode(), PenMode::Copy);
  form.Image1->OnMouseUp(MouseButton::Left, 150, 100);
  EXPECT_DOUBLE_EQ(view().ViewOriginY, -25);
  EXPECT_DOUBLE_EQ(view().ViewOriginX, 0);
  EXPECT_EQ(view().DragStartX, 0);
  EXPECT_EQ(view().Dragging, 0);
  EXPECT_EQ(Calls().front(), "Rectangle 0,0,746,445");  // redrawn
  // A release without a drag on the image changes nothing.
  form.Image1->OnMouseUp(MouseButton::Left, 300, 300);
  EXPECT_DOUBLE_EQ(view().ViewOriginY, -25);
}

TEST_F(MapPage, ZoomWindowDragAndDegenerateBox) {
  SetView(0, 0, 1);
  form.ToolButton4->Click();
  form.Image1->OnMouseDown(MouseButton::Left, 10, 20);
  form.Image1->OnMouseMove(30, 60);
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "LineTo 10,20 from 10,20 mode=not", "LineTo 10,20 from 10,20 mode=not",
                         "LineTo 10,20 from 10,20 mode=not", "LineTo 10,20 from 10,20 mode=not",
                         "LineTo 10,60 from 10,20 mode=not", "LineTo 30,60 from 10,60 mode=not",
                         "LineTo 30,20 from 30,60 mode=not", "LineTo 10,20 from 30,20 mode=not"}));
  // Purely horizontal release: nothing changes and the band stays.
  form.Image1->OnMouseUp(MouseButton::Left, 50, 20);
  EXPECT_EQ(view().ViewScale, 1);
  EXPECT_EQ(view().DragStartX, 10);
  EXPECT_TRUE(Calls().empty());
  // A real box: its centre comes to the image centre.
  form.Image1->OnMouseDown(MouseButton::Left, 100, 45);
  form.Image1->OnMouseUp(MouseButton::Left, 200, 145);
  EXPECT_DOUBLE_EQ(view().ViewScale, kH / 100.0);
  EXPECT_DOUBLE_EQ(view().ViewOriginX + kH / (2 * view().ViewScale), kH - 95.0);
  EXPECT_DOUBLE_EQ(view().ViewOriginY + kW / (2 * view().ViewScale), 150.0);
  EXPECT_EQ(view().DragStartX, 0);
}

TEST_F(MapPage, StatusShowsGroundCoordinates) {
  SetView(3500000.1234, 500000.5, 2);
  form.Image1->OnMouseMove(0, kH);
  EXPECT_EQ(form.StatusBar1->Panels[2].text, "x = 3500000.123, y = 500000.500");
  form.Image1->OnMouseMove(10, kH - 4);
  EXPECT_EQ(form.StatusBar1->Panels[2].text, "x = 3500002.123, y = 500005.500");
  EXPECT_TRUE(dc.calls.empty());  // no tool: no band
}

TEST_F(MapPage, DeepZoomRedrawStaysBounded) {
  Row(form.StringGrid1, 1, {"1", "A", "0", "0", ""});
  Row(form.StringGrid1, 2, {"2", "B", "1e300", "-1e300", ""});
  form.CheckBox11->SetChecked(true);
  Row(form.StringGrid5, 1, {"1", "0", "0"});
  Row(form.StringGrid5, 2, {"2", "1e9", "1e9"});
  // The image centre on the road's line north = east.
  SetView(300 - kH / 2.0, 300 - kW / 2.0, 1);
  for (int i = 0; i < 100; ++i) form.ToolButton2->Click();
  EXPECT_EQ(view().ViewScale, kMaxViewScale);
  std::vector<std::string> calls = Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_TRUE(host.exceptions.empty());
  // The road's far segment is clipped near the image, keeping its direction.
  std::string road = calls.back();
  EXPECT_EQ(road.rfind("Polyline", 0), 0u) << road;
  int ax, ay, bx, by;
  ASSERT_EQ(std::sscanf(road.c_str(), "Polyline %d,%d %d,%d", &ax, &ay, &bx, &by), 4) << road;
  EXPECT_LE(std::abs(bx), kW + 4096 + 1);
  EXPECT_LE(std::abs(by), kH + 4096 + 1);
  EXPECT_NEAR(double(bx - ax), double(ay - by), 2.0);  // 45 degrees up and right
}

// ---- The road grid ----

TEST(RoadGrid, RefillRule) {
  TStringGrid g("StringGrid5");
  g.SetRowCount(1000);
  g.SetColCount(6);
  auto row = [&](int r, std::vector<std::string> cells) {
    for (size_t c = 0; c < cells.size(); ++c) g.SetCell(int(c), r, cells[c]);
  };
  row(1, {"1", "3500.5", "1200.25", "100", "", "60"});
  row(2, {"2", "", "7", "", "", ""});  // cell 1 empty, cell 2 filled: not the end
  TROAD road;
  EXPECT_THROW(RefillRoadFromGrid(road, g, 1), EConvertError);
  EXPECT_EQ(road.hCount, 1);  // the row before the bad cell stays
  EXPECT_EQ(road.ipE[1], 3500.5);
  EXPECT_EQ(road.ipN[1], 1200.25);
  EXPECT_EQ(road.ipCol3[1], 100);
  EXPECT_EQ(road.ipCol4[1], 0);
  EXPECT_EQ(road.ipCol5[1], 60);
  // Cells 3 to 5 alone make a row with data: its empty cell 1 fails the
  // conversion rather than ending the table there.
  row(2, {"2", "", "", "5", "5", "5"});
  EXPECT_THROW(RefillRoadFromGrid(road, g, 0), EConvertError);
  EXPECT_EQ(road.hCount, 1);
  // A blank row between elements (column 0 alone holds no element) is
  // skipped by the map and the export, and refused by the save, naming it.
  row(2, {"2", "", "", "", "", ""});
  row(3, {"3", "10", "20"});
  EXPECT_EQ(RefillRoadFromGrid(road, g, 0), 2);
  EXPECT_EQ(road.ipN[2], 10);
  try {
    RefillRoadFromGrid(road, g, 0, BlankRows::Refuse);
    ADD_FAILURE() << "a blank row was saved";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "平曲线要素 第 2 行是空行, 后面第 3 行还有数据, 无法保存");
  }
  EXPECT_TRUE(RoadRowsFault(g, false).empty());
  // At most 255 elements; later rows are not stored, and are a fault.
  for (int r = 1; r < 400; ++r) row(r, {"", std::to_string(r), std::to_string(-r)});
  EXPECT_EQ(RefillRoadFromGrid(road, g, 0), kMaxRoadElements);
  EXPECT_EQ(road.ipN[255], 255);
  EXPECT_EQ(RoadRowsFault(g, false), "平曲线要素超过 255 行");
  // 255 elements with a blank row between them fit.
  for (int r = 256; r < 400; ++r) row(r, {"", "", ""});
  row(100, {"", "", ""});
  row(256, {"", "1", "2"});
  EXPECT_TRUE(RoadRowsFault(g, false).empty());
  EXPECT_EQ(RefillRoadFromGrid(road, g, 0), kMaxRoadElements);
  EXPECT_EQ(road.ipN[100], 101);
  EXPECT_EQ(road.ipN[255], 1);
  // The vertical elements follow the same rule.
  TStringGrid g6("StringGrid6");
  g6.SetRowCount(1000);
  g6.SetCell(1, 1, "100");
  g6.SetCell(2, 1, "2.5");
  g6.SetCell(1, 2, "200");
  g6.SetCell(2, 2, "3");
  g6.SetCell(3, 2, "4000");
  EXPECT_EQ(RefillRoadVerticalFromGrid(road, g6), 2);
  EXPECT_EQ(road.vCol3[1], 0);
  EXPECT_EQ(road.vCol3[2], 4000);
}

TEST(RoadGrid, DrawNeedsTwoPoints) {
  TROAD road;
  RecordingDC dc;
  ViewState v;
  road.hCount = 1;
  road.ipN[1] = 10, road.ipE[1] = 10;
  DrawRoad(road, dc, v, kW, kH, 1);
  EXPECT_TRUE(dc.calls.empty());
  road.hCount = 3;
  road.ipN[2] = 20, road.ipE[2] = 30;
  road.ipN[3] = 5, road.ipE[3] = 40;
  EXPECT_EQ(DrawRoad(road, dc, v, kW, kH, 1), 1);
  EXPECT_EQ(dc.calls, std::vector<std::string>{"Polyline 10,435 30,425 40,440"});
  // A count beyond the arrays is never read past them.
  road.hCount = 100000;
  dc.Clear();
  DrawRoad(road, dc, v, kW, kH, 1);
  EXPECT_EQ(dc.calls.size(), 1u);
}

}  // namespace
}  // namespace qv
