// The map image control: shows its device context's picture and reports the
// mouse to the image component.
#pragma once

#include <QWidget>
#include <memory>

#include "platform/components.h"
#include "qt/qpainter_dc.h"

namespace qv {

class QtHost;

class MapImage : public QWidget {
 public:
  // The picture has the image's size from the form (the design size when
  // the form gives none); the image's canvas is this control's device
  // context while the control lives.
  MapImage(TImage& image, QtHost& host, QWidget* parent = nullptr);
  ~MapImage() override;

  QPainterDC& dc() { return *dc_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  TImage& image_;
  QtHost& host_;
  std::unique_ptr<QPainterDC> dc_;
};

// The button of a mouse event, as the components name it.
MouseButton ToMouseButton(Qt::MouseButton b);

}  // namespace qv
