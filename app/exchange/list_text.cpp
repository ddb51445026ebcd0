/*
 * Turns the main window's list grids into comma-joined text lines and back, and holds the menu
 * commands that ask for a file, run the conversion and report truncation. A layout per list kind
 * drives both directions. It gives how many columns an import empties, which columns make a row
 * count as data, and which grid column, or the row number, feeds each field of a line. Exports
 * check every written cell for a comma or line break before appending its line, so a bad cell
 * throws before the command saves anything. Imports empty the list's columns, grow the grid, then
 * fill row k + 1 from line k; the road-grid mouse handlers record the grid clicked last, which the
 * popup commands read to choose their list.
 */
#include "exchange/list_text.h"

#include <algorithm>
#include <array>

#include "core/form1.h"
#include "core/grid_cells.h"
#include "core/map_view.h"
#include "core/map_model.h"
#include "core/road_view.h"
#include "core/units.h"
#include "platform/components.h"
#include "platform/text.h"

namespace qv {

// The save filter serves the list exports; the open filter serves the list imports and both
// dialogs of the code-list commands.
const char kListTextSaveFilter[] = "QAVIR6 files (*.txt)|*.txt|All files (*.*)|*.*";
const char kListTextOpenFilter[] = "Text files (*.Txt)|*.txt|All files (*.*)|*.*";

namespace {

// Field sources of a line besides column numbers.
constexpr int kRowNumber = -1;
// Negative so they never collide with a real column number; FieldColumn turns the two cell markers
// into column 2 or 3 by the coordinate order, while kRowNumber passes through it and makes the
// field carry the row's number.
constexpr int kNorthCell = -2;
constexpr int kEastCell = -3;

// How one kind of list maps between grid columns and line fields; export reads fields and data,
// while import and the popup clear read columns.
struct ListLayout {
  int columns;           // columns an import empties and fills
  DataColumns data;      // the columns that make a row one of the list's
  bool points;           // point lists: an empty coordinate is written as "0"
  int fieldCount;        // fields of a line
  // Source of each field in output order, a column number or one of the markers above; only the
  // first fieldCount entries are read.
  std::array<int, 10> fields;
};

const ListLayout& LayoutOf(ListKind kind) {
  // Point lists write name, north, east, elevation, code. With the east-first order the north
  // field is column 3's cell and the east field column 2's; otherwise the other way round.
  static const ListLayout kPoints{5, kPointListColumns, true, 5, {0, kNorthCell, kEastCell, 4, 1}};
  // Stake-out angles sit in the grid as name, code, angle, distance, distance but are written
  // name, angle, distance, distance, code, the order ImportListText reads back.
  static const ListLayout kAngles{5, {0, 5}, false, 5, {0, 2, 3, 4, 1}};
  static const ListLayout kResection{8, {0, 8}, false, 8, {0, 1, 2, 3, 4, 5, 6, 7}};
  // Road grids write the row number in place of column 0, then columns 1 onward; an import puts
  // that number into column 0.
  static const ListLayout kHorizontal{6, RoadGridColumns(false), false, 6,
                                      {kRowNumber, 1, 2, 3, 4, 5}};
  static const ListLayout kVertical{4, RoadGridColumns(true), false, 4, {kRowNumber, 1, 2, 3}};
  static const ListLayout kRaw{10, {0, 10}, false, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
  switch (kind) {
    case ListKind::KnownPoints:
    case ListKind::StakeoutPoints: return kPoints;
    case ListKind::StakeoutAngles: return kAngles;
    case ListKind::Resection: return kResection;
    case ListKind::HorizontalCurve: return kHorizontal;
    case ListKind::VerticalCurve: return kVertical;
    case ListKind::RawRecords: break;
  }
  // RawRecords, and any value not listed above, get the ten-column layout that writes columns 0 to
  // 9 as they stand.
  return kRaw;
}

// The first of the two plan-coordinate columns is 2 in the point lists.
int NorthColumn(int order) { return EastFirst(order) ? 3 : 2; }
int EastColumn(int order) { return EastFirst(order) ? 2 : 3; }

// The angle word of a stake-out line: its leading number (0 without one) in
// the angle unit, brought into [0, 360) and shown in that unit.  An empty
// field stays empty, so an empty cell comes back as it was written.
std::string NormalisedAngle(std::string_view word, int angleUnit) {
  if (word.empty()) return std::string();
  return FormatAngle(AngleToDegrees(LeadingNumber(word), angleUnit), angleUnit);
}

// The grid column a field of a line is taken from, or kRowNumber.
int FieldColumn(int src, int coordinateOrder) {
  if (src == kNorthCell) return NorthColumn(coordinateOrder);
  if (src == kEastCell) return EastColumn(coordinateOrder);
  return src;
}

}  // namespace

// Also the column count the popup-menu clear empties, so a clear matches what an import would
// refill.
int ListColumns(ListKind kind) { return LayoutOf(kind).columns; }

// Fields are joined by single commas with no quoting, which is why exports check cells first.
// Point layout, north-first order, row cells P1, C, 100, empty, empty: the line is P1,100,0,0,C,
// because only columns 2 and up turn empty into 0, so an empty code would stay empty.
std::string ListTextLine(ListKind kind, const TStringGrid& grid, int row, int coordinateOrder) {
  const ListLayout& layout = LayoutOf(kind);
  std::string line;
  for (int i = 0; i < layout.fieldCount; ++i) {
    if (i > 0) line += ',';
    const int col = FieldColumn(layout.fields[i], coordinateOrder);
    if (col == kRowNumber)
      line += std::to_string(row);
    else if (layout.points && col >= 2 && grid.Cell(col, row).empty())
      line += '0';  // an empty coordinate or elevation of a point
    else
      line += grid.Cell(col, row);
  }
  return line;
}

// Visits only the rows ListRows counts as filled over the layout's data columns; each row's cells
// are checked before its line is added, so a throw leaves out holding earlier rows only.
void ExportListText(ListKind kind, const TStringGrid& grid, int coordinateOrder, TStringList& out) {
  const ListLayout& layout = LayoutOf(kind);
  ListRows(grid, layout.data).ForEachFilled([&](int r) {
    for (int i = 0; i < layout.fieldCount; ++i)
      if (const int col = FieldColumn(layout.fields[i], coordinateOrder); col != kRowNumber)
        CheckFieldCell(grid, col, r);
    out.Add(ListTextLine(kind, grid, r, coordinateOrder));
  });
}

ImportResult ImportListText(ListKind kind, const TStringList& lines, TStringGrid& grid,
                            int coordinateOrder, int angleUnit, MapExtents& extents) {
  // Returns before the grid is touched, so these lists stay as they were and an empty result is
  // reported.
  if (kind == ListKind::Resection || kind == ListKind::RawRecords) return {};  // only written
  const ListLayout& layout = LayoutOf(kind);
  // Brackets the whole fill with the grid's update calls; the destructor ends the bracket even
  // when a step throws.
  GridUpdate update(grid);
  // Emptying first means a shorter file leaves no old rows below its last line.
  ClearGridColumns(grid, layout.columns);
  // Row 0 is never filled, so rows 1 to Count must exist: 3 lines into a grid of 2 rows sets 4
  // rows.
  EnsureDataRows(grid, lines.Count());
  ImportResult result;
  for (int k = 0; k < lines.Count(); ++k) {
    const int r = k + 1;
    // Capped at the list's columns, so extra fields of a line are ignored, and at the LineFields
    // limit so the field array is never overrun.
    LineFields w = SplitFields(lines.Lines[k], std::min(layout.columns, LineFields::kMaxFields));
    // A truncated field in any line marks the whole import as cut; ReportImport then warns once.
    result.cut |= w.cut;
    switch (kind) {
      case ListKind::KnownPoints:
      case ListKind::StakeoutPoints:
        // name, north, east, elevation, code
        grid.SetCell(0, r, w[0]);
        grid.SetCell(1, r, w[4]);
        grid.SetCell(NorthColumn(coordinateOrder), r, w[1]);
        grid.SetCell(EastColumn(coordinateOrder), r, w[2]);
        grid.SetCell(4, r, w[3]);
        // The extents grow only when both texts start with a number.
        WidenByTexts(extents, w[1], w[2]);
        break;
      case ListKind::StakeoutAngles:
        // name, angle, distance, distance, code
        grid.SetCell(0, r, w[0]);
        grid.SetCell(1, r, w[4]);
        grid.SetCell(2, r, NormalisedAngle(w[1], angleUnit));
        grid.SetCell(3, r, w[2]);
        grid.SetCell(4, r, w[3]);
        break;
      case ListKind::HorizontalCurve:
      case ListKind::VerticalCurve:
        // Field c goes into column c, so field 0, the row number of an export, lands in column 0.
        for (int c = 0; c < layout.columns; ++c) grid.SetCell(c, r, w[c]);
        // Columns 1 and 2 hold the plan coordinates in display order, so the east-first order
        // swaps which text is taken as north.
        if (kind == ListKind::HorizontalCurve)
          WidenByTexts(extents, EastFirst(coordinateOrder) ? w[2] : w[1],
                       EastFirst(coordinateOrder) ? w[1] : w[2]);
        break;
      case ListKind::Resection:
      case ListKind::RawRecords:
        break;
    }
    // Counted for every line, blank ones included.
    ++result.lines;
  }
  return result;
}

// Same shape as ExportListText over columns 0 and 1: both cells are checked before the line is
// appended.
void ExportCodeList(const TStringGrid& grid, TStringList& out) {
  ListRows(grid, {0, 2}).ForEachFilled([&](int r) {
    CheckFieldCell(grid, 0, r);
    CheckFieldCell(grid, 1, r);
    out.Add(grid.Cell(0, r) + "," + grid.Cell(1, r));
  });
}

CodeImportResult ImportCodeList(const TStringList& lines, TStringGrid& grid) {
  // One byte of the code array is held back, as for a terminator; the assert lets the same limit
  // bound both code and description.
  constexpr size_t kCodeBytes = sizeof(CodeEntry::code) - 1;
  static_assert(sizeof(CodeEntry::code) == sizeof(CodeEntry::description));
  CodeImportResult result;
  // Lines after the first kMaxCodes are not read; of those, only lines where SplitFields finds a
  // field count as dropped, so trailing blank lines add nothing.
  const int count = std::min(lines.Count(), kMaxCodes);
  for (int k = count; k < lines.Count(); ++k)
    if (SplitFields(lines.Lines[k], 1).count > 0) ++result.dropped;
  // Drops are counted before the grid changes; from here the grid is emptied and filled as
  // ImportListText does.
  GridUpdate update(grid);
  ClearGridColumns(grid, 2);
  EnsureDataRows(grid, count);
  for (int k = 0; k < count; ++k) {
    // Two fields per line, each bounded to kCodeBytes rather than the general field limit.
    LineFields w = SplitFields(lines.Lines[k], 2, kCodeBytes);
    result.cut |= w.cut;
    grid.SetCell(0, k + 1, w[0]);
    grid.SetCell(1, k + 1, w[1]);
    ++result.lines;
  }
  return result;
}

// ---- Commands ----

namespace {

void ExportList(TForm1& f, ListKind kind, TStringGrid& grid) {
  f.SaveDialog1->Filter = kListTextSaveFilter;
  f.SaveDialog1->FilterIndex = 1;
  // A cancelled dialog ends the command with nothing written.
  if (!f.host().ExecuteSave(*f.SaveDialog1)) return;
  TStringList lines;
  ExportListText(kind, grid, f.st().units.CoordinateOrder, lines);
  // Saved with backup set; the code list and point files save without one.
  SaveTextLines(f.SaveDialog1->FileName, lines, /*backup=*/true);
}

void ImportList(TForm1& f, ListKind kind, TStringGrid& grid) {
  f.OpenDialog1->Filter = kListTextOpenFilter;
  f.OpenDialog1->FilterIndex = 1;
  if (!f.host().ExecuteOpen(*f.OpenDialog1)) return;
  TStringList lines;
  // A read failure throws here, before ImportListText, so the grid is left unchanged.
  LoadTextLines(f.OpenDialog1->FileName, lines);
  const Units& u = f.st().units;
  ReportImport(f.host(), ImportListText(kind, lines, grid, u.CoordinateOrder, u.AngleUnit,
                                        f.st().map.Extents));
}

// The list of PopupMenu1 on the active page: the stake-out distances and
// angles, the road grid clicked last, or (only written) the resection
// observations.  False when none applies.
bool PopupMenu1List(TForm1& f, bool forImport, ListKind& kind, TStringGrid*& grid) {
  // The road page picks its list by LastRoadGrid, which holds whatever the mouse handlers last
  // set; any other value falls through to false.
  TTabSheet* page = f.PageControl1->ActivePage();
  if (page == f.TabSheet3) {
    kind = ListKind::StakeoutAngles;
    grid = f.StringGrid3;
  } else if (page == f.TabSheet5 && f.st().LastRoadGrid == 5) {
    kind = ListKind::HorizontalCurve;
    grid = f.StringGrid5;
  } else if (page == f.TabSheet5 && f.st().LastRoadGrid == 6) {
    kind = ListKind::VerticalCurve;
    grid = f.StringGrid6;
  } else if (page == f.TabSheet4 && !forImport) {
    kind = ListKind::Resection;
    grid = f.StringGrid4;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Each command first decides its list: when none applies (another page is
// active, or no road grid was clicked yet) it asks for no file and changes
// nothing.

void TForm1::N6Click() {
  // The point-list commands act only while their own page is active.
  if (PageControl1->ActivePage() == TabSheet1) ExportList(*this, ListKind::KnownPoints, *StringGrid1);
}

void TForm1::N5Click() {
  if (PageControl1->ActivePage() == TabSheet1) ImportList(*this, ListKind::KnownPoints, *StringGrid1);
}

void TForm1::N8Click() {
  if (PageControl1->ActivePage() == TabSheet2)
    ExportList(*this, ListKind::StakeoutPoints, *StringGrid2);
}

void TForm1::N7Click() {
  if (PageControl1->ActivePage() == TabSheet2)
    ImportList(*this, ListKind::StakeoutPoints, *StringGrid2);
}

void TForm1::N1Click() {
  ListKind kind;
  TStringGrid* grid = nullptr;
  // kind and grid are set only when the helper returns true, and read only then.
  if (PopupMenu1List(*this, false, kind, grid)) ExportList(*this, kind, *grid);
}

void TForm1::EXEXL1Click() {
  ListKind kind;
  TStringGrid* grid = nullptr;
  if (PopupMenu1List(*this, true, kind, grid)) ImportList(*this, kind, *grid);
}

// The raw-record export runs from any page.
void TForm1::N2Click() { ExportList(*this, ListKind::RawRecords, *StringGrid7); }

void TForm1::N14Click() {
  SaveDialog1->Filter = kListTextOpenFilter;
  SaveDialog1->FilterIndex = 1;
  if (!host().ExecuteSave(*SaveDialog1)) return;
  TStringList lines;
  ExportCodeList(*StringGrid8, lines);
  // No backup is kept for the code list.
  SaveTextLines(SaveDialog1->FileName, lines, /*backup=*/false);
}

void TForm1::N13Click() {
  // Checked before the dialog, so on another page no file is asked for.
  if (PageControl1->ActivePage() != TabSheet10) return;
  OpenDialog1->Filter = kListTextOpenFilter;
  OpenDialog1->FilterIndex = 1;
  if (!host().ExecuteOpen(*OpenDialog1)) return;
  TStringList lines;
  LoadTextLines(OpenDialog1->FileName, lines);
  // The two warnings are joined by a line break and shown only when at least one applies.
  CodeImportResult r = ImportCodeList(lines, *StringGrid8);
  std::string message;
  if (r.dropped > 0)
    message += "代码列表最多 " + std::to_string(kMaxCodes) + " 个代码, 其余 " + std::to_string(r.dropped) +
               " 行没有读入。";
  if (r.cut) {
    if (!message.empty()) message += "\r\n";
    // The byte count shown equals kCodeBytes in ImportCodeList.
    message += "超过 " + std::to_string(sizeof(CodeEntry::code) - 1) + " 字节的代码和说明已截断到这个长度。";
  }
  if (!message.empty()) host().MessageBox(message, "警告信息");
}

// ---- Clears ----

void TForm1::pmClear1Click() {
  ListKind kind;
  TStringGrid* grid = nullptr;
  // Empties exactly the columns an import of the same list would refill.
  if (PopupMenu1List(*this, true, kind, grid)) ClearGridColumns(*grid, ListColumns(kind));
}

void TForm1::pmClear3Click() {
  if (PageControl1->ActivePage() != TabSheet8) return;
  // Ten columns, the width of the raw-record layout.
  ClearGridColumns(*StringGrid7, 10);
  // A save writes the raw records from their list: it is emptied with its
  // grid, so what was cleared stays cleared.
  st().lists.RawRecordList = {};
}

void TForm1::pmClear5Click() {
  if (PageControl1->ActivePage() == TabSheet1) ClearGridColumns(*StringGrid1, 5);
}

void TForm1::pmClear6Click() {
  if (PageControl1->ActivePage() == TabSheet2) ClearGridColumns(*StringGrid2, 5);
}

void TForm1::pmClear7Click() {
  if (PageControl1->ActivePage() == TabSheet10) ClearGridColumns(*StringGrid8, 2);
}

// ---- Road grids ----

void TForm1::StringGrid5MouseDown(MouseButton button, int, int) {
  // Set on any button, so a later popup command knows which road grid is meant.
  st().LastRoadGrid = 5;
  if (button == MouseButton::Right) {
    StringGrid5->focused = false;
    StringGrid6->focused = true;
  }
}

void TForm1::StringGrid6MouseDown(MouseButton button, int, int) {
  st().LastRoadGrid = 6;
  if (button == MouseButton::Right) {
    StringGrid6->focused = false;
    StringGrid5->focused = true;
  }
}

}  // namespace qv
