// The map view in the real window: the tool buttons, the mouse on the map
// image and the picture its painter device context holds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include "core/form1.h"
#include "core/view.h"
#include "qt/main_window.h"
#include "qt/map_image.h"
#include "qt/qt_host.h"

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

}  // namespace
}  // namespace qv
