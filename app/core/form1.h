// The main window: its components (built from the form table), its state and
// its event handlers.  Handlers are defined beside the logic they run.
#pragma once

#include <memory>
#include <string>

#include "core/state.h"
#include "platform/components.h"
#include "platform/form.h"
#include "platform/host.h"

namespace qv {

const ComponentDef* Form1Definition(size_t& count);

class TForm1 : public Form {
 public:
  // Builds the components and binds their events; the create event has not
  // run yet (Create does that, as the program entry does).
  explicit TForm1(Host& host);
  // Fires the create event (TForm1::FormCreate) through the message loop's
  // handling; a start-up failure ends the program through Host::Exit.
  void Create();
  // Fires the close event (TForm1::FormClose), as closing the window does.
  void Close();

  AppState& st() { return *state_; }
  const AppState& st() const { return *state_; }

  // ---- Components ----
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
  TLabel* LabelFileName = nullptr;
  TStatusBar* StatusBar1 = nullptr;
  TFileDialog* OpenDialog1 = nullptr;
  TFileDialog* SaveDialog1 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TPopupMenu* PopupMenu2 = nullptr;
  TPopupMenu* PopupMenu3 = nullptr;
  TPopupMenu* PopupMenu4 = nullptr;
  TPopupMenu* PopupMenu5 = nullptr;
  TPopupMenu* PopupMenu6 = nullptr;
  TPopupMenu* PopupMenu7 = nullptr;
  TPageControl* PageControl1 = nullptr;
  TTabSheet* TabSheet1 = nullptr;
  TStringGrid* StringGrid1 = nullptr;
  TTabSheet* TabSheet2 = nullptr;
  TStringGrid* StringGrid2 = nullptr;
  TTabSheet* TabSheet3 = nullptr;
  TStringGrid* StringGrid3 = nullptr;
  TTabSheet* TabSheet4 = nullptr;
  TStringGrid* StringGrid4 = nullptr;
  TTabSheet* TabSheet8 = nullptr;
  TStringGrid* StringGrid7 = nullptr;
  TTabSheet* TabSheet10 = nullptr;
  TStringGrid* StringGrid8 = nullptr;
  TTabSheet* TabSheet5 = nullptr;
  TLabel* Label1 = nullptr;
  TStringGrid* StringGrid5 = nullptr;
  TLabel* Label2 = nullptr;
  TStringGrid* StringGrid6 = nullptr;
  TTabSheet* TabSheet6 = nullptr;
  TImage* Image1 = nullptr;
  TLabel* ToolBar1 = nullptr;
  TButton* ToolButton1 = nullptr;
  TButton* ToolButton2 = nullptr;
  TButton* ToolButton3 = nullptr;
  TButton* ToolButton5 = nullptr;
  TButton* ToolButton4 = nullptr;
  TButton* ToolButton6 = nullptr;
  TTabSheet* TabSheet9 = nullptr;
  TListBox* ListBox1 = nullptr;
  TChart* Chart1 = nullptr;
  TMemo* Memo2 = nullptr;
  TTabSheet* TabSheet11 = nullptr;
  TLabel* Label11 = nullptr;
  TStringGrid* StringGrid9 = nullptr;
  TLabel* Label21 = nullptr;
  TLabel* Label22 = nullptr;
  TLabel* Label20 = nullptr;
  TEdit* Edit8 = nullptr;
  TEdit* Edit19 = nullptr;
  TLabel* Label12 = nullptr;
  TEdit* Edit9 = nullptr;
  TEdit* Edit20 = nullptr;
  TLabel* Label14 = nullptr;
  TEdit* Edit10 = nullptr;
  TEdit* Edit21 = nullptr;
  TLabel* Label15 = nullptr;
  TEdit* Edit13 = nullptr;
  TEdit* Edit22 = nullptr;
  TLabel* Label16 = nullptr;
  TEdit* Edit14 = nullptr;
  TEdit* Edit23 = nullptr;
  TLabel* Label13 = nullptr;
  TEdit* Edit15 = nullptr;
  TEdit* Edit24 = nullptr;
  TLabel* Label17 = nullptr;
  TEdit* Edit16 = nullptr;
  TEdit* Edit25 = nullptr;
  TLabel* Label18 = nullptr;
  TEdit* Edit17 = nullptr;
  TEdit* Edit26 = nullptr;
  TLabel* Label19 = nullptr;
  TEdit* Edit18 = nullptr;
  TEdit* Edit27 = nullptr;
  TButton* Button3 = nullptr;
  TTabSheet* TabSheet7 = nullptr;
  TLabel* GroupBox1 = nullptr;
  TLabel* Label5 = nullptr;
  TEdit* Edit1 = nullptr;
  TCheckBox* CheckBox6 = nullptr;
  TCheckBox* CheckBox7 = nullptr;
  TCheckBox* CheckBox8 = nullptr;
  TLabel* GroupBox2 = nullptr;
  TCheckBox* CheckBox1 = nullptr;
  TCheckBox* CheckBox2 = nullptr;
  TCheckBox* CheckBox4 = nullptr;
  TCheckBox* CheckBox5 = nullptr;
  TLabel* Label4 = nullptr;
  TEdit* Edit5 = nullptr;
  TLabel* Label6 = nullptr;
  TEdit* Edit6 = nullptr;
  TLabel* Label7 = nullptr;
  TEdit* Edit7 = nullptr;
  TLabel* Label3 = nullptr;
  TEdit* Edit3 = nullptr;
  TButton* Button4 = nullptr;
  TLabel* Label33 = nullptr;
  TRadioButton* RadioButton4 = nullptr;
  TRadioButton* RadioButton5 = nullptr;
  TLabel* GroupBox3 = nullptr;
  TCheckBox* CheckBox3 = nullptr;
  TCheckBox* CheckBox9 = nullptr;
  TCheckBox* CheckBox10 = nullptr;
  TCheckBox* CheckBox11 = nullptr;
  TLabel* GroupBox4 = nullptr;
  TLabel* Label8 = nullptr;
  TEdit* Edit2 = nullptr;
  TLabel* Label9 = nullptr;
  TEdit* Edit4 = nullptr;
  TLabel* GroupBoxUnits = nullptr;
  TLabel* LabelAngle = nullptr;
  TComboBox* ComboBoxAngle = nullptr;
  TLabel* LabelLength = nullptr;
  TComboBox* ComboBoxLength = nullptr;
  TLabel* GroupBoxCoordinate = nullptr;
  TLabel* LabelCoordinate = nullptr;
  TComboBox* ComboBoxCoordinate = nullptr;
  TMemo* Memo1 = nullptr;
  TLabel* Label10 = nullptr;
  TEdit* Edit11 = nullptr;
  TEdit* Edit12 = nullptr;
  // ---- Start-up and pages ----
  void FormCreate();
  void FormClose();
  void PageControl1Change();

  // ---- Units ----
  void ComboBoxAngleChange();
  void ComboBoxLengthChange();
  void ComboBoxCoordinateChange();

  // ---- Project file ----
  void Button1Click();
  void Button2Click();

  // ---- Map view ----
  void ToolButton1Click();
  void ToolButton2Click();
  void ToolButton3Click();
  void ToolButton4Click();
  void ToolButton5Click();
  void ToolButton6Click();
  void Image1MouseDown(MouseButton button, int x, int y);
  void Image1MouseMove(int x, int y);
  void Image1MouseUp(MouseButton button, int x, int y);
  // Clears the map image and draws the grid points, the features and the
  // road as the display check boxes allow; the image then repaints.  A grid
  // cell that is not a number ends the drawing of its grid (the points
  // before it are drawn) and, once the rest is drawn, raises EConvertError
  // naming the cell, unless the redraw before met the same cell: a bad cell
  // is reported once, not on every zoom.
  void RedrawMapView();
  // Fits the view to the map extents (as after opening a project); keeps the
  // view when the extents are empty.  Does not redraw.
  void FitViewToExtents();

  // ---- Station recomputation ----
  void StringGrid9SelectCell(int col, int row, bool& canSelect);
  void Edit21Change();
  void Edit22Change();
  void Edit25Change();
  void Edit26Change();
  void Button3Click();

  // ---- Network and contours ----
  void Button4Click();
  // Draws the network's points on the map image.
  void disp();

  // ---- Cross sections ----
  void ListBox1Click();
  void N4Click();
  void DXF2Click();

  // ---- Lists as text, clears, road grids ----
  void EXEXL1Click();
  void N1Click();
  void pmClear1Click();
  void N2Click();
  void pmClear3Click();
  void N5Click();
  void N6Click();
  void pmClear5Click();
  void N7Click();
  void N8Click();
  void pmClear6Click();
  void N13Click();
  void N14Click();
  void pmClear7Click();
  void StringGrid5MouseDown(MouseButton button, int x, int y);
  void StringGrid6MouseDown(MouseButton button, int x, int y);

  // ---- Point files ----
  void CASS1Click();
  void SV3001Click();
  void CT21001Click();
  void TOPCON1Click();
  void CASS2Click();
  void SV3002Click();
  void CT21002Click();
  void TOPCON2Click();
  void CASS3Click();
  void SV3003Click();
  void CT21003Click();
  void TOPCON3Click();
  void CASS4Click();
  void SV3004Click();
  void CT21004Click();
  void TOPCON4Click();
  void CASS5Click();
  void SV3005Click();
  void CT21005Click();
  void TOPCON5Click();
  void StakeOutDataImportCASSClick();
  void StakeOutDataImportSV300Click();
  void StakeOutDataImportCT2100Click();
  void StakeOutDataImportTOPCONClick();

  // ---- Drawing export ----
  void DXF1Click();
  void ToTextClick();

 private:
  void BindComponents();
  void BindEvents();
  std::unique_ptr<AppState> state_;
  std::string redrawFault_;  // the bad cell the last redraw reported
};

}  // namespace qv
