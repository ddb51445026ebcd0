#include "qt/qpainter_dc.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstdlib>

#include "qt/qt_text.h"

namespace qv {

namespace {

// Laid-out texts kept per font before they are dropped and laid out anew,
// and fonts kept before all are dropped.
constexpr size_t kMaxLaidOut = 65536;
constexpr size_t kMaxFonts = 512;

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
  int64_t q = 0, rem = n;  // at the first step: 0 and n
  if (first > 0) {
    const __int128 num = static_cast<__int128>(2) * first * m + n;
    q = static_cast<int64_t>(num / (2 * n));
    rem = static_cast<int64_t>(num % (2 * n));
  }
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

// The pixels of a thin line from a to b, end point excluded, inside a
// w x h picture.
template <class Plot>
void WalkSegment(TPoint a, TPoint b, int64_t w, int64_t h, Plot&& plot) {
  // Every pixel lies in the box of the two ends.
  if (std::max(a.x, b.x) < 0 || std::min<int64_t>(a.x, b.x) >= w || std::max(a.y, b.y) < 0 ||
      std::min<int64_t>(a.y, b.y) >= h)
    return;
  const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
  if (std::llabs(dx) >= std::llabs(dy)) {
    WalkLine(a.x, a.y, dx, dy, w, h, plot);
  } else {
    WalkLine(a.y, a.x, dy, dx, h, w, [&](int64_t y, int64_t x) { plot(x, y); });
  }
}

}  // namespace

QPainterDC::QPainterDC(int width, int height)
    : image_(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32) {
  image_.fill(Qt::white);
}

QPainterDC::~QPainterDC() { Flush(); }

void QPainterDC::Flush() {
  if (painter_.isActive()) painter_.end();
  drawn_ = false;
}

const QImage& QPainterDC::Image() {
  Flush();
  return image_;
}

void QPainterDC::Drawn() {
  if (drawn_) return;
  drawn_ = true;
  if (OnDrawn) OnDrawn();
}

QPainter& QPainterDC::Painter() {
  if (!painter_.isActive()) {
    painter_.begin(&image_);
    painterFont_ = nullptr;  // a new painter has the default font
    painter_.setRenderHint(QPainter::Antialiasing, false);
  }
  Drawn();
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

void QPainterDC::ThinPath(const TPoint* pts, int n, bool closed) {
  Drawn();
  // Written straight into the picture's memory, which an open painter draws
  // into as well (the picture is not shared while the painter is open).
  uchar* bits = image_.bits();
  const qsizetype bpl = image_.bytesPerLine();
  const QRgb colour = ToQColor(PenColor()).rgb();
  const bool invert = Inverting();
  auto plot = [&](int64_t x, int64_t y) {
    QRgb* p = reinterpret_cast<QRgb*>(bits + y * bpl) + x;
    *p = invert ? (~*p | 0xFF000000u) : colour;
  };
  const int segments = closed ? n : n - 1;
  const int64_t w = image_.width(), h = image_.height();
  for (int i = 0; i < segments; ++i) WalkSegment(pts[i], pts[i + 1 < n ? i + 1 : 0], w, h, plot);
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
    ThinPath(pts, n, false);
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
    ThinPath(pts, n, true);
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

// A thin-pen ellipse: the pixels whose centres lie inside the ellipse that
// the box bounds; those that a neighbouring row does not cover form the
// outline, the rest is filled with the brush.  Inverting touches each pixel
// once.
void QPainterDC::ThinEllipse(int l, int t, int r, int b) {
  const double cx = (double(l) + r) / 2, cy = (double(t) + b) / 2;
  const double rx = (double(r) - l) / 2, ry = (double(b) - t) / 2;
  auto span = [&](int64_t y, int64_t& x0, int64_t& x1) {
    if (y < t || y >= b) return false;
    const double d = (double(y) + 0.5 - cy) / ry, q = 1 - d * d;
    if (q < 0) return false;
    const double half = rx * std::sqrt(q);
    x0 = static_cast<int64_t>(std::ceil(cx - half - 0.5));
    x1 = static_cast<int64_t>(std::floor(cx + half - 0.5));
    return x0 <= x1;
  };
  // Its pixels lie within the box: one wholly beside the picture draws none.
  if (r <= 0 || l >= image_.width()) return;
  const QRgb pen = ToQColor(PenColor()).rgb(), brush = ToQColor(BrushColor()).rgb();
  const int64_t top = std::max<int64_t>(t, 0), bottom = std::min<int64_t>(b, image_.height());
  // The spans of the rows above, at and below y, each computed once.
  int64_t u0 = 0, u1 = 0, a0 = 0, a1 = 0, d0 = 0, d1 = 0;
  bool up = false, at = top < bottom && span(top, a0, a1), down = false;
  if (top < bottom) up = span(top - 1, u0, u1);
  for (int64_t y = top; y < bottom; ++y) {
    if (y > top) {
      up = at, u0 = a0, u1 = a1;
      at = down, a0 = d0, a1 = d1;
    }
    down = span(y + 1, d0, d1);
    if (!at) continue;
    if (Inverting()) {
      Row(y, a0, a1, 0, true);
      continue;
    }
    int64_t in0 = a1 + 1, in1 = a1;  // the inner run: none on the first and last rows
    if (up && down) {
      in0 = std::max({a0 + 1, u0, d0});
      in1 = std::min({a1 - 1, u1, d1});
    }
    if (in0 > in1) {
      Row(y, a0, a1, pen, false);
    } else {
      Row(y, a0, in0 - 1, pen, false);
      Row(y, in0, in1, brush, false);
      Row(y, in1 + 1, a1, pen, false);
    }
  }
}

void QPainterDC::Row(int64_t y, int64_t x0, int64_t x1, QRgb colour, bool invert) {
  x0 = std::max<int64_t>(x0, 0);
  x1 = std::min<int64_t>(x1, image_.width() - 1);
  if (y < 0 || y >= image_.height() || x0 > x1) return;
  Drawn();
  QRgb* p = reinterpret_cast<QRgb*>(image_.scanLine(static_cast<int>(y)));
  if (invert) {
    for (int64_t x = x0; x <= x1; ++x) p[x] = ~p[x] | 0xFF000000u;
  } else {
    std::fill(p + x0, p + x1 + 1, colour);
  }
}

void QPainterDC::DoEllipse(int l, int t, int r, int b) {
  Normalize(l, t, r, b);
  if (r - l < 1 || b - t < 1) return;
  if (ThinPen()) {
    ThinEllipse(l, t, r, b);
  } else if (Inverting()) {
    QPainterPath path;
    path.addEllipse(QRectF(l, t, r - l, b - t));
    InvertPath(path.united(QPainterPathStroker(WidePen()).createStroke(path)));
  } else {
    UsePen(true);
    // An aliased ellipse in QRect(l, t, w, h) covers l .. l + w.
    painter_.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
  }
}

void QPainterDC::DoRectangle(int l, int t, int r, int b) {
  Normalize(l, t, r, b);
  if (r - l < 1 || b - t < 1) return;
  if (Inverting() && !ThinPen()) {
    QPainterPath path;
    path.addRect(QRectF(l, t, r - l, b - t));
    InvertPath(path.united(QPainterPathStroker(WidePen()).createStroke(path)));
    return;
  }
  // The box's rows: inverted once, or filled with the brush.
  const QRgb brush = ToQColor(BrushColor()).rgb();
  const int64_t top = std::max<int64_t>(t, 0), bottom = std::min<int64_t>(b, image_.height());
  for (int64_t y = top; y < bottom; ++y) Row(y, l, int64_t(r) - 1, brush, Inverting());
  if (Inverting()) return;
  if (ThinPen()) {
    const TPoint corners[4] = {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}};
    ThinPath(corners, 4, true);
  } else {
    UsePen(false);
    painter_.drawRect(QRect(l, t, r - l - 1, b - t - 1));
  }
}

QPainterDC::FontCache& QPainterDC::SelectedFont() {
  const LogFont* f = Font();
  if (!f) {
    if (!defaultFont_.made) {
      defaultFont_.font.setPixelSize(13);
      defaultFont_.made = true;
    }
    return defaultFont_;
  }
  auto it = fonts_.find(*f);
  if (it == fonts_.end()) {
    if (fonts_.size() >= kMaxFonts) {
      fonts_.clear();
      painterFont_ = nullptr;
    }
    it = fonts_.emplace(*f, FontCache{}).first;
  }
  FontCache& c = it->second;
  if (c.made) return c;
  QFont& font = c.font;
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
  c.made = true;
  return c;
}

void QPainterDC::DoText(const std::string& text, const TRect& box, unsigned format) {
  QPainter& p = Painter();
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  const LogFont* lf = Font();
  FontCache& cache = SelectedFont();
  if (painterFont_ != &cache) p.setFont(cache.font);
  painterFont_ = &cache;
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

  const int w = std::max(0, box.right - box.left), h = std::max(0, box.bottom - box.top);
  const int escapement = lf ? lf->escapement : 0;
  // Upright transparent text from the top left with word breaks and no
  // clipping (the map's labels, drawn again on every redraw) is laid out
  // once per text, width and font.
  if (escapement % 3600 == 0 && BkMode() == TRANSPARENT && w > 0 &&
      (format & ~DT_NOCLIP) == DT_WORDBREAK && (format & DT_NOCLIP)) {
    auto& laidOut = cache.laidOut;
    if (laidOut.size() >= kMaxLaidOut) laidOut.clear();
    std::string key = text;
    key += '\0';
    key += std::to_string(w);
    auto it = laidOut.find(key);
    if (it == laidOut.end()) {
      QStaticText layout(ToQt(text));
      layout.setTextFormat(Qt::PlainText);
      layout.setTextWidth(w);
      layout.prepare(QTransform(), p.font());
      it = laidOut.emplace(std::move(key), std::move(layout)).first;
    }
    // Laid out wholly off the picture (with room for glyphs that overhang
    // their box), it draws nothing.
    const QSizeF size = it->second.size();
    const double slack = 2.0 * std::max(16, p.font().pixelSize());
    if (box.left + size.width() + slack < 0 || box.left - slack >= image_.width() ||
        box.top + size.height() + slack < 0 || box.top - slack >= image_.height())
      return;
    p.drawStaticText(box.left, box.top, it->second);
    return;
  }
  const QString s = ToQt(text);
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
