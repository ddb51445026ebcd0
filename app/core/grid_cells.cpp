#include "core/grid_cells.h"

#include "platform/text.h"

namespace qv {

std::string CellPlace(const TStringGrid& g, int col, int row) {
  std::string place;
  for (const TComponent* p = g.Parent(); p; p = p->Parent()) {
    if (p->GetKind() == Kind::TabSheet) {
      place = p->Caption() + " ";
      break;
    }
  }
  place += "第 " + IntToStr(row) + " 行第 " + IntToStr(col + 1) + " 列";
  if (g.FixedRows > 0 && !g.Cell(col, 0).empty()) place += " (" + g.Cell(col, 0) + ")";
  return place;
}

double CellToFloat(const TStringGrid& g, int col, int row) {
  const std::string& text = g.Cell(col, row);
  double v;
  if (!TryStrToFloat(text, v)) throw EConvertError(CellPlace(g, col, row) + " \"" + text + "\" 不是数字");
  return v;
}

}  // namespace qv
