#include "core/form1.h"

namespace qv {

// Not built yet.
void TForm1::FormCreate() {}
void TForm1::FormClose() {}
void TForm1::PageControl1Change() {}

}  // namespace qv
