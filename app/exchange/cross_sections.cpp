#include "core/form1.h"

namespace qv {

// Not built yet.
void TForm1::ListBox1Click() {}
void TForm1::N4Click() {}
void TForm1::DXF2Click() {}

}  // namespace qv
