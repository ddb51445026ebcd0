/*
 * Joins the image component to Qt: the constructor fixes the image's size and makes its canvas a
 * QPainterDC of that size, whose first drawing after each flush schedules a repaint. Painting
 * copies the flushed picture, and mouse events reach the image's handlers through the host's Run.
 */
#include "qt/map_image.h"

#include <QMouseEvent>
#include <QPainter>

#include "qt/qt_host.h"

namespace qv {

namespace {
constexpr int kDesignWidth = 746, kDesignHeight = 445;
}

MouseButton ToMouseButton(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    // Any other button, no button included, is reported as the left one.
    default: return MouseButton::Left;
  }
}

MapImage::MapImage(TImage& image, QtHost& host, QWidget* parent)
    : QWidget(parent), image_(image), host_(host) {
  if (image_.Width <= 0) image_.Width = kDesignWidth;
  if (image_.Height <= 0) image_.Height = kDesignHeight;
  dc_ = std::make_unique<QPainterDC>(image_.Width, image_.Height);
  // paintEvent's Image() flushes the context again, so the next drawing asks for a repaint.
  dc_->OnDrawn = [this] { update(); };
  image_.Canvas = dc_.get();
  setFixedSize(image_.Width, image_.Height);
  setMouseTracking(true);
  // The picture has the widget's size, so painting covers every pixel and no background erase is
  // needed.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

MapImage::~MapImage() {
  // Cleared only while the canvas is still this context.
  if (image_.Canvas == dc_.get()) image_.Canvas = nullptr;
}

void MapImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, dc_->Image());
}

void MapImage::mousePressEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  const MouseButton b = ToMouseButton(e->button());
  host_.Run([&] {
    if (image_.OnMouseDown) image_.OnMouseDown(b, pos.x(), pos.y());
  });
}

void MapImage::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  host_.Run([&] {
    if (image_.OnMouseMove) image_.OnMouseMove(pos.x(), pos.y());
  });
}

void MapImage::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  const MouseButton b = ToMouseButton(e->button());
  host_.Run([&] {
    if (image_.OnMouseUp) image_.OnMouseUp(b, pos.x(), pos.y());
  });
}

}  // namespace qv
