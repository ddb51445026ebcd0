#include "symbols/text_feature.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/map_model.h"
#include "core/view.h"
#include "platform/device_context.h"
#include "platform/text.h"

namespace qv {

namespace {

// Whether a text from (x, y), turned about that corner, can touch the
// surface: each byte is at most two font sizes wide (a tab at most 128
// pixels), each line at most two high, and there are no more lines than
// bytes.
bool TextMayShow(const DeviceContext& dc, int x, int y, std::string_view text, const LogFont& f) {
  const int W = dc.Width(), H = dc.Height();
  if (W <= 0 || H <= 0) return true;
  const double em = 2.0 * std::max({16.0, std::fabs(double(f.height)), std::fabs(double(f.width))});
  double wide = 0;
  for (char c : text) wide += c == '\t' ? std::max(128.0, em) : em;
  const double reach = wide + (double(text.size()) + 1) * em + 4;
  return x + reach >= 0 && x - reach < W && y + reach >= 0 && y - reach < H;
}

}  // namespace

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
  const std::string_view text(t.text, strnlen(t.text, sizeof t.text));
  // Off the surface the font, the colour and the mode are still chosen and
  // given back as if the text were drawn.
  const bool show = TextMayShow(dc, x, y, text, f);
  if (const HGDIOBJ font = dc.CreateFontIndirect(f)) {
    dc.SetTextColor(static_cast<TColor>(t.colour));
    dc.SetBkMode(t.backgroundMode);
    // The font found selected is given back, the default one too: a text's
    // font never reaches the labels drawn after it.  A font that was
    // already deleted while selected (a pictogram's) is freed when the
    // text's replaces it: its like is selected again, deleted as it was.
    const std::optional<LogFont> found = dc.Font() ? std::optional<LogFont>(*dc.Font()) : std::nullopt;
    const HGDIOBJ old = dc.SelectObject(font);
    if (show) dc.DrawText(std::string(text), {x, y, x + 1024, y + 1024}, DT_WORDBREAK | DT_NOCLIP);
    if (!found) {
      dc.SelectDefaultFont();
    } else if (!old || !dc.SelectObject(old)) {
      const HGDIOBJ again = dc.CreateFontIndirect(*found);
      dc.SelectObject(again);
      dc.DeleteObject(again);
    }
    dc.DeleteObject(font);
  }
  if (show) dc.Rectangle(x - 1, y - 1, x, y + 1);
  return true;
}

}  // namespace qv
