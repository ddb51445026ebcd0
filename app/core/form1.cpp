/*
 * Builds the main form from its component definition table and connects the components to the
 * form's methods. The constructor creates the components, fetches each by name into a typed
 * member, and then attaches handlers. BindEvents dereferences several of those members, so it must
 * run after BindComponents. Every handler attached here, including form creation and closing, goes
 * through Event or RunEvent rather than straight to the form method. The application state is
 * owned by a unique pointer made in the member initializer, before any component is built.
 */
#include "core/form1.h"

namespace qv {

TForm1::TForm1(Host& host) : Form(host), state_(std::make_unique<AppState>()) {
  // Form1Definition reports the table's length through n, and Build receives the table and that
  // count together.
  size_t n = 0;
  const ComponentDef* defs = Form1Definition(n);
  // The order matters: components are built, then fetched into members, then given handlers that
  // use those members.
  Build(defs, n);
  BindComponents();
  BindEvents();
}

// Creation and closing go through RunEvent like the component events, not straight to FormCreate
// and FormClose.
void TForm1::Create() {
  RunEvent([this] { FormCreate(); });
}

void TForm1::Close() {
  RunEvent([this] { FormClose(); });
}

// Each member takes the component of the same name at the type given here. The members that
// BindEvents uses unchecked, such as PageControl1, the three combo boxes, Edit21, Edit22, Edit25,
// Edit26, ListBox1, the grids and Image1, depend on these lookups having run first.
void TForm1::BindComponents() {
  Button1 = Get<TButton>("Button1");
  Button2 = Get<TButton>("Button2");
  LabelFileName = Get<TLabel>("LabelFileName");
  StatusBar1 = Get<TStatusBar>("StatusBar1");
  OpenDialog1 = Get<TFileDialog>("OpenDialog1");
  SaveDialog1 = Get<TFileDialog>("SaveDialog1");
  PopupMenu1 = Get<TPopupMenu>("PopupMenu1");
  PopupMenu2 = Get<TPopupMenu>("PopupMenu2");
  PopupMenu3 = Get<TPopupMenu>("PopupMenu3");
  PopupMenu4 = Get<TPopupMenu>("PopupMenu4");
  PopupMenu5 = Get<TPopupMenu>("PopupMenu5");
  PopupMenu6 = Get<TPopupMenu>("PopupMenu6");
  PopupMenu7 = Get<TPopupMenu>("PopupMenu7");
  PageControl1 = Get<TPageControl>("PageControl1");
  TabSheet1 = Get<TTabSheet>("TabSheet1");
  StringGrid1 = Get<TStringGrid>("StringGrid1");
  TabSheet2 = Get<TTabSheet>("TabSheet2");
  StringGrid2 = Get<TStringGrid>("StringGrid2");
  TabSheet3 = Get<TTabSheet>("TabSheet3");
  StringGrid3 = Get<TStringGrid>("StringGrid3");
  TabSheet4 = Get<TTabSheet>("TabSheet4");
  StringGrid4 = Get<TStringGrid>("StringGrid4");
  TabSheet8 = Get<TTabSheet>("TabSheet8");
  StringGrid7 = Get<TStringGrid>("StringGrid7");
  TabSheet10 = Get<TTabSheet>("TabSheet10");
  StringGrid8 = Get<TStringGrid>("StringGrid8");
  TabSheet5 = Get<TTabSheet>("TabSheet5");
  Label1 = Get<TLabel>("Label1");
  StringGrid5 = Get<TStringGrid>("StringGrid5");
  Label2 = Get<TLabel>("Label2");
  StringGrid6 = Get<TStringGrid>("StringGrid6");
  TabSheet6 = Get<TTabSheet>("TabSheet6");
  Image1 = Get<TImage>("Image1");
  ToolBar1 = Get<TLabel>("ToolBar1");
  ToolButton1 = Get<TButton>("ToolButton1");
  ToolButton2 = Get<TButton>("ToolButton2");
  ToolButton3 = Get<TButton>("ToolButton3");
  ToolButton5 = Get<TButton>("ToolButton5");
  ToolButton4 = Get<TButton>("ToolButton4");
  ToolButton6 = Get<TButton>("ToolButton6");
  TabSheet9 = Get<TTabSheet>("TabSheet9");
  ListBox1 = Get<TListBox>("ListBox1");
  Chart1 = Get<TChart>("Chart1");
  Memo2 = Get<TMemo>("Memo2");
  TabSheet11 = Get<TTabSheet>("TabSheet11");
  Label11 = Get<TLabel>("Label11");
  StringGrid9 = Get<TStringGrid>("StringGrid9");
  Label21 = Get<TLabel>("Label21");
  Label22 = Get<TLabel>("Label22");
  Label20 = Get<TLabel>("Label20");
  Edit8 = Get<TEdit>("Edit8");
  Edit19 = Get<TEdit>("Edit19");
  Label12 = Get<TLabel>("Label12");
  Edit9 = Get<TEdit>("Edit9");
  Edit20 = Get<TEdit>("Edit20");
  Label14 = Get<TLabel>("Label14");
  Edit10 = Get<TEdit>("Edit10");
  Edit21 = Get<TEdit>("Edit21");
  Label15 = Get<TLabel>("Label15");
  Edit13 = Get<TEdit>("Edit13");
  Edit22 = Get<TEdit>("Edit22");
  Label16 = Get<TLabel>("Label16");
  Edit14 = Get<TEdit>("Edit14");
  Edit23 = Get<TEdit>("Edit23");
  Label13 = Get<TLabel>("Label13");
  Edit15 = Get<TEdit>("Edit15");
  Edit24 = Get<TEdit>("Edit24");
  Label17 = Get<TLabel>("Label17");
  Edit16 = Get<TEdit>("Edit16");
  Edit25 = Get<TEdit>("Edit25");
  Label18 = Get<TLabel>("Label18");
  Edit17 = Get<TEdit>("Edit17");
  Edit26 = Get<TEdit>("Edit26");
  Label19 = Get<TLabel>("Label19");
  Edit18 = Get<TEdit>("Edit18");
  Edit27 = Get<TEdit>("Edit27");
  Button3 = Get<TButton>("Button3");
  TabSheet7 = Get<TTabSheet>("TabSheet7");
  GroupBox1 = Get<TLabel>("GroupBox1");
  Label5 = Get<TLabel>("Label5");
  Edit1 = Get<TEdit>("Edit1");
  CheckBox6 = Get<TCheckBox>("CheckBox6");
  CheckBox7 = Get<TCheckBox>("CheckBox7");
  CheckBox8 = Get<TCheckBox>("CheckBox8");
  GroupBox2 = Get<TLabel>("GroupBox2");
  CheckBox1 = Get<TCheckBox>("CheckBox1");
  CheckBox2 = Get<TCheckBox>("CheckBox2");
  CheckBox4 = Get<TCheckBox>("CheckBox4");
  CheckBox5 = Get<TCheckBox>("CheckBox5");
  Label4 = Get<TLabel>("Label4");
  Edit5 = Get<TEdit>("Edit5");
  Label6 = Get<TLabel>("Label6");
  Edit6 = Get<TEdit>("Edit6");
  Label7 = Get<TLabel>("Label7");
  Edit7 = Get<TEdit>("Edit7");
  Label3 = Get<TLabel>("Label3");
  Edit3 = Get<TEdit>("Edit3");
  Button4 = Get<TButton>("Button4");
  Label33 = Get<TLabel>("Label33");
  RadioButton4 = Get<TRadioButton>("RadioButton4");
  RadioButton5 = Get<TRadioButton>("RadioButton5");
  GroupBox3 = Get<TLabel>("GroupBox3");
  CheckBox3 = Get<TCheckBox>("CheckBox3");
  CheckBox9 = Get<TCheckBox>("CheckBox9");
  CheckBox10 = Get<TCheckBox>("CheckBox10");
  CheckBox11 = Get<TCheckBox>("CheckBox11");
  GroupBox4 = Get<TLabel>("GroupBox4");
  Label8 = Get<TLabel>("Label8");
  Edit2 = Get<TEdit>("Edit2");
  Label9 = Get<TLabel>("Label9");
  Edit4 = Get<TEdit>("Edit4");
  GroupBoxUnits = Get<TLabel>("GroupBoxUnits");
  LabelAngle = Get<TLabel>("LabelAngle");
  ComboBoxAngle = Get<TComboBox>("ComboBoxAngle");
  LabelLength = Get<TLabel>("LabelLength");
  ComboBoxLength = Get<TComboBox>("ComboBoxLength");
  GroupBoxCoordinate = Get<TLabel>("GroupBoxCoordinate");
  LabelCoordinate = Get<TLabel>("LabelCoordinate");
  ComboBoxCoordinate = Get<TComboBox>("ComboBoxCoordinate");
  Memo1 = Get<TMemo>("Memo1");
  Label10 = Get<TLabel>("Label10");
  Edit11 = Get<TEdit>("Edit11");
  Edit12 = Get<TEdit>("Edit12");}

// Attaches handlers in two ways. Clicks come from a table of names, and the other events are wired
// one by one. Each wiring wraps the form method so that it runs through the event helpers instead
// of being called directly by the component.
void TForm1::BindEvents() {
  using M = void (TForm1::*)();
  // A component name paired with the parameterless member function its click runs.
  struct Click {
    const char* name;
    M handler;
  };
  // Buttons and menu items: each runs the method named after it + "Click".
  static const Click kClicks[] = {
      {"Button1", &TForm1::Button1Click},
      {"Button2", &TForm1::Button2Click},
      {"Button3", &TForm1::Button3Click},
      {"Button4", &TForm1::Button4Click},
      {"ToolButton1", &TForm1::ToolButton1Click},
      {"ToolButton2", &TForm1::ToolButton2Click},
      {"ToolButton3", &TForm1::ToolButton3Click},
      {"ToolButton4", &TForm1::ToolButton4Click},
      {"ToolButton5", &TForm1::ToolButton5Click},
      {"ToolButton6", &TForm1::ToolButton6Click},
      {"EXEXL1", &TForm1::EXEXL1Click},
      {"N1", &TForm1::N1Click},
      {"pmClear1", &TForm1::pmClear1Click},
      {"DXF1", &TForm1::DXF1Click},
      {"ToText", &TForm1::ToTextClick},
      {"CASS4", &TForm1::CASS4Click},
      {"SV3004", &TForm1::SV3004Click},
      {"CT21004", &TForm1::CT21004Click},
      {"TOPCON4", &TForm1::TOPCON4Click},
      {"N2", &TForm1::N2Click},
      {"CASS1", &TForm1::CASS1Click},
      {"SV3001", &TForm1::SV3001Click},
      {"CT21001", &TForm1::CT21001Click},
      {"TOPCON1", &TForm1::TOPCON1Click},
      {"pmClear3", &TForm1::pmClear3Click},
      {"N4", &TForm1::N4Click},
      {"DXF2", &TForm1::DXF2Click},
      {"N5", &TForm1::N5Click},
      {"CASS5", &TForm1::CASS5Click},
      {"SV3005", &TForm1::SV3005Click},
      {"CT21005", &TForm1::CT21005Click},
      {"TOPCON5", &TForm1::TOPCON5Click},
      {"N6", &TForm1::N6Click},
      {"CASS2", &TForm1::CASS2Click},
      {"SV3002", &TForm1::SV3002Click},
      {"CT21002", &TForm1::CT21002Click},
      {"TOPCON2", &TForm1::TOPCON2Click},
      {"pmClear5", &TForm1::pmClear5Click},
      {"N7", &TForm1::N7Click},
      {"StakeOutDataImportCASS", &TForm1::StakeOutDataImportCASSClick},
      {"StakeOutDataImportSV300", &TForm1::StakeOutDataImportSV300Click},
      {"StakeOutDataImportCT2100", &TForm1::StakeOutDataImportCT2100Click},
      {"StakeOutDataImportTOPCON", &TForm1::StakeOutDataImportTOPCONClick},
      {"N8", &TForm1::N8Click},
      {"CASS3", &TForm1::CASS3Click},
      {"SV3003", &TForm1::SV3003Click},
      {"CT21003", &TForm1::CT21003Click},
      {"TOPCON3", &TForm1::TOPCON3Click},
      {"pmClear6", &TForm1::pmClear6Click},
      {"N13", &TForm1::N13Click},
      {"N14", &TForm1::N14Click},
      {"pmClear7", &TForm1::pmClear7Click},
  };
  // Each name is looked up both as a button and as a menu item, and whichever lookup gives a
  // non-null pointer receives the handler. One table therefore serves buttons, toolbar buttons and
  // popup menu entries alike.
  for (const auto& c : kClicks) {
    // The member pointer is copied into the closure, so each closure keeps its own method after
    // the loop moves on. The same wrapped function is copied to both lookups.
    auto fn = Event([this, h = c.handler] { (this->*h)(); });
    if (auto* b = Get<TButton>(c.name)) b->OnClick = fn;
    if (auto* m = Get<TMenuItem>(c.name)) m->OnClick = fn;
  }

  // These members are dereferenced without a null check, so BindComponents must already have set
  // them.
  PageControl1->OnChange = Event([this] { PageControl1Change(); });
  ComboBoxAngle->OnChange = Event([this] { ComboBoxAngleChange(); });
  ComboBoxLength->OnChange = Event([this] { ComboBoxLengthChange(); });
  ComboBoxCoordinate->OnChange = Event([this] { ComboBoxCoordinateChange(); });
  // Only these four edit boxes are given change handlers here.
  Edit21->OnChange = Event([this] { Edit21Change(); });
  Edit22->OnChange = Event([this] { Edit22Change(); });
  Edit25->OnChange = Event([this] { Edit25Change(); });
  Edit26->OnChange = Event([this] { Edit26Change(); });
  ListBox1->OnClick = Event([this] { ListBox1Click(); });

  // Events that carry arguments are not wrapped by Event. Instead, the lambda hands them to
  // RunEvent inside a closure that captures them by reference. Because can is a reference, a value
  // StringGrid9SelectCell stores in it reaches the code that raised the event.
  StringGrid9->OnSelectCell = [this](int col, int row, bool& can) {
    RunEvent([&] { StringGrid9SelectCell(col, row, can); });
  };
  // Both grids pass the button and position of a mouse-down to their own handlers.
  StringGrid5->OnMouseDown = [this](MouseButton b, int x, int y) {
    RunEvent([&] { StringGrid5MouseDown(b, x, y); });
  };
  StringGrid6->OnMouseDown = [this](MouseButton b, int x, int y) {
    RunEvent([&] { StringGrid6MouseDown(b, x, y); });
  };
  // Image1 gets down, move and up handlers. Move carries only the position and no button.
  Image1->OnMouseDown = [this](MouseButton b, int x, int y) {
    RunEvent([&] { Image1MouseDown(b, x, y); });
  };
  Image1->OnMouseMove = [this](int x, int y) { RunEvent([&] { Image1MouseMove(x, y); }); };
  Image1->OnMouseUp = [this](MouseButton b, int x, int y) {
    RunEvent([&] { Image1MouseUp(b, x, y); });
  };
}

}  // namespace qv
