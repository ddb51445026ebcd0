// The lists as text: one line per grid row, the row's cells joined by
// commas, written from and read back into the main window's grids; the code
// list's text; the lists' clears.
#pragma once

#include <string>

#include "exchange/text_io.h"

namespace qv {

class TStringGrid;
class TStringList;
struct MapExtents;

enum class ListKind {
  KnownPoints,      // StringGrid1
  StakeoutPoints,   // StringGrid2
  StakeoutAngles,   // StringGrid3: name, code, angle, two distances
  Resection,        // StringGrid4 (written only)
  HorizontalCurve,  // StringGrid5: element, plan coordinates, three values
  VerticalCurve,    // StringGrid6: element, three values
  RawRecords,       // StringGrid7 (written only)
};

// The file dialog filter of the list texts and of the code list.
extern const char kListTextSaveFilter[];
extern const char kListTextOpenFilter[];

// The number of grid columns a list's import empties and fills.
int ListColumns(ListKind kind);

// The line of one grid row; a point's empty coordinate or elevation cell
// gives the field "0".
std::string ListTextLine(ListKind kind, const TStringGrid& grid, int row, int coordinateOrder);

// Appends the lines of a list to out: one per row with data, up to the
// list's last filled row (a blank row between them is skipped), each row as
// it stands, a point without a name included.  The grid does not change.  A
// cell of a written row that holds a comma or a line break raises Exception
// naming it (CheckFieldCell).
void ExportListText(ListKind kind, const TStringGrid& grid, int coordinateOrder, TStringList& out);

// Fills a grid from list-text lines (line k into row k + 1), after emptying
// the list's columns; grows the grid when the file has more lines than it
// has data rows.  Point lists and horizontal curve elements widen the extents
// by the points they bring; the stake-out angles are normalised into
// [0, 360) in the angle unit.
ImportResult ImportListText(ListKind kind, const TStringList& lines, TStringGrid& grid,
                            int coordinateOrder, int angleUnit, MapExtents& extents);

// The code list: "code,description" per row with data, up to the list's
// last filled row (a blank row between them is skipped), an empty code or
// description included; a code or description with a comma or a line break
// raises Exception.
void ExportCodeList(const TStringGrid& grid, TStringList& out);

// What a code list import did beyond ImportResult.
struct CodeImportResult : ImportResult {
  int dropped = 0;  // lines after the last code the project can hold
};
// Fills the code list from text lines: at most kMaxCodes codes, each code and
// description cut to the code table's 15 bytes.
CodeImportResult ImportCodeList(const TStringList& lines, TStringGrid& grid);

}  // namespace qv
