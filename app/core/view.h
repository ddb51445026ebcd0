// The map view's transform and navigation state.
#pragma once

namespace qv {

struct ViewState {};

}  // namespace qv
