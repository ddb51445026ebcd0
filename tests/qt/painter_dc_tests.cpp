#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "qt/qpainter_dc.h"

namespace qv {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kRed = 0xFFFF0000;

// The picture's pixels as a text block, '#' for black, '.' for white, 'r'
// for red, '?' otherwise; rows from y0 to y1, columns from x0 to x1.
std::string Pixels(QPainterDC& dc, int x0, int y0, int x1, int y1) {
  const QImage& im = dc.Image();
  std::string s;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const QRgb p = im.pixel(x, y);
      s += p == kBlack ? '#' : p == kWhite ? '.' : p == kRed ? 'r' : '?';
    }
    s += '\n';
  }
  return s;
}

TEST(QPainterDC, ThinLinesLeaveOutTheirEndPoint) {
  QPainterDC dc(20, 12);
  const TPoint path[] = {{1, 1}, {5, 1}, {5, 5}};
  dc.Polyline(path, 3);
  dc.MoveTo(8, 0);
  dc.LineTo(11, 3);
  EXPECT_EQ(Pixels(dc, 0, 0, 12, 5),
            "........#....\n"
            ".#####...#...\n"
            ".....#....#..\n"
            ".....#.......\n"
            ".....#.......\n"
            ".............\n");
}

TEST(QPainterDC, BoxesCoverLeftAndTopButNotRightAndBottom) {
  QPainterDC dc(30, 14);
  dc.SelectObject(dc.CreateSolidBrush(clRed));
  dc.Rectangle(1, 1, 6, 5);
  dc.Ellipse(10, 1, 19, 10);
  EXPECT_EQ(Pixels(dc, 0, 0, 6, 5),
            ".......\n"
            ".#####.\n"
            ".#rrr#.\n"
            ".#rrr#.\n"
            ".#####.\n"
            ".......\n");
  const QImage& im = dc.Image();
  EXPECT_EQ(im.pixel(14, 5), kRed);     // inside: the brush
  EXPECT_EQ(im.pixel(10, 5), kBlack);   // left edge: the pen
  EXPECT_EQ(im.pixel(18, 5), kBlack);   // last column inside the box
  EXPECT_EQ(im.pixel(19, 5), kWhite);   // right edge of the box: not drawn
  EXPECT_EQ(im.pixel(14, 1), kBlack);
  EXPECT_EQ(im.pixel(14, 10), kWhite);  // bottom edge: not drawn
}

TEST(QPainterDC, SmallEllipsesAsTheMapsPointMarks) {
  QPainterDC dc(12, 9);
  dc.SelectObject(dc.CreateSolidBrush(clRed));
  dc.Ellipse(1, 1, 7, 7);
  dc.Ellipse(8, 1, 11, 8);
  EXPECT_EQ(Pixels(dc, 0, 0, 11, 8),
            "............\n"
            "..####...#..\n"
            ".#rrrr#.#r#.\n"
            ".#rrrr#.#r#.\n"
            ".#rrrr#.#r#.\n"
            ".#rrrr#.#r#.\n"
            "..####..#r#.\n"
            ".........#..\n"
            "............\n");
}

TEST(QPainterDC, DefaultBrushIsWhiteAndPolygonsAreFilled) {
  QPainterDC dc(20, 20);
  const TPoint tri[] = {{2, 2}, {16, 2}, {2, 16}};
  dc.Rectangle(0, 0, 20, 20);
  EXPECT_EQ(dc.Image().pixel(10, 10), kWhite);
  dc.SelectObject(dc.CreateSolidBrush(clRed));
  dc.Polygon(tri, 3);
  EXPECT_EQ(dc.Image().pixel(5, 5), kRed);
  EXPECT_EQ(dc.Image().pixel(2, 2), kBlack);
  EXPECT_EQ(dc.Image().pixel(9, 2), kBlack);
  EXPECT_EQ(dc.Image().pixel(14, 14), kWhite);
}

TEST(QPainterDC, InvertingTwiceRestoresThePicture) {
  QPainterDC dc(80, 60);
  dc.SelectObject(dc.CreateSolidBrush(RGB(0, 128, 255)));
  dc.SetPenColor(RGB(200, 10, 10));
  dc.Ellipse(5, 5, 50, 40);
  dc.SetPenWidth(3);
  dc.MoveTo(0, 59);
  dc.LineTo(79, 0);
  dc.SetPenWidth(1);
  const QImage before = dc.Image().copy();

  auto figures = [&] {
    const TPoint band[] = {{10, 10}, {60, 10}, {60, 50}, {10, 50}, {10, 10}};
    const TPoint star[] = {{40, 2}, {50, 55}, {5, 20}, {75, 20}, {30, 55}};
    const TPoint curve[] = {{2, 2}, {30, 50}, {50, 0}, {78, 58}};
    dc.Polyline(band, 5);
    dc.MoveTo(3, 3);
    dc.LineTo(70, 44);
    dc.LineTo(3, 44);
    dc.Rectangle(20, 20, 45, 35);
    dc.Ellipse(30, 5, 70, 30);
    dc.Polygon(star, 5);
    dc.PolyBezier(curve, 4);
    dc.SetPenWidth(4);
    dc.Polyline(star, 5);
    dc.SetPenWidth(1);
  };
  dc.SetPenMode(PenMode::Not);
  figures();
  const QImage drawn = dc.Image().copy();
  EXPECT_NE(drawn, before);
  EXPECT_EQ(drawn.pixel(20, 10), 0xFFFFFFFF - (before.pixel(20, 10) & 0xFFFFFF));  // inverted
  figures();
  EXPECT_EQ(dc.Image(), before);
}

TEST(QPainterDC, LinesFarOutsideThePictureAreClipped) {
  QPainterDC dc(40, 10);
  dc.MoveTo(-2000000000, 5);
  dc.LineTo(2000000000, 5);
  dc.MoveTo(-2147483647, -2147483647);
  dc.LineTo(2147483647, 2147483647);  // through the picture's corner diagonal
  for (int x = 0; x < 40; ++x) EXPECT_EQ(dc.Image().pixel(x, 5), kBlack) << x;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(dc.Image().pixel(i, i), kBlack) << i;
}

TEST(QPainterDC, WidePensAndText) {
  QPainterDC dc(120, 120);
  dc.SetPenWidth(5);
  dc.MoveTo(10, 10);
  dc.LineTo(40, 10);
  EXPECT_EQ(dc.Image().pixel(25, 12), kBlack);
  EXPECT_EQ(dc.Image().pixel(25, 15), kWhite);

  LogFont f;
  f.height = -20;
  f.faceName = "WenQuanYi Zen Hei";
  dc.SelectObject(dc.CreateFontIndirect(f));
  dc.SetTextColor(clRed);
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText("AB", {10, 30, 60, 55}, DT_SINGLELINE);
  auto redIn = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += dc.Image().pixel(x, y) == kRed;
    return n;
  };
  EXPECT_GT(redIn(10, 30, 60, 55), 10);
  EXPECT_EQ(redIn(0, 56, 120, 120), 0);

  // Escapement 90 degrees: the text runs upwards from its corner.
  f.escapement = 900;
  dc.SelectObject(dc.CreateFontIndirect(f));
  dc.DrawText("AB", {80, 110, 80, 110}, DT_NOCLIP | DT_SINGLELINE);
  EXPECT_GT(redIn(75, 60, 110, 110), 10);
  EXPECT_EQ(redIn(60, 111, 120, 120), 0);
}

// Fonts and brushes made, used and deleted many times: the objects stay few,
// and a freed font's handle, given to another font, draws with that font.
TEST(QPainterDC, DeletedObjectsAreFreed) {
  // Draws a box and a text with a new brush and font, puts the old ones back
  // and deletes the new ones (or keeps them); returns the font's handle.
  auto draw = [](QPainterDC& dc, int height, bool keep = false) {
    LogFont f;
    f.height = -height;
    f.faceName = "WenQuanYi Zen Hei";
    const HGDIOBJ font = dc.CreateFontIndirect(f);
    const HGDIOBJ brush = dc.CreateSolidBrush(RGB(height, 0, 0));
    const HGDIOBJ oldFont = dc.SelectObject(font), oldBrush = dc.SelectObject(brush);
    dc.Rectangle(0, 0, 4, 4);
    dc.DrawText("AB", {5, 5, 100, 60}, DT_SINGLELINE | DT_NOCLIP);
    if (!keep) {
      dc.SelectObject(oldFont);
      dc.SelectObject(oldBrush);
      EXPECT_TRUE(dc.DeleteObject(brush));
      EXPECT_TRUE(dc.DeleteObject(font));
    }
    return font;
  };
  QPainterDC dc(100, 60), reused(100, 60), reference(100, 60);
  for (QPainterDC* d : {&dc, &reused, &reference}) draw(*d, 10, true);  // selected at the start
  for (int round = 0; round < 2000; ++round) draw(dc, 8 + round % 40);
  EXPECT_EQ(dc.ObjectCount(), 2u);
  const HGDIOBJ small = draw(reused, 12);
  EXPECT_EQ(draw(reused, 40), small);  // the handle came back for another font
  const HGDIOBJ kept = draw(reference, 12, true);
  EXPECT_NE(draw(reference, 40, true), kept);
  EXPECT_EQ(reused.Image(), reference.Image());
}

TEST(QPainterDC, TellsWhenThePictureChanges) {
  QPainterDC dc(10, 10);
  int changes = 0;
  dc.OnDrawn = [&] { ++changes; };
  dc.MoveTo(0, 0);
  dc.LineTo(5, 5);
  dc.LineTo(5, 9);
  EXPECT_EQ(changes, 1);
  dc.Flush();
  dc.LineTo(0, 9);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(dc.Width(), 10);
  EXPECT_EQ(dc.Height(), 10);
}

}  // namespace
}  // namespace qv
