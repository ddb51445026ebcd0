// The project's record lists.
#pragma once

namespace qv {

struct Lists {};

}  // namespace qv
