#include "core/grid_cells.h"

#include "platform/text.h"

namespace qv {

std::string RowPlace(const TStringGrid& g, int row) {
  std::string place;
  for (const TComponent* p = g.Parent(); p; p = p->Parent()) {
    if (p->GetKind() == Kind::TabSheet) {
      place = p->Caption() + " ";
      break;
    }
  }
  return place + "第 " + IntToStr(row) + " 行";
}

std::string CellPlace(const TStringGrid& g, int col, int row) {
  std::string place = RowPlace(g, row) + "第 " + IntToStr(col + 1) + " 列";
  if (g.FixedRows > 0 && !g.Cell(col, 0).empty()) place += " (" + g.Cell(col, 0) + ")";
  return place;
}

double CellToFloat(const TStringGrid& g, int col, int row) {
  const std::string& text = g.Cell(col, row);
  double v;
  if (!TryStrToFloat(text, v)) throw EConvertError(CellPlace(g, col, row) + " \"" + text + "\" 不是数字");
  return v;
}

int LastFilledRow(const TStringGrid& g, int columns) {
  for (int row = g.RowCount() - 1; row >= 1; --row)
    for (int c = 0; c < columns; ++c)
      if (!g.Cell(c, row).empty()) return row;
  return 0;
}

void CheckRowFilled(const TStringGrid& g, int row, int columns, int last) {
  for (int c = 0; c < columns; ++c)
    if (!g.Cell(c, row).empty()) return;
  throw Exception(RowPlace(g, row) + "是空行, 后面第 " + IntToStr(last) + " 行还有数据, 无法保存");
}

void CheckCellFilled(const TStringGrid& g, int col, int row) {
  if (g.Cell(col, row).empty()) throw Exception(CellPlace(g, col, row) + " 是空的, 无法保存");
}

std::string CutNote(const TStringGrid& g, int col, int row, size_t room) {
  return CellPlace(g, col, row) + " 超过 " + IntToStr(static_cast<long long>(room)) + " 字节";
}

void CellToField(char* field, size_t size, const TStringGrid& g, int col, int row,
                 std::vector<std::string>* cuts) {
  if (CopyToField(field, size, g.Cell(col, row)) && cuts)
    cuts->push_back(CutNote(g, col, row, size - 1));
}

}  // namespace qv
