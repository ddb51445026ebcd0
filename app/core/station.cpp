#include "core/form1.h"

namespace qv {

// Not built yet.
void TForm1::StringGrid9SelectCell(int, int, bool&) {}
void TForm1::Edit21Change() {}
void TForm1::Edit22Change() {}
void TForm1::Edit25Change() {}
void TForm1::Edit26Change() {}
void TForm1::Button3Click() {}

}  // namespace qv
