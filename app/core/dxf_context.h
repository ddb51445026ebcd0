// The DXF writing context.
#pragma once

namespace qv {

struct DxfContext {};

}  // namespace qv
