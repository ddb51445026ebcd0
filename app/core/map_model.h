// The map's feature records and their tables.
#pragma once

namespace qv {

struct MapModel {};

}  // namespace qv
