/*
 * Implements the device context's shared brush and font table, its drawing calls and RecordingDC's
 * text log. Objects sit in objects_ at handle minus one and are found again by colour or LogFont
 * through brushes_ and fonts_, so a repeated creation only raises refs. SelectObject,
 * SelectDefaultFont and DeleteObject all end in Collect, which frees an object only when it has no
 * creations left and is not selected, handing its slot to free_ for Make to reuse. Drawing calls
 * check their point counts, then pass on to the Do hooks.
 */
#include "platform/device_context.h"

#include <cstdio>
#include <utility>

namespace qv {

// Handles start at 1 so that 0 means none, and a freed slot is reused before the table grows.
// Example: with three objects and handle 2 freed, the next object gets handle 2.
HGDIOBJ DeviceContext::Make(Object o) {
  o.refs = 1;
  o.live = true;
  if (free_.empty()) {
    objects_.push_back(std::move(o));
    return static_cast<HGDIOBJ>(objects_.size());
  }
  const HGDIOBJ h = free_.back();
  free_.pop_back();
  objects_[h - 1] = std::move(o);
  return h;
}

HGDIOBJ DeviceContext::CreateSolidBrush(TColor c) {
  // The map entry is added first with handle 0 and filled once Make has given the object a handle.
  auto [it, added] = brushes_.try_emplace(c, 0);
  if (added) {
    it->second = Make({false, c, {}});
  } else {
    ++objects_[it->second - 1].refs;
  }
  return it->second;
}

HGDIOBJ DeviceContext::CreateFontIndirect(const LogFont& f) {
  auto it = fonts_.find(f);
  if (it != fonts_.end()) {
    ++objects_[it->second - 1].refs;
    return it->second;
  }
  const HGDIOBJ h = Make({true, 0, f});
  fonts_.emplace(f, h);
  return h;
}

bool DeviceContext::Live(HGDIOBJ h) const {
  return h > 0 && h <= static_cast<HGDIOBJ>(objects_.size()) && objects_[h - 1].live;
}

void DeviceContext::Collect(HGDIOBJ h) {
  Object& o = objects_[h - 1];
  // An object still created or still selected is kept; a brush deleted while selected is freed
  // only when SelectObject replaces it.
  if (o.refs > 0 || h == brush_ || h == font_) return;
  // The implementation is told while the handle still names the object, before its slot is reset.
  DoRelease(h);
  if (o.isFont) {
    fonts_.erase(o.font);
  } else {
    brushes_.erase(o.brush);
  }
  // The reset slot is no longer live, so a later select or delete of this handle fails until Make
  // reuses it.
  o = Object{};
  free_.push_back(h);
}

HGDIOBJ DeviceContext::SelectObject(HGDIOBJ h) {
  if (!Live(h)) return 0;
  // The object's kind picks the slot, so selecting a font never changes the selected brush.
  HGDIOBJ& slot = objects_[h - 1].isFont ? font_ : brush_;
  const HGDIOBJ old = slot;
  slot = h;
  // The slot is changed first, so the old object counts as unselected; selecting the same handle
  // again collects nothing.
  if (old && old != h) Collect(old);
  DoSelect(h);
  return old;
}

void DeviceContext::SelectDefaultFont() {
  const HGDIOBJ old = font_;
  font_ = 0;
  if (old) Collect(old);
  DoSelect(0);
}

bool DeviceContext::DeleteObject(HGDIOBJ h) {
  // A live object with no creations left was deleted while still selected; a further delete is
  // refused instead of counting below zero.
  if (!Live(h) || objects_[h - 1].refs == 0) return false;
  --objects_[h - 1].refs;
  Collect(h);
  return true;
}

// With no brush selected, white is reported.
TColor DeviceContext::BrushColor() const { return brush_ ? objects_[brush_ - 1].brush : clWhite; }

const LogFont* DeviceContext::Font() const { return font_ ? &objects_[font_ - 1].font : nullptr; }

void DeviceContext::LineTo(int x, int y) {
  DoLine(pos_, {x, y});
  pos_ = {x, y};
}

void DeviceContext::Polyline(const TPoint* pts, int n) {
  if (n >= 2) DoPolyline(pts, n);
}

void DeviceContext::Polygon(const TPoint* pts, int n) {
  if (n >= 2) DoPolygon(pts, n);
}

void DeviceContext::PolyBezier(const TPoint* pts, int n) {
  // A Bezier run needs 1 + 3k points.
  if (n >= 4 && (n - 1) % 3 == 0) DoPolyBezier(pts, n);
}

void DeviceContext::Ellipse(int l, int t, int r, int b) { DoEllipse(l, t, r, b); }
void DeviceContext::Rectangle(int l, int t, int r, int b) { DoRectangle(l, t, r, b); }
void DeviceContext::DrawText(const std::string& text, const TRect& box, unsigned format) {
  DoText(text, box, format);
}

namespace {
std::string Points(const char* what, const TPoint* pts, int n) {
  std::string s = what;
  for (int i = 0; i < n; ++i) {
    s += i ? " " : " ";
    s += std::to_string(pts[i].x) + "," + std::to_string(pts[i].y);
  }
  return s;
}
std::string Box(const char* what, int l, int t, int r, int b) {
  return std::string(what) + " " + std::to_string(l) + "," + std::to_string(t) + "," +
         std::to_string(r) + "," + std::to_string(b);
}
}  // namespace

std::string RecordingDC::Suffix() const {
  std::string s;
  // Only pen state that differs from the defaults is appended; the colour goes out as six hex
  // digits of its 0x00BBGGRR value, so clRed shows as pen=0000FF.
  if (GetPenMode() == PenMode::Not) s += " mode=not";
  if (PenColor() != clBlack) {
    char buf[32];
    std::snprintf(buf, sizeof buf, " pen=%06X", PenColor());
    s += buf;
  }
  if (PenWidth() != 1) s += " width=" + std::to_string(PenWidth());
  return s;
}

void RecordingDC::DoLine(TPoint a, TPoint b) {
  // The end point is recorded before the start point, the current position LineTo moved from.
  calls.push_back("LineTo " + std::to_string(b.x) + "," + std::to_string(b.y) + " from " +
                  std::to_string(a.x) + "," + std::to_string(a.y) + Suffix());
}
void RecordingDC::DoPolyline(const TPoint* p, int n) { calls.push_back(Points("Polyline", p, n) + Suffix()); }
void RecordingDC::DoPolygon(const TPoint* p, int n) { calls.push_back(Points("Polygon", p, n) + Suffix()); }
void RecordingDC::DoPolyBezier(const TPoint* p, int n) {
  calls.push_back(Points("PolyBezier", p, n) + Suffix());
}
void RecordingDC::DoEllipse(int l, int t, int r, int b) { calls.push_back(Box("Ellipse", l, t, r, b) + Suffix()); }
void RecordingDC::DoRectangle(int l, int t, int r, int b) {
  calls.push_back(Box("Rectangle", l, t, r, b) + Suffix());
}
void RecordingDC::DoText(const std::string& text, const TRect& box, unsigned format) {
  // Text lines record the box, the format flags as a decimal number and the quoted text, with no
  // pen suffix.
  calls.push_back(Box("Text", box.left, box.top, box.right, box.bottom) + " " +
                  std::to_string(format) + " '" + text + "'");
}
// SelectDefaultFont passes handle 0, which is recorded as "Select 0".
void RecordingDC::DoSelect(HGDIOBJ h) { calls.push_back("Select " + std::to_string(h)); }

}  // namespace qv
