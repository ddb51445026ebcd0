// The window components the program works with, headless.  Each holds its
// state and tells its observer when that state changes, so a front end (the
// Qt window) can mirror it; events are std::functions.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace qv {

class DeviceContext;
class TPopupMenu;

enum class Kind {
  Form, PageControl, TabSheet, StringGrid, Edit, ComboBox, CheckBox, RadioButton, Label,
  Button, GroupBox, ListBox, Memo, StatusBar, Image, ToolBar, ToolButton, Chart, PopupMenu,
  MenuItem, Splitter, OpenDialog, SaveDialog
};

enum class MouseButton { Left, Right, Middle };

class TComponent {
 public:
  TComponent(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
  virtual ~TComponent() = default;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  Kind GetKind() const { return kind_; }
  const std::string& Name() const { return name_; }
  TComponent* Parent() const { return parent_; }
  void SetParent(TComponent* p) { parent_ = p; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view c) { Assign(caption_, std::string(c)); }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { Assign(visible_, v); }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v) { Assign(enabled_, v); }
  TPopupMenu* PopupMenu() const { return popup_; }
  void SetPopupMenu(TPopupMenu* m) { popup_ = m; }

  // Layout hints from the form table (pixels; 0 = let the front end decide).
  int Left = 0, Top = 0, Width = 0, Height = 0;

  // The front end's observer: called after any change of state.
  std::function<void(TComponent&)> Observer;

 protected:
  void Changed() {
    if (Observer) Observer(*this);
  }
  // Sets a field and tells the observer, when the value is a different one.
  template <class T>
  void Assign(T& field, T value) {
    if (field != value) {
      field = std::move(value);
      Changed();
    }
  }

 private:
  Kind kind_;
  std::string name_;
  TComponent* parent_ = nullptr;
  std::string caption_;
  bool visible_ = true;
  bool enabled_ = true;
  TPopupMenu* popup_ = nullptr;
};

// A list of text lines.
class TStringList {
 public:
  std::vector<std::string> Lines;
  void Add(std::string_view s) { Lines.emplace_back(s); }
  void Clear() { Lines.clear(); }
  int Count() const { return static_cast<int>(Lines.size()); }
  // Loads a regular file as lines (CR LF, LF or CR ends).
  ReadResult LoadFromFile(const std::string& path);
  // Sets the lines from text by the same line-end rules.
  void SetText(std::string_view text);
  // Replaces the file by every line followed by "\r\n" (see ReplaceFile).
  WriteResult SaveToFile(const std::string& path, bool keepBackup = false) const;
  // The lines as one text, each followed by "\r\n".
  std::string Text() const;
};

// A grid of text cells.  Cells outside the column or row count are stored as
// well (a grid may hold more than it shows); reading a cell never stored
// gives the empty text.
class TStringGrid : public TComponent {
 public:
  explicit TStringGrid(std::string name) : TComponent(Kind::StringGrid, std::move(name)) {}

  int ColCount() const { return cols_; }
  int RowCount() const { return rows_; }
  void SetColCount(int n);
  void SetRowCount(int n);
  int FixedCols = 0;
  int FixedRows = 1;
  bool Editable = true;

  const std::string& Cell(int col, int row) const;
  void SetCell(int col, int row, std::string_view text);
  // Empties a row's stored cells.
  void ClearRow(int row);
  // One past the last row that has ever stored a cell (rows beyond the row
  // count included); loops over everything a grid holds run to the larger of
  // this and RowCount.
  int StoredRows() const { return static_cast<int>(cells_.size()); }

  // The selected cell.
  int Col = 0, Row = 1;
  // Selection by the user: runs OnSelectCell, then selects when allowed.
  void SelectCell(int col, int row);
  std::function<void(int col, int row, bool& canSelect)> OnSelectCell;
  std::function<void(MouseButton, int x, int y)> OnMouseDown;
  // Called by the front end when the user edits a cell.
  void UserEdit(int col, int row, std::string_view text) { SetCell(col, row, text); }

  // Rows the program wrote from its records.  The program marks a row once
  // it has written it; any later change of one of the row's cells (an edit
  // of the user, an import, a clear) takes the mark away, except the same
  // values written again in other units or order (ReexpressCell).
  void MarkRowWritten(int row);
  bool RowAsWritten(int row) const {
    return row >= 0 && row < static_cast<int>(written_.size()) && written_[row];
  }
  void ReexpressCell(int col, int row, std::string_view text);

  // A cell observer for front ends; (-1, -1) means "many cells changed".
  std::function<void(int col, int row)> CellObserver;
  // Suspends per-cell notification while a command fills many cells; the
  // front end is told once at the end.
  void BeginUpdate() { ++updating_; }
  void EndUpdate();

  bool focused = false;

 private:
  int cols_ = 5, rows_ = 5;
  int updating_ = 0;
  bool dirty_ = false;
  std::vector<std::vector<std::string>> cells_;  // [row][col]
  std::vector<bool> written_;                    // [row]: as the program wrote it
};

class TEdit : public TComponent {
 public:
  explicit TEdit(std::string name) : TComponent(Kind::Edit, std::move(name)) {}
  const std::string& Text() const { return text_; }
  // A different text raises the change event, also when the program sets it.
  void SetText(std::string_view t) {
    if (text_ == t) return;
    text_ = std::string(t);
    Changed();
    if (OnChange) OnChange();
  }
  bool ReadOnly = false;
  std::function<void()> OnChange;

 private:
  std::string text_;
};

class TComboBox : public TComponent {
 public:
  explicit TComboBox(std::string name) : TComponent(Kind::ComboBox, std::move(name)) {}
  std::vector<std::string> Items;
  // Replaces the items and tells the front end.
  void SetItems(std::vector<std::string> items) { Assign(Items, std::move(items)); }
  int ItemIndex() const { return index_; }
  // Set by the program: no change event.
  void SetItemIndex(int i) { Assign(index_, i); }
  // A choice of the user: the change event runs.
  void UserSelect(int i) {
    SetItemIndex(i);
    if (OnChange) OnChange();
  }
  std::string Text() const {
    return index_ >= 0 && index_ < static_cast<int>(Items.size()) ? Items[index_] : std::string();
  }
  std::function<void()> OnChange;

 private:
  int index_ = -1;
};

class TCheckBox : public TComponent {
 public:
  explicit TCheckBox(std::string name, Kind k = Kind::CheckBox) : TComponent(k, std::move(name)) {}
  bool Checked() const { return checked_; }
  void SetChecked(bool c) { Assign(checked_, c); }

 private:
  bool checked_ = false;
};

class TRadioButton : public TCheckBox {
 public:
  explicit TRadioButton(std::string name) : TCheckBox(std::move(name), Kind::RadioButton) {}
};

class TLabel : public TComponent {
 public:
  explicit TLabel(std::string name, Kind k = Kind::Label) : TComponent(k, std::move(name)) {}
};

class TButton : public TComponent {
 public:
  explicit TButton(std::string name, Kind k = Kind::Button) : TComponent(k, std::move(name)) {}
  std::function<void()> OnClick;
  void Click() {
    if (OnClick && Enabled()) OnClick();
  }
};

class TListBox : public TComponent {
 public:
  explicit TListBox(std::string name) : TComponent(Kind::ListBox, std::move(name)) {}
  const std::vector<std::string>& Items() const { return items_; }
  void AddItem(std::string_view s) {
    items_.emplace_back(s);
    Changed();
  }
  void ClearItems() {
    items_.clear();
    index_ = -1;
    Changed();
  }
  // Replaces every item and the selection at once: the front end is told once.
  void SetItems(std::vector<std::string> items, int index) {
    items_ = std::move(items);
    index_ = index;
    Changed();
  }
  int ItemIndex() const { return index_; }
  void SetItemIndex(int i) { Assign(index_, i); }
  // A click of the user on item i.
  void UserClick(int i) {
    SetItemIndex(i);
    if (OnClick) OnClick();
  }
  std::function<void()> OnClick;

 private:
  std::vector<std::string> items_;
  int index_ = -1;
};

class TMemo : public TComponent {
 public:
  explicit TMemo(std::string name) : TComponent(Kind::Memo, std::move(name)) {}
  const std::vector<std::string>& Lines() const { return lines_.Lines; }
  void Add(std::string_view s) {
    lines_.Add(s);
    Changed();
  }
  void Clear() {
    lines_.Clear();
    Changed();
  }
  void SetLine(int i, std::string_view s) {
    if (i < 0) return;
    if (i >= lines_.Count()) lines_.Lines.resize(i + 1);
    lines_.Lines[i] = std::string(s);
    Changed();
  }
  // Replaces every line at once: the front end is told once.
  void SetLines(std::vector<std::string> lines) {
    lines_.Lines = std::move(lines);
    Changed();
  }
  WriteResult SaveToFile(const std::string& path) const { return lines_.SaveToFile(path); }

 private:
  TStringList lines_;
};

class TStatusBar : public TComponent {
 public:
  explicit TStatusBar(std::string name) : TComponent(Kind::StatusBar, std::move(name)) {}
  struct Panel {
    int width = 50;
    std::string text;
  };
  std::vector<Panel> Panels;
  void SetPanelText(int i, std::string_view t) {
    if (i < 0 || i >= static_cast<int>(Panels.size())) return;
    Panels[i].text = std::string(t);
    Changed();
  }
};

class TTabSheet : public TComponent {
 public:
  explicit TTabSheet(std::string name) : TComponent(Kind::TabSheet, std::move(name)) {}
  bool TabVisible = true;
};

class TPageControl : public TComponent {
 public:
  explicit TPageControl(std::string name) : TComponent(Kind::PageControl, std::move(name)) {}
  std::vector<TTabSheet*> Pages;
  TTabSheet* ActivePage() const { return active_; }
  // Set by the program: no change event.
  void SetActivePage(TTabSheet* p) { Assign(active_, p); }
  // A choice of the user: the change event runs.
  void UserSelect(TTabSheet* p) {
    SetActivePage(p);
    if (OnChange) OnChange();
  }
  std::function<void()> OnChange;

 private:
  TTabSheet* active_ = nullptr;
};

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(std::string name) : TComponent(Kind::MenuItem, std::move(name)) {}
  std::vector<TMenuItem*> Items;
  std::function<void()> OnClick;
  void Click() {
    if (OnClick && Enabled()) OnClick();
  }
};

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(std::string name) : TComponent(Kind::PopupMenu, std::move(name)) {}
  std::vector<TMenuItem*> Items;
};

class TImage : public TComponent {
 public:
  explicit TImage(std::string name) : TComponent(Kind::Image, std::move(name)) {}
  // The device context of the image's canvas; set by the front end (or a
  // test), never owned here.
  DeviceContext* Canvas = nullptr;
  std::function<void(MouseButton, int x, int y)> OnMouseDown;
  std::function<void(int x, int y)> OnMouseMove;
  std::function<void(MouseButton, int x, int y)> OnMouseUp;
  // Tells the front end that the picture changed and wants a repaint.
  void Invalidate() { Changed(); }
};

// A line series.  Like the chart library's series, it keeps its x values in
// ascending order (XAscending): a point is inserted after every point whose x
// is not greater, so the line joins the points by increasing x.
class TLineSeries {
 public:
  std::string Title;
  bool XAscending = true;
  std::vector<std::pair<double, double>> Points;
  void Clear() { Points.clear(); }
  void AddXY(double x, double y);
};

class TChart : public TComponent {
 public:
  explicit TChart(std::string name) : TComponent(Kind::Chart, std::move(name)) {}
  TLineSeries Series1;
  // Tells the front end that the series changed.
  void Refresh() { Changed(); }
};

class TFileDialog : public TComponent {
 public:
  TFileDialog(Kind k, std::string name) : TComponent(k, std::move(name)) {}
  std::string Filter;  // "Text|*.txt|All|*.*"
  int FilterIndex = 1;
  std::string FileName;
  std::string DefaultExt;
};

}  // namespace qv
