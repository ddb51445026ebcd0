// The text annotations of the map on the map image.
#pragma once

namespace qv {

class DeviceContext;
struct TTEXT;
struct ViewState;

// Draws one text: a font from the record's description (height
// trunc(height x ViewScale) pixels, drawn 4 pixels high below 2 and at most
// 100; escapement and orientation the angle in tenths of a degree; the face
// name cut to 31 bytes on a character boundary), the text from the projected
// insertion point as its top-left corner (word-wrapped at 1024 pixels, not
// clipped), then a 1 x 2-pixel mark just left of the insertion point in the
// current pen and brush.  The font is released after use and the previous
// one selected again.  A deleted text draws nothing.  Returns true.
bool DrawTextFeature(DeviceContext& dc, const ViewState& view, int viewHeight, const TTEXT& text);

}  // namespace qv
