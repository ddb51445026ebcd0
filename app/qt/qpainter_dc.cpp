#include "qt/qpainter_dc.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "qt/qt_text.h"

namespace qv {

namespace {

QColor ToQColor(TColor c) { return QColor(c & 255, (c >> 8) & 255, (c >> 16) & 255); }

QPolygon ToPolygon(const TPoint* pts, int n) {
  QPolygon poly(n);
  for (int i = 0; i < n; ++i) poly[i] = QPoint(pts[i].x, pts[i].y);
  return poly;
}

// Puts l <= r and t <= b.
void Normalize(int& l, int& t, int& r, int& b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
}

// A line's pixels: step i of n along the major axis moves the minor axis by
// round(i * minor / major), halves rounded away from the start.  Only the
// steps that land inside [0, size) on the major axis are walked, so a line
// far outside the picture costs nothing.
template <class Plot>
void WalkLine(int64_t major0, int64_t minor0, int64_t dMajor, int64_t dMinor, int64_t majorSize,
              int64_t minorSize, Plot&& plot) {
  const int64_t n = std::llabs(dMajor), m = std::llabs(dMinor);
  const int64_t sMajor = dMajor < 0 ? -1 : 1, sMinor = dMinor < 0 ? -1 : 1;
  if (n == 0) return;
  int64_t first, last;  // steps whose major coordinate lies in the picture
  if (sMajor > 0) {
    first = -major0;
    last = majorSize - 1 - major0;
  } else {
    first = major0 - (majorSize - 1);
    last = major0;
  }
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, n - 1);  // the end point is not drawn
  if (first > last) return;
  // offset = floor((2 i m + n) / (2 n)), kept as quotient and remainder.
  const __int128 num = static_cast<__int128>(2) * first * m + n;
  int64_t q = static_cast<int64_t>(num / (2 * n));
  int64_t rem = static_cast<int64_t>(num % (2 * n));
  for (int64_t i = first; i <= last; ++i) {
    const int64_t minor = minor0 + sMinor * q;
    if (minor >= 0 && minor < minorSize) plot(major0 + sMajor * i, minor);
    rem += 2 * m;
    if (rem >= 2 * n) {
      rem -= 2 * n;
      ++q;
    }
  }
}

std::string FontKey(const LogFont& f) {
  return f.faceName + '\x01' + std::to_string(f.height) + ',' + std::to_string(f.weight) + ',' +
         std::to_string(f.italic) + ',' + std::to_string(f.underline) + ',' +
         std::to_string(f.strikeOut);
}

}  // namespace

QPainterDC::QPainterDC(int width, int height)
    : image_(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32) {
  image_.fill(Qt::white);
}

QPainterDC::~QPainterDC() { Flush(); }

void QPainterDC::Flush() {
  if (painter_.isActive()) painter_.end();
}

const QImage& QPainterDC::Image() {
  Flush();
  return image_;
}

QPainter& QPainterDC::Painter() {
  if (!painter_.isActive()) {
    painter_.begin(&image_);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    if (OnDrawn) OnDrawn();
  }
  return painter_;
}

QPen QPainterDC::WidePen() const {
  return QPen(ToQColor(PenColor()), PenWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void QPainterDC::UsePen(bool withBrush) {
  QPainter& p = Painter();
  p.setCompositionMode(Inverting() ? QPainter::RasterOp_NotDestination
                                   : QPainter::CompositionMode_SourceOver);
  if (ThinPen()) {
    QPen pen(ToQColor(PenColor()), 1);
    pen.setCosmetic(true);
    p.setPen(pen);
  } else {
    p.setPen(WidePen());
  }
  p.setBrush(withBrush ? QBrush(ToQColor(BrushColor())) : QBrush(Qt::NoBrush));
}

void QPainterDC::LinePixels(TPoint a, TPoint b) {
  const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
  const int64_t w = image_.width(), h = image_.height();
  if (std::llabs(dx) >= std::llabs(dy)) {
    WalkLine(a.x, a.y, dx, dy, w, h, [&](int64_t x, int64_t y) { pixels_.emplace_back(int(x), int(y)); });
  } else {
    WalkLine(a.y, a.x, dy, dx, h, w, [&](int64_t y, int64_t x) { pixels_.emplace_back(int(x), int(y)); });
  }
}

void QPainterDC::DrawPixels() {
  if (pixels_.empty()) return;
  UsePen(false);
  painter_.drawPoints(pixels_.data(), static_cast<int>(pixels_.size()));
  pixels_.clear();
}

void QPainterDC::InvertPath(const QPainterPath& path) {
  QPainter& p = Painter();
  p.setCompositionMode(QPainter::RasterOp_NotDestination);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawPath(path);
}

void QPainterDC::DoLine(TPoint a, TPoint b) { DoPolyline(std::array<TPoint, 2>{a, b}.data(), 2); }

void QPainterDC::DoPolyline(const TPoint* pts, int n) {
  if (ThinPen()) {
    pixels_.clear();
    for (int i = 1; i < n; ++i) LinePixels(pts[i - 1], pts[i]);
    DrawPixels();
    return;
  }
  const QPolygon poly = ToPolygon(pts, n);
  if (Inverting()) {
    QPainterPath path;
    path.addPolygon(poly);
    QPainterPathStroker stroker(WidePen());
    InvertPath(stroker.createStroke(path));
    return;
  }
  UsePen(false);
  painter_.drawPolyline(poly);
}

void QPainterDC::DoPolygon(const TPoint* pts, int n) {
  const QPolygon poly = ToPolygon(pts, n);
  if (Inverting()) {
    QPainterPath area;
    area.setFillRule(Qt::OddEvenFill);
    area.addPolygon(poly);
    area.closeSubpath();
    QPainterPathStroker stroker(QPen(Qt::black, std::max(PenWidth(), 1)));
    InvertPath(area.united(stroker.createStroke(area)));
    return;
  }
  QPainter& p = Painter();
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setPen(Qt::NoPen);
  p.setBrush(ToQColor(BrushColor()));
  p.drawPolygon(poly, Qt::OddEvenFill);
  if (ThinPen()) {
    pixels_.clear();
    for (int i = 0; i < n; ++i) LinePixels(pts[i], pts[(i + 1) % n]);
    DrawPixels();
  } else {
    UsePen(false);
    painter_.drawPolygon(poly);
  }
}

void QPainterDC::DoPolyBezier(const TPoint* pts, int n) {
  QPainterPath path(QPointF(pts[0].x, pts[0].y));
  for (int i = 1; i + 2 < n; i += 3) {
    path.cubicTo(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x, pts[i + 2].y);
  }
  if (Inverting()) {
    QPainterPathStroker stroker(QPen(Qt::black, std::max(PenWidth(), 1), Qt::SolidLine,
                                     Qt::RoundCap, Qt::RoundJoin));
    InvertPath(stroker.createStroke(path));
    return;
  }
  UsePen(false);
  painter_.drawPath(path);
}

void QPainterDC::DoEllipse(int l, int t, int r, int b) {
  Normalize(l, t, r, b);
  if (r - l < 1 || b - t < 1) return;
  if (Inverting()) {
    QPainterPath path;
    path.addEllipse(QRectF(l, t, r - l, b - t));
    InvertPath(path);
    return;
  }
  UsePen(true);
  // An aliased ellipse in QRect(l, t, w, h) covers l .. l + w.
  painter_.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
}

void QPainterDC::DoRectangle(int l, int t, int r, int b) {
  Normalize(l, t, r, b);
  if (r - l < 1 || b - t < 1) return;
  if (Inverting()) {
    QPainterPath path;
    path.addRect(QRectF(l, t, r - l, b - t));
    if (!ThinPen()) path = path.united(QPainterPathStroker(WidePen()).createStroke(path));
    InvertPath(path);
    return;
  }
  QPainter& p = Painter();
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.fillRect(QRect(l, t, r - l, b - t), ToQColor(BrushColor()));
  if (ThinPen()) {
    const TPoint corners[4] = {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}};
    pixels_.clear();
    for (int i = 0; i < 4; ++i) LinePixels(corners[i], corners[(i + 1) % 4]);
    DrawPixels();
  } else {
    UsePen(false);
    painter_.drawRect(QRect(l, t, r - l - 1, b - t - 1));
  }
}

QFont QPainterDC::FontFor(const LogFont* f) {
  if (!f) {
    QFont font;
    font.setPixelSize(13);
    return font;
  }
  const std::string key = FontKey(*f);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  QFont font;
  if (!f->faceName.empty()) font.setFamily(ToQt(f->faceName));
  if (f->height < 0) {
    font.setPixelSize(-f->height);  // character height
  } else if (f->height > 0) {
    // Cell height: the character height that gives a line of that height.
    font.setPixelSize(f->height);
    const int cell = QFontMetrics(font).height();
    if (cell > f->height) font.setPixelSize(std::max(1, f->height * f->height / cell));
  } else {
    font.setPixelSize(13);
  }
  if (f->weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(f->weight, 1, 1000)));
  font.setItalic(f->italic != 0);
  font.setUnderline(f->underline != 0);
  font.setStrikeOut(f->strikeOut != 0);
  return fonts_.emplace(key, font).first->second;
}

void QPainterDC::DoText(const std::string& text, const TRect& box, unsigned format) {
  QPainter& p = Painter();
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  const LogFont* lf = Font();
  p.setFont(FontFor(lf));
  p.setPen(ToQColor(TextColor()));
  p.setBackgroundMode(BkMode() == TRANSPARENT ? Qt::TransparentMode : Qt::OpaqueMode);
  p.setBackground(Qt::white);

  int flags = (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  if (format & DT_SINGLELINE) {
    flags |= Qt::TextSingleLine;
    flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  } else {
    flags |= Qt::AlignTop;
  }
  if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  if (format & DT_NOCLIP) flags |= Qt::TextDontClip;

  const QString s = ToQt(text);
  const int w = std::max(0, box.right - box.left), h = std::max(0, box.bottom - box.top);
  const int escapement = lf ? lf->escapement : 0;
  if (escapement % 3600 == 0) {
    p.drawText(QRect(box.left, box.top, w, h), flags, s);
  } else {
    // Escapement turns the text counter-clockwise about the box's corner.
    p.save();
    p.translate(box.left, box.top);
    p.rotate(-escapement / 10.0);
    p.drawText(QRect(0, 0, w, h), flags, s);
    p.restore();
  }
  p.setBackgroundMode(Qt::TransparentMode);
}

}  // namespace qv
