/*
 * Draws the map page's tool-button pictures into a transparent square pixmap, each designed in a
 * 24-unit square and scaled to the size asked for. DrawToolIcon picks the picture by ToolIcon.
 * Magnifier and Arrow are pieces it shares, and Arrow fills its head in the current pen colour.
 */
#include "qt/tool_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// A magnifying glass whose lens is centred at (9, 9) in a 24-unit square.
void Magnifier(QPainter& p) {
  p.setPen(QPen(QColor(40, 40, 40), 2.0));
  p.setBrush(QColor(220, 235, 250));
  p.drawEllipse(QPointF(9.5, 9.5), 6.5, 6.5);
  p.setPen(QPen(QColor(90, 60, 30), 3.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
}

// The head's tip lies 1 unit past the end along the unit direction d. Its base lies 3.5 units back
// and 2.8 units to each side along the normal n. save/restore keeps the caller's pen and brush.
void Arrow(QPainter& p, QPointF from, QPointF to) {
  p.drawLine(from, to);
  // The 1e-9 floor keeps a zero-length arrow from dividing by zero; d is then zero and the head
  // shrinks to a point at to.
  const QPointF d = (to - from) / std::max(1e-9, std::hypot((to - from).x(), (to - from).y()));
  const QPointF n(-d.y(), d.x());
  QPolygonF head;
  head << to + d * 1.0 << to - d * 3.5 + n * 2.8 << to - d * 3.5 - n * 2.8;
  p.save();
  p.setBrush(p.pen().color());
  p.setPen(Qt::NoPen);
  p.drawPolygon(head);
  p.restore();
}

}  // namespace

QIcon DrawToolIcon(ToolIcon which, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Everything below is in 24 units: at size 48 the scale is 2, so the sheet at (7, 7) of side 10
  // covers pixels 14 to 34.
  p.scale(size / 24.0, size / 24.0);
  const QColor ink(30, 60, 140);
  switch (which) {
    case ToolIcon::ZoomExtents: {
      // A map sheet with arrows to its four corners.
      p.setPen(QPen(QColor(40, 40, 40), 1.5));
      p.setBrush(QColor(235, 245, 225));
      p.drawRect(QRectF(7, 7, 10, 10));
      p.setPen(QPen(ink, 1.6));
      Arrow(p, QPointF(9, 9), QPointF(3, 3));
      Arrow(p, QPointF(15, 9), QPointF(21, 3));
      Arrow(p, QPointF(9, 15), QPointF(3, 21));
      Arrow(p, QPointF(15, 15), QPointF(21, 21));
      break;
    }
    case ToolIcon::ZoomIn:
    case ToolIcon::ZoomOut:
      Magnifier(p);
      p.setPen(QPen(ink, 2.0, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(QPointF(6, 9.5), QPointF(13, 9.5));
      // ZoomOut keeps only the horizontal bar as a minus; ZoomIn adds the vertical bar to make a
      // plus.
      if (which == ToolIcon::ZoomIn) p.drawLine(QPointF(9.5, 6), QPointF(9.5, 13));
      break;
    case ToolIcon::Pan:
      // Arrows in the four directions.
      p.setPen(QPen(ink, 2.0));
      Arrow(p, QPointF(12, 12), QPointF(12, 2.5));
      Arrow(p, QPointF(12, 12), QPointF(12, 21.5));
      Arrow(p, QPointF(12, 12), QPointF(2.5, 12));
      Arrow(p, QPointF(12, 12), QPointF(21.5, 12));
      break;
    case ToolIcon::ZoomWindow:
      // A dashed frame under a magnifying glass.
      p.setPen(QPen(QColor(200, 30, 30), 1.5, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(1.5, 1.5, 16, 16));
      // The magnifier comes after the frame so it lies on top of it.
      Magnifier(p);
      break;
    case ToolIcon::PreviousView: {
      // A curved arrow turning back to the left.
      p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      QPainterPath path(QPointF(19, 19));
      path.cubicTo(QPointF(21, 9), QPointF(13, 5), QPointF(7, 8));
      p.drawPath(path);
      p.setPen(QPen(ink, 1.6));
      Arrow(p, QPointF(8, 7.6), QPointF(4, 10));
      break;
    }
  }
  // The painter is ended before the pixmap goes into the icon.
  p.end();
  return QIcon(pixmap);
}

}  // namespace qv
