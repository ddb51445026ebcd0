#include "core/form1.h"

namespace qv {

// Not built yet.
void TForm1::Button1Click() {}
void TForm1::Button2Click() {}

}  // namespace qv
