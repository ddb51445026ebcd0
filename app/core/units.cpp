#include "core/form1.h"

namespace qv {

// Not built yet.
void TForm1::ComboBoxAngleChange() {}
void TForm1::ComboBoxLengthChange() {}
void TForm1::ComboBoxCoordinateChange() {}

}  // namespace qv
