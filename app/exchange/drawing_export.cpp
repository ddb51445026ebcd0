#include "core/form1.h"

namespace qv {

// Not built yet.
void TForm1::DXF1Click() {}
void TForm1::ToTextClick() {}

}  // namespace qv
