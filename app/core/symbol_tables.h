// The point and line symbol tables and the point-symbol names.
#pragma once

namespace qv {

struct SymbolTables {};

}  // namespace qv
