#include "core/form1.h"

namespace qv {

// Not built yet.
void TForm1::ToolButton1Click() {}
void TForm1::ToolButton2Click() {}
void TForm1::ToolButton3Click() {}
void TForm1::ToolButton4Click() {}
void TForm1::ToolButton5Click() {}
void TForm1::ToolButton6Click() {}
void TForm1::Image1MouseDown(MouseButton, int, int) {}
void TForm1::Image1MouseMove(int, int) {}
void TForm1::Image1MouseUp(MouseButton, int, int) {}

}  // namespace qv
