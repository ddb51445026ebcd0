#include "core/settings.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <set>
#include <vector>

#include "core/form1.h"
#include "core/station.h"
#include "platform/files.h"
#include "platform/text.h"

namespace qv {

namespace {

const char* const kAngleWords[] = {"Degree", "Gon", "Mil"};
const char* const kLengthWords[] = {"Meter", "Feet", "InterFeet"};
const char* const kOrderWords[] = {"NEZ", "ENZ"};

template <size_t N>
const char* WordOf(const char* const (&words)[N], int code) {
  return code >= 0 && code < static_cast<int>(N) ? words[code] : "";
}

template <size_t N>
void TakeWord(const char* const (&words)[N], std::string_view word, int& setting) {
  for (size_t i = 0; i < N; ++i)
    if (word == words[i]) setting = static_cast<int>(i);
}

// ---- Re-expressing the values shown ----

// A cell's new text, planned before anything changes.
struct CellChange {
  TStringGrid* grid;
  int col, row;
  std::string text;
};
struct BoxChange {
  TEdit* box;
  std::string text;
};
struct Plan {
  std::vector<CellChange> cells;
  std::vector<BoxChange> boxes;
};

using Convert = std::function<std::string(double)>;

// Every row a grid holds, past its row count too.
int LastRow(const TStringGrid& g) { return std::max(g.RowCount(), g.StoredRows()) - 1; }

// A cell's text in the new units: its number converted.  A cell showing a
// value that is not a number ("nan", "inf") keeps its text, which it has in
// every unit; any other text that is not a number throws.
std::string Reexpressed(const std::string& text, const Convert& convert) {
  return ShowsNoNumber(text) ? text : convert(StrToFloat(text));
}

// Rows whose cells of the group are all filled: every cell of the group is
// read as a number and converted.  A cell that is not a number throws.
void PlanGroup(Plan& plan, TStringGrid* g, std::initializer_list<int> cols, const Convert& convert) {
  for (int row = 1; row <= LastRow(*g); ++row) {
    bool filled = std::all_of(cols.begin(), cols.end(),
                              [&](int c) { return !g->Cell(c, row).empty(); });
    if (!filled) continue;
    for (int c : cols) plan.cells.push_back({g, c, row, Reexpressed(g->Cell(c, row), convert)});
  }
}

// Every filled cell of the columns, one by one.
void PlanCells(Plan& plan, TStringGrid* g, std::initializer_list<int> cols, const Convert& convert) {
  for (int row = 1; row <= LastRow(*g); ++row)
    for (int c : cols)
      if (!g->Cell(c, row).empty())
        plan.cells.push_back({g, c, row, Reexpressed(g->Cell(c, row), convert)});
}

// Swaps the two plan-coordinate cells of every row where both are filled,
// each printed with three decimals.
void PlanSwap(Plan& plan, TStringGrid* g, int c1, int c2) {
  const Convert threeDecimals = [](double v) { return FormatFixed(v, 3); };
  for (int row = 1; row <= LastRow(*g); ++row) {
    const std::string& a = g->Cell(c1, row);
    const std::string& b = g->Cell(c2, row);
    if (a.empty() || b.empty()) continue;
    std::string ta = Reexpressed(a, threeDecimals), tb = Reexpressed(b, threeDecimals);
    plan.cells.push_back({g, c1, row, std::move(tb)});
    plan.cells.push_back({g, c2, row, std::move(ta)});
  }
}

// The stations grid shows StationList (station k in row k + 1); its rows
// are written again from the records in the units and order given.
void PlanStationGrid(Plan& plan, TForm1& form, const Units& u) {
  TStringGrid* g = form.StringGrid9;
  int row = 0;
  for (const StationRecord& s : form.st().lists.StationList.items) {
    ++row;
    if (g->Cell(0, row).empty()) continue;  // the row shows no station
    const std::vector<std::string> cells = StationRowCells(row, s, u);
    for (int c = 1; c < static_cast<int>(cells.size()); ++c)
      plan.cells.push_back({g, c, row, cells[c]});
  }
}

// The station page's boxes hold values in the display units too (the
// recomputation reads them so); a box whose text is not a number is left.
void PlanBoxes(Plan& plan, std::initializer_list<TEdit*> boxes, const Convert& convert) {
  for (TEdit* e : boxes) {
    double v = 0;
    if (TryStrToFloat(e->Text(), v)) plan.boxes.push_back({e, convert(v)});
  }
}

void Commit(const Plan& plan) {
  std::set<TStringGrid*> grids;
  for (const auto& c : plan.cells) grids.insert(c.grid);
  for (TStringGrid* g : grids) g->BeginUpdate();
  // The same values in other units or order: a row the program wrote stays
  // marked as written.
  for (const auto& c : plan.cells) c.grid->ReexpressCell(c.col, c.row, c.text);
  for (TStringGrid* g : grids) g->EndUpdate();
  // The boxes take their new texts together: their change events would read
  // boxes not yet re-expressed.
  for (const auto& b : plan.boxes) {
    std::function<void()> onChange = std::move(b.box->OnChange);
    b.box->OnChange = nullptr;
    b.box->SetText(b.text);
    b.box->OnChange = std::move(onChange);
  }
}

// Plans a change with the combo box's new choice; a conversion error puts
// the combo box back to the setting in force and leaves everything else.
template <class PlanFn>
void ChangeSetting(TForm1& form, TComboBox* box, int& setting, int codes, PlanFn&& planFn) {
  const int old = setting;
  const int now = box->ItemIndex();
  if (now < 0 || now >= codes) {
    box->SetItemIndex(old);
    return;
  }
  Plan plan;
  try {
    planFn(plan, old, now);
  } catch (...) {
    box->SetItemIndex(old);
    throw;
  }
  setting = now;
  Commit(plan);
}

void WriteCoordinateHeadings(TForm1& form, int order) {
  if (order != 0 && order != 1) return;
  const char* first = order == 0 ? "N" : "E";
  const char* second = order == 0 ? "E" : "N";
  struct Pair {
    TStringGrid* grid;
    int col;
  } pairs[] = {{form.StringGrid1, 2}, {form.StringGrid2, 2}, {form.StringGrid7, 7},
               {form.StringGrid5, 1}};
  for (const auto& p : pairs) {
    p.grid->SetCell(p.col, 0, first);
    p.grid->SetCell(p.col + 1, 0, second);
  }
  // The stations grid keeps the words of the user-interface text (north
  // word first in the file) and lays them out in the order.
  const UiText& ui = form.st().uiText;
  struct Words {
    int north, east, col;
  } words[] = {{98, 99, 4}, {101, 102, 7}};
  for (const auto& w : words) {
    const std::string* n = ui.Word(w.north);
    const std::string* e = ui.Word(w.east);
    if (!n || !e) continue;
    form.StringGrid9->SetCell(w.col, 0, order == 0 ? *n : *e);
    form.StringGrid9->SetCell(w.col + 1, 0, order == 0 ? *e : *n);
  }
}

}  // namespace

const char* AngleUnitWord(int code) { return WordOf(kAngleWords, code); }
const char* LengthUnitWord(int code) { return WordOf(kLengthWords, code); }
const char* CoordinateOrderWord(int code) { return WordOf(kOrderWords, code); }

std::string SettingsText(const Units& u) {
  return std::string(AngleUnitWord(u.AngleUnit)) + "\r\n" + LengthUnitWord(u.LengthUnit) + "\r\n" +
         CoordinateOrderWord(u.CoordinateOrder) + "\r\n";
}

void ParseSettings(std::string_view text, Units& u) {
  int n = 0;
  ForEachWord(text, [&](std::string_view w) {
    switch (n++) {
      case 0: TakeWord(kAngleWords, w, u.AngleUnit); break;
      case 1: TakeWord(kLengthWords, w, u.LengthUnit); break;
      case 2: TakeWord(kOrderWords, w, u.CoordinateOrder); break;
      default: break;  // anything after the third word is ignored
    }
  });
}

void ApplyHeaderUnits(Units& u, int32_t angleUnit, int32_t lengthUnit, int32_t coordinateOrder) {
  if (angleUnit >= 0 && angleUnit <= 2) u.AngleUnit = angleUnit;
  if (lengthUnit >= 0 && lengthUnit <= 2) u.LengthUnit = lengthUnit;
  if (coordinateOrder == 0 || coordinateOrder == 1) u.CoordinateOrder = coordinateOrder;
}

void ShowAngleUnit(TForm1& form) { form.ComboBoxAngle->SetItemIndex(form.st().units.AngleUnit); }
void ShowLengthUnit(TForm1& form) { form.ComboBoxLength->SetItemIndex(form.st().units.LengthUnit); }
void ShowCoordinateOrder(TForm1& form) {
  const int order = form.st().units.CoordinateOrder;
  form.ComboBoxCoordinate->SetItemIndex(order);
  WriteCoordinateHeadings(form, order);
}
void ShowUnits(TForm1& form) {
  ShowAngleUnit(form);
  ShowLengthUnit(form);
  ShowCoordinateOrder(form);
}

std::string SettingsPath(const TForm1& form) {
  return PathJoin(form.st().StartDirectory, "Settings.ini");
}

WriteResult SaveSettings(TForm1& form) {
  return ReplaceFile(SettingsPath(form), SettingsText(form.st().units));
}

void SaveSettingsOrReport(TForm1& form) {
  if (WriteResult r = SaveSettings(form); !r)
    form.host().MessageBox(WriteFailureMessage(SettingsPath(form), r), "错误信息");
}

void LoadSettings(TForm1& form) {
  std::string text;
  const std::string path = SettingsPath(form);
  if (!ReadWholeFile(path, text)) {
    // Missing: written with the settings as they stand, then read.  When it
    // can be neither read nor written the settings simply stay.
    SaveSettings(form);
    if (!ReadWholeFile(path, text)) text.clear();
  }
  ParseSettings(text, form.st().units);
  ShowUnits(form);
}

void ChangeAngleUnit(TForm1& form) {
  Units& u = form.st().units;
  ChangeSetting(form, form.ComboBoxAngle, u.AngleUnit, 3, [&](Plan& plan, int old, int now) {
    if (now == old) return;
    Convert convert = [old, now](double v) { return FormatAngle(AngleToDegrees(v, old), now); };
    PlanGroup(plan, form.StringGrid3, {2}, convert);
    PlanGroup(plan, form.StringGrid7, {2, 3}, convert);
    PlanCells(plan, form.StringGrid4, {1, 2}, convert);
    Units next = u;
    next.AngleUnit = now;
    PlanStationGrid(plan, form, next);
    PlanBoxes(plan, {form.Edit18, form.Edit27}, convert);
  });
}

void ChangeLengthUnit(TForm1& form) {
  Units& u = form.st().units;
  ChangeSetting(form, form.ComboBoxLength, u.LengthUnit, 3, [&](Plan& plan, int old, int now) {
    if (now == old) return;
    Convert convert = [old, now](double v) {
      return FormatDistance(DistanceToMeters(v, old), now);
    };
    PlanGroup(plan, form.StringGrid1, {2, 3, 4}, convert);
    PlanGroup(plan, form.StringGrid2, {2, 3, 4}, convert);
    PlanGroup(plan, form.StringGrid3, {3, 4}, convert);
    PlanGroup(plan, form.StringGrid7, {4, 5, 6, 7, 8, 9}, convert);
    PlanGroup(plan, form.StringGrid5, {1, 2, 3, 4, 5}, convert);
    PlanGroup(plan, form.StringGrid6, {1, 2, 3}, convert);
    PlanCells(plan, form.StringGrid4, {3, 4, 5, 6, 7}, convert);
    Units next = u;
    next.LengthUnit = now;
    PlanStationGrid(plan, form, next);
    PlanBoxes(plan,
              {form.Edit8, form.Edit10, form.Edit13, form.Edit14, form.Edit16, form.Edit17,
               form.Edit19, form.Edit21, form.Edit22, form.Edit23, form.Edit25, form.Edit26},
              convert);
  });
}

void ChangeCoordinateOrder(TForm1& form) {
  Units& u = form.st().units;
  ChangeSetting(form, form.ComboBoxCoordinate, u.CoordinateOrder, 2,
                [&](Plan& plan, int old, int now) {
                  if (now == old) return;
                  PlanSwap(plan, form.StringGrid1, 2, 3);
                  PlanSwap(plan, form.StringGrid2, 2, 3);
                  PlanSwap(plan, form.StringGrid7, 7, 8);
                  PlanSwap(plan, form.StringGrid5, 1, 2);
                  Units next = u;
                  next.CoordinateOrder = now;
                  PlanStationGrid(plan, form, next);
                });
  WriteCoordinateHeadings(form, u.CoordinateOrder);
}

void TForm1::ComboBoxAngleChange() { ChangeAngleUnit(*this); }
void TForm1::ComboBoxLengthChange() { ChangeLengthUnit(*this); }
void TForm1::ComboBoxCoordinateChange() { ChangeCoordinateOrder(*this); }

}  // namespace qv
