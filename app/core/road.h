// The road alignment and the cross sections.
#pragma once

namespace qv {

struct TROAD {};

}  // namespace qv
