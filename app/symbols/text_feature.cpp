#include "symbols/text_feature.h"

#include <cstring>

#include "core/map_model.h"
#include "core/view.h"
#include "platform/device_context.h"
#include "platform/text.h"

namespace qv {

bool DrawTextFeature(DeviceContext& dc, const ViewState& view, int viewHeight, const TTEXT& t) {
  if (t.deleted != 0) return true;
  int h = SaturatePixel(t.height * view.ViewScale);
  if (h < 2) h = 4;
  if (h > 100) h = 100;
  LogFont f;
  f.height = h;
  f.width = SaturatePixel(t.width);
  f.escapement = f.orientation = SaturatePixel(t.angle * 10);
  f.weight = t.weight;
  f.italic = t.italic;
  f.underline = t.underline;
  f.strikeOut = t.strikeOut;
  f.charSet = t.charSet;
  f.outPrecision = t.outPrecision;
  f.clipPrecision = t.clipPrecision;
  f.quality = t.quality;
  f.pitchAndFamily = t.pitchAndFamily;
  // A font face holds at most 31 bytes.
  const std::string_view face(t.faceName, strnlen(t.faceName, sizeof t.faceName));
  f.faceName = std::string(face.substr(0, GbkCutLength(face, 31)));
  const int x = SaturatePixel((t.east - view.ViewOriginY) * view.ViewScale);
  const int y = SaturatePixel(viewHeight - (t.north - view.ViewOriginX) * view.ViewScale);
  if (const HGDIOBJ font = dc.CreateFontIndirect(f)) {
    dc.SetTextColor(static_cast<TColor>(t.colour));
    dc.SetBkMode(t.backgroundMode);
    const HGDIOBJ old = dc.SelectObject(font);
    dc.DrawText(std::string(t.text, strnlen(t.text, sizeof t.text)), {x, y, x + 1024, y + 1024},
                DT_WORDBREAK | DT_NOCLIP);
    if (old) dc.SelectObject(old);
    dc.DeleteObject(font);
  }
  dc.Rectangle(x - 1, y - 1, x, y + 1);
  return true;
}

}  // namespace qv
