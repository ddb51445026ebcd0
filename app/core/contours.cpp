#include "core/form1.h"

namespace qv {

// Not built yet.
void TForm1::Button4Click() {}

}  // namespace qv
