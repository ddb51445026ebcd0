/*
 * Builds the place names and messages that point a user at a grid cell, and reads cells as numbers
 * or as fixed text fields. RowPlace and ColumnPlace compose every place text, so a message names
 * the page, the row and the column. Readers raise Exception or EConvertError with that text. Notes
 * on cut text gather in a caller's list, which NotesMessage turns into one message.
 */
#include "core/grid_cells.h"

#include "platform/text.h"

namespace qv {

std::string RowPlace(const TStringGrid& g, int row) {
  std::string place;
  // Climbs the parent chain to the nearest tab sheet; a grid with none gets no page prefix.
  for (const TComponent* p = g.Parent(); p; p = p->Parent()) {
    if (p->GetKind() == Kind::TabSheet) {
      place = p->Caption() + " ";
      break;
    }
  }
  // The row number is used as passed; row 0 is the heading row.
  return place + "第 " + IntToStr(row) + " 行";
}

namespace {

// "第 <column> 列 (<heading>)", the column counted from 1.
std::string ColumnPlace(const TStringGrid& g, int col) {
  std::string place = "第 " + IntToStr(col + 1) + " 列";
  // A heading is taken from row 0 only when that row is fixed and the cell holds text.
  if (g.FixedRows > 0 && !g.Cell(col, 0).empty()) place += " (" + g.Cell(col, 0) + ")";
  return place;
}

}  // namespace

std::string CellPlace(const TStringGrid& g, int col, int row) {
  return RowPlace(g, row) + ColumnPlace(g, col);
}

double CellToFloat(const TStringGrid& g, int col, int row) {
  const std::string& text = g.Cell(col, row);
  double v;
  if (!TryStrToFloat(text, v)) throw EConvertError(CellPlace(g, col, row) + " \"" + text + "\" 不是数字");
  return v;
}

int LastFilledRow(const TStringGrid& g, DataColumns cols) {
  // Scans upward and stops at row 1, so the heading row never counts as filled.
  for (int row = g.RowCount() - 1; row >= 1; --row)
    if (RowFilled(g, row, cols)) return row;
  return 0;
}

void RefuseBlankRow(const std::string& place, int last) {
  throw Exception(place + "是空行, 后面第 " + IntToStr(last) + " 行还有数据, 无法保存");
}

void CheckCellFilled(const TStringGrid& g, int col, int row) {
  if (g.Cell(col, row).empty()) throw Exception(CellPlace(g, col, row) + " 是空的, 无法保存");
}

std::string EmptyCellsNote(const TStringGrid& g, int row, const std::vector<int>& cols) {
  std::string note = RowPlace(g, row);
  for (size_t i = 0; i < cols.size(); ++i) {
    if (i > 0) note += "、";
    note += ColumnPlace(g, cols[i]);
  }
  return note + " 是空的";
}

std::string NotesMessage(const std::string& header, const std::vector<std::string>& notes,
                         const char* unit) {
  // Notes past the twentieth are counted but not shown. Example: 25 notes give 20 lines and then
  // "... 共 25 <unit>".
  constexpr size_t kShown = 20;
  std::string m = header;
  for (size_t i = 0; i < notes.size() && i < kShown; ++i) m += "\r\n" + notes[i];
  if (notes.size() > kShown)
    m += "\r\n... 共 " + IntToStr(static_cast<long long>(notes.size())) + " " + unit;
  return m;
}

std::string CutNote(const TStringGrid& g, int col, int row, size_t room) {
  return CellPlace(g, col, row) + " 超过 " + IntToStr(static_cast<long long>(room)) + " 字节";
}

void CellToField(char* field, size_t size, const TStringGrid& g, int col, int row,
                 std::vector<std::string>* cuts) {
  // room is size - 1 because the last byte holds the terminator, so a 15-byte field notes 14
  // bytes. With cuts null the text is still cut, only unnoted.
  if (CopyToField(field, size, g.Cell(col, row)) && cuts)
    cuts->push_back(CutNote(g, col, row, size - 1));
}

}  // namespace qv
