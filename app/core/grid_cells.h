// Cells of the grids, read so that a bad cell can be found: its message
// names the page, the row and the column.
#pragma once

#include <string>
#include <vector>

#include "platform/components.h"

namespace qv {

// Where a row is, as messages name it: "<page> 第 <row> 行".
std::string RowPlace(const TStringGrid& g, int row);

// Where a cell is, as messages name it: "<page> 第 <row> 行第 <column> 列
// (<heading>)", the column counted from 1 and its heading when it has one.
std::string CellPlace(const TStringGrid& g, int col, int row);

// A cell read with the class library's text-to-number conversion; a text
// that is not a number raises EConvertError naming the cell.
double CellToFloat(const TStringGrid& g, int col, int row);

// The last of rows 1 .. RowCount - 1 with a filled cell among columns 0 to
// columns - 1, or 0 when there is none: only the empty rows after it end a
// list.
int LastFilledRow(const TStringGrid& g, int columns);
// A row before the list's last filled row `last` that is empty in columns 0
// to columns - 1 raises Exception naming it: the list cannot go on past it.
void CheckRowFilled(const TStringGrid& g, int row, int columns, int last);
// An empty cell that its row's record needs raises Exception naming it.
void CheckCellFilled(const TStringGrid& g, int col, int row);

// What a note on a text cut to fit its field says: the cell and the bytes
// the field holds.
std::string CutNote(const TStringGrid& g, int col, int row, size_t room);
// Copies a cell into a fixed text field of `size` bytes (CopyToField: cut on
// a character boundary); when it had to be cut, its note goes to `cuts`.
void CellToField(char* field, size_t size, const TStringGrid& g, int col, int row,
                 std::vector<std::string>* cuts);

}  // namespace qv
