// The map view's transform and navigation state.
#pragma once

namespace qv {

struct ViewState {
  // North at the bottom edge, east at the left edge, pixels per metre.
  double ViewOriginX = 0, ViewOriginY = 0, ViewScale = 1;
  // The one saved previous view.
  double PrevOriginX = 0, PrevOriginY = 0, PrevScale = 1;
};

}  // namespace qv
