// Number cells of the grids, read so that a bad cell can be found: its
// message names the page, the row and the column.
#pragma once

#include <string>

#include "platform/components.h"

namespace qv {

// Where a cell is, as messages name it: "<page> 第 <row> 行第 <column> 列
// (<heading>)", the column counted from 1 and its heading when it has one.
std::string CellPlace(const TStringGrid& g, int col, int row);

// A cell read with the class library's text-to-number conversion; a text
// that is not a number raises EConvertError naming the cell.
double CellToFloat(const TStringGrid& g, int col, int row);

}  // namespace qv
