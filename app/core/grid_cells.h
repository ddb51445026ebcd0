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

// The cells of a row that hold a list's data: columns first .. end - 1.
struct DataColumns {
  int first = 0;
  int end = 0;
};

// Whether a row has a filled cell among the list's columns.
inline bool RowFilled(const TStringGrid& g, int row, DataColumns cols) {
  for (int c = cols.first; c < cols.end; ++c)
    if (!g.Cell(c, row).empty()) return true;
  return false;
}
// The last of rows 1 .. RowCount - 1 with a filled cell among the list's
// columns, or 0 when there is none.
int LastFilledRow(const TStringGrid& g, DataColumns cols);

// The one walk over a list grid that every command shares: only the empty
// rows after the last filled row end a list.  Walk calls filled(row) for
// each row with data and blank(row) for each empty row before the last
// filled one; such a row holds nothing, so a reader skips it, and the save,
// which keeps rows in their places, refuses it.
class ListRows {
 public:
  ListRows(const TStringGrid& g, DataColumns cols)
      : grid_(g), cols_(cols), last_(LastFilledRow(g, cols)) {}
  // The list's last filled row, 0 for an empty list.
  int Last() const { return last_; }
  template <class Filled, class Blank>
  void Walk(Filled&& filled, Blank&& blank) const {
    for (int row = 1; row <= last_; ++row) {
      if (RowFilled(grid_, row, cols_))
        filled(row);
      else
        blank(row);
    }
  }
  // filled(row) for each row with data: blank rows are skipped.
  template <class Filled>
  void ForEachFilled(Filled&& filled) const {
    Walk(filled, [](int) {});
  }

 private:
  const TStringGrid& grid_;
  DataColumns cols_;
  int last_;
};

// What a reader does with a blank row before a list's last filled row.
enum class BlankRows { Skip, Refuse };

// The save's refusal of a blank row before a list's last filled row `last`;
// `place` names the row ("<list> 第 <row> 行").
[[noreturn]] void RefuseBlankRow(const std::string& place, int last);

// An empty cell that its row's record needs raises Exception naming it.
void CheckCellFilled(const TStringGrid& g, int col, int row);

// What a note on a row with empty cells says: "<page> 第 <row> 行第 <c> 列
// (<heading>)、第 <c> 列 (<heading>) 是空的", the columns in the order given.
std::string EmptyCellsNote(const TStringGrid& g, int row, const std::vector<int>& cols);

// A message of notes: the header, then one note per line, at most 20 of
// them; with more, a last line "... 共 <count> <unit>".
std::string NotesMessage(const std::string& header, const std::vector<std::string>& notes,
                         const char* unit);

// What a note on a text cut to fit its field says: the cell and the bytes
// the field holds.
std::string CutNote(const TStringGrid& g, int col, int row, size_t room);
// Copies a cell into a fixed text field of `size` bytes (CopyToField: cut on
// a character boundary); when it had to be cut, its note goes to `cuts`.
void CellToField(char* field, size_t size, const TStringGrid& g, int col, int row,
                 std::vector<std::string>* cuts);

}  // namespace qv
