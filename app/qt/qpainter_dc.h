// The map image's device context: draws on a QImage the size of the image
// control with one QPainter that stays open between calls and is closed
// (Flush) before the picture is shown or read.
//
// Pixel rules follow the graphics device interface where it matters: a thin
// line or polyline leaves out its end point (so consecutive segments touch
// every pixel once), a box covers its left and top edge but not its right and
// bottom edge, and shapes are filled with the selected brush.  The inverting
// pen mode touches every pixel of a figure once, so drawing the figure again
// restores the picture.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/device_context.h"

namespace qv {

class QPainterDC : public DeviceContext {
 public:
  QPainterDC(int width, int height);
  ~QPainterDC() override;

  int Width() const override { return image_.width(); }
  int Height() const override { return image_.height(); }

  // Ends the open painter so that the picture is complete.
  void Flush();
  // The picture (flushed first).
  const QImage& Image();

  // Called on the first drawing call after a flush: the picture changed.
  std::function<void()> OnDrawn;

 protected:
  void DoLine(TPoint a, TPoint b) override;
  void DoPolyline(const TPoint* pts, int n) override;
  void DoPolygon(const TPoint* pts, int n) override;
  void DoPolyBezier(const TPoint* pts, int n) override;
  void DoEllipse(int l, int t, int r, int b) override;
  void DoRectangle(int l, int t, int r, int b) override;
  void DoText(const std::string& text, const TRect& box, unsigned format) override;

 private:
  QPainter& Painter();
  bool Inverting() const { return GetPenMode() == PenMode::Not; }
  bool ThinPen() const { return PenWidth() <= 1; }
  // Sets the painter up for the pen (and optionally the brush) in the
  // current pen mode.
  void UsePen(bool withBrush);
  QPen WidePen() const;
  // Tells the picture's owner of the first drawing since the last flush.
  void Drawn();
  // Draws a thin polyline (closed: back to its first point), each segment
  // without its end point.
  void ThinPath(const TPoint* pts, int n, bool closed);
  void ThinEllipse(int l, int t, int r, int b);
  // Fills pixels x0 .. x1 of row y (clipped to the picture) with a colour,
  // or inverts them.
  void Row(int64_t y, int64_t x0, int64_t x1, QRgb colour, bool invert);
  // Inverts the area of a path once.
  void InvertPath(const QPainterPath& path);
  // What is made for one font: its QFont and the texts laid out in it (the
  // map's labels, drawn again on every redraw), by text and width.  Kept
  // by the font's description, so a font object freed and made again finds
  // them.
  struct FontCache {
    QFont font;
    bool made = false;
    std::unordered_map<std::string, QStaticText> laidOut;
  };
  // The cache of the selected font (the default font's when none is).
  FontCache& SelectedFont();

  QImage image_;
  QPainter painter_;
  bool drawn_ = false;
  std::map<LogFont, FontCache> fonts_;
  FontCache defaultFont_;
  const FontCache* painterFont_ = nullptr;  // the font the open painter has, when known
};

}  // namespace qv
