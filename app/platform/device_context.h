// A device context with the drawing state and calls the map relies on: pen
// (colour, width, mode), selected brush and font, text colour, background
// mode and current position; GDI's pixel rules (a polyline's end point is not
// drawn, a box excludes its right and bottom edge, shapes are filled with the
// selected brush).  Implementations: RecordingDC for tests, and a QPainter on
// the map image in the Qt front end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace qv {

struct TPoint {
  int x = 0, y = 0;
};

// 0x00BBGGRR, as GDI colours.
using TColor = uint32_t;
constexpr TColor RGB(int r, int g, int b) {
  return TColor(r & 255) | TColor(g & 255) << 8 | TColor(b & 255) << 16;
}
constexpr TColor clBlack = 0x000000, clWhite = 0xFFFFFF, clRed = 0x0000FF, clBlue = 0xFF0000;

enum class PenMode { Copy, Not };
constexpr int TRANSPARENT = 1, OPAQUE = 2;

// DrawText format flags.
constexpr unsigned DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
                   DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20,
                   DT_NOCLIP = 0x100;

struct LogFont {
  int height = 0, width = 0, escapement = 0, orientation = 0, weight = 400;
  uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0, outPrecision = 0,
          clipPrecision = 0, quality = 0, pitchAndFamily = 0;
  std::string faceName;  // GBK

  auto Tie() const {
    return std::tie(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                    charSet, outPrecision, clipPrecision, quality, pitchAndFamily, faceName);
  }
  bool operator<(const LogFont& o) const { return Tie() < o.Tie(); }
  bool operator==(const LogFont& o) const { return Tie() == o.Tie(); }
};

struct TRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Handles of GDI objects made by the device context; 0 is none.
using HGDIOBJ = int;

class DeviceContext {
 public:
  virtual ~DeviceContext() = default;

  // Objects.  Identical brushes (and identical fonts) share one object and
  // handle, which counts its creations; each creation is given back by one
  // DeleteObject.  An object whose last creation is deleted while it is
  // still selected lives on until it is replaced, then it is freed.  The
  // handle of a freed object may be given to a later object.
  HGDIOBJ CreateSolidBrush(TColor c);
  HGDIOBJ CreateFontIndirect(const LogFont& f);
  // Selects a brush or font; returns the one of the same kind selected before
  // (0: none), or 0 for a handle that is not a live object.
  HGDIOBJ SelectObject(HGDIOBJ h);
  // Goes back to the default font, as when nothing was selected: how a
  // drawer that found no font selected gives the device context back.
  void SelectDefaultFont();
  // False for a handle that is not a live object or is already deleted.
  bool DeleteObject(HGDIOBJ h);
  // Objects that hold memory: created and not yet freed.
  size_t ObjectCount() const { return objects_.size() - free_.size(); }

  // State.
  void SetPenColor(TColor c) { penColor_ = c; }
  void SetPenWidth(int w) { penWidth_ = w; }
  void SetPenMode(PenMode m) { penMode_ = m; }
  TColor PenColor() const { return penColor_; }
  int PenWidth() const { return penWidth_; }
  PenMode GetPenMode() const { return penMode_; }
  TColor SetTextColor(TColor c) {
    TColor old = textColor_;
    textColor_ = c;
    return old;
  }
  TColor TextColor() const { return textColor_; }
  int SetBkMode(int m) {
    int old = bkMode_;
    bkMode_ = m;
    return old;
  }
  int BkMode() const { return bkMode_; }
  TColor BrushColor() const;
  const LogFont* Font() const;  // null: the default font

  // Drawing.
  void MoveTo(int x, int y) { pos_ = {x, y}; }
  void LineTo(int x, int y);
  void Polyline(const TPoint* pts, int n);
  void Polygon(const TPoint* pts, int n);
  void PolyBezier(const TPoint* pts, int n);
  void Ellipse(int l, int t, int r, int b);
  void Rectangle(int l, int t, int r, int b);
  void DrawText(const std::string& text, const TRect& box, unsigned format);

  void Polyline(const std::vector<TPoint>& p) { Polyline(p.data(), static_cast<int>(p.size())); }

  // The size of the surface (the image control's).
  virtual int Width() const { return 0; }
  virtual int Height() const { return 0; }

 protected:
  // What an implementation draws; state is read through the accessors.
  virtual void DoLine(TPoint a, TPoint b) = 0;
  virtual void DoPolyline(const TPoint* pts, int n) = 0;
  virtual void DoPolygon(const TPoint* pts, int n) = 0;
  virtual void DoPolyBezier(const TPoint* pts, int n) = 0;
  virtual void DoEllipse(int l, int t, int r, int b) = 0;
  virtual void DoRectangle(int l, int t, int r, int b) = 0;
  virtual void DoText(const std::string& text, const TRect& box, unsigned format) = 0;
  virtual void DoSelect(HGDIOBJ h) {}
  // An object is freed; its handle may come back for another object.
  virtual void DoRelease(HGDIOBJ h) {}

 private:
  struct Object {
    bool isFont = false;
    TColor brush = 0;
    LogFont font;
    int refs = 0;  // creations not yet deleted; 0 for a free slot or one freed once replaced
    bool live = false;
  };
  HGDIOBJ Make(Object o);
  bool Live(HGDIOBJ h) const;
  // Frees the object if it is neither held nor selected.
  void Collect(HGDIOBJ h);

  std::vector<Object> objects_;  // handle h is objects_[h - 1]
  std::vector<HGDIOBJ> free_;    // free slots
  std::map<TColor, HGDIOBJ> brushes_;
  std::map<LogFont, HGDIOBJ> fonts_;
  HGDIOBJ brush_ = 0, font_ = 0;
  TColor penColor_ = clBlack;
  int penWidth_ = 1;
  PenMode penMode_ = PenMode::Copy;
  TColor textColor_ = clBlack;
  int bkMode_ = OPAQUE;
  TPoint pos_;
};

// Records every drawing call with its integer arguments, one text line each:
//   "Polyline 0,0 10,0 10,10"  "Ellipse 1,2,7,8"  "Rectangle 0,0,746,445"
//   "LineTo 3,4 from 1,1 mode=not"  "Text x,y,r,b flags 'abc'"  "Select 3"
// Pen mode and colour are appended where they are not the defaults.
class RecordingDC : public DeviceContext {
 public:
  RecordingDC(int w = 746, int h = 445) : w_(w), h_(h) {}
  std::vector<std::string> calls;
  int Width() const override { return w_; }
  int Height() const override { return h_; }
  void Clear() { calls.clear(); }

 protected:
  void DoLine(TPoint a, TPoint b) override;
  void DoPolyline(const TPoint* pts, int n) override;
  void DoPolygon(const TPoint* pts, int n) override;
  void DoPolyBezier(const TPoint* pts, int n) override;
  void DoEllipse(int l, int t, int r, int b) override;
  void DoRectangle(int l, int t, int r, int b) override;
  void DoText(const std::string& text, const TRect& box, unsigned format) override;
  void DoSelect(HGDIOBJ h) override;

 private:
  std::string Suffix() const;
  int w_, h_;
};

}  // namespace qv
