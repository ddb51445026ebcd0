// One point of every point symbol on the map page of the real window
// (offscreen): every pictogram leaves its mark, the separators none.  With
// QV_PICTURES set, the map image and the window are saved there as
// "point_symbols_map.png" and "point_symbols_window.png".
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <cstdlib>

#include "core/form1.h"
#include "every_point_symbol.h"
#include "qt/main_window.h"
#include "qt/qpainter_dc.h"
#include "qt/map_image.h"
#include "qt/qt_host.h"
#include "symbols/pictograms.h"

namespace qv {
namespace {

TEST(PointSymbolsOnTheMap, EveryPictogramLeavesItsMark) {
  QtHost host;
  TForm1 form(host);
  MainWindow win(form, host);
  win.show();
  form.PageControl1->SetActivePage(form.TabSheet6);
  QApplication::processEvents();
  MapImage* image = win.ImageOf("Image1");
  ASSERT_NE(image, nullptr);
  test::AddEveryPointSymbol(form.st().map);
  test::ShowEveryPointSymbol(form.st().view);
  form.RedrawMapView();
  QApplication::processEvents();
  const QImage& picture = image->dc().Image();
  ASSERT_EQ(picture.width(), 746);
  for (int i = 0; i < kPictogramCount; ++i) {
    const int x = 20 + (i % test::kSymbolColumns) * 40, y = 25 + (i / test::kSymbolColumns) * 40;
    int dark = 0;
    for (int v = y - 6; v <= y + 6; ++v)
      for (int u = x - 6; u <= x + 6; ++u) dark += qGray(picture.pixel(u, v)) < 128;
    if (i == 12) continue;  // under the labels of control point 11
    if (std::string(PictogramSteps(i)).empty())
      EXPECT_EQ(dark, 0) << i;
    else
      EXPECT_GT(dark, 0) << i;
  }
  if (const char* dir = std::getenv("QV_PICTURES")) {
    EXPECT_TRUE(picture.save(QDir(dir).filePath("point_symbols_map.png")));
    EXPECT_TRUE(win.grab().save(QDir(dir).filePath("point_symbols_window.png")));
  }
}

// Labels are laid out once and drawn from their layout on later redraws:
// the same pixels as the text path that lays them out each time.
TEST(PointSymbolsOnTheMap, LabelsFromTheirLayoutMatchTheTextPath) {
  QPainterDC laidOut(300, 200), direct(300, 200);
  LogFont big;
  big.height = 20;
  for (int round = 0; round < 2; ++round)
    for (QPainterDC* dc : {&laidOut, &direct}) {
      dc->SetBkMode(TRANSPARENT);
      const unsigned format = dc == &laidOut ? DT_NOCLIP | DT_WORDBREAK : DT_WORDBREAK;
      int y = 0;
      for (const char* label : {" 12.35", "K1", " -9999.900", "A B C", "\xCE\xC4"}) {
        dc->DrawText(label, {5, y, 245, y + 320}, format);
        y += 25;
      }
      const HGDIOBJ font = dc->CreateFontIndirect(big);
      const HGDIOBJ old = dc->SelectObject(font);
      dc->DrawText(" 100.25", {150, 10, 390, 330}, format);
      dc->SelectObject(old);
      dc->DeleteObject(font);
    }
  EXPECT_TRUE(laidOut.Image() == direct.Image());
}

}  // namespace
}  // namespace qv
