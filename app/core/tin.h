// The triangulated network work area.
#pragma once

namespace qv {

struct Tin {};

}  // namespace qv
