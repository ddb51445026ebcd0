// What the list-text and point-file commands share: cutting an imported
// line into fields, loading and saving text files of lines, and the grid
// chores of the imports.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

class Host;
class TStringGrid;
class TStringList;
struct MapExtents;

// The longest field of an imported line, in bytes.
constexpr size_t kMaxFieldBytes = 255;

// The fields of one line: views into the line, at most kMaxFields of them.
struct LineFields {
  static constexpr int kMaxFields = 6;
  std::string_view field[kMaxFields];
  int count = 0;
  bool cut = false;  // a field was longer than the limit and was cut
  // The field i, empty when the line has fewer fields.
  std::string_view operator[](int i) const {
    return i >= 0 && i < count ? field[i] : std::string_view();
  }
};

// Cuts a line into at most maxFields (<= kMaxFields) fields.  A line that
// holds a comma is cut at every comma: each field is trimmed of white space
// and an empty field keeps its place, so "P1,,1,2" gives P1, "", 1, 2.  A
// line without a comma is cut into words at white space.  Every field is cut
// to maxBytes bytes without splitting a double-byte character; fields after
// the first maxFields are ignored.
LineFields SplitFields(std::string_view line, int maxFields, size_t maxBytes = kMaxFieldBytes);

// Cuts text to at most maxBytes bytes, never inside a GBK character
// (GbkCutLength); sets cut when something was cut off.
std::string_view BoundText(std::string_view text, size_t maxBytes, bool& cut);

// Loads a text file as lines; throws Exception when it cannot be read.
void LoadTextLines(const std::string& path, TStringList& lines);
// Writes the lines, each followed by "\r\n", so that the file is replaced
// only by a complete one; with backup, an existing file is first moved to its
// backup (".BAK" beside it).  Throws Exception when anything fails.
void SaveTextLines(const std::string& path, const TStringList& lines, bool backup);

// The files are comma-separated lines without quoting: a field that holds a
// comma or a line break cannot be written.  CheckFieldText raises Exception
// ("<place> "<text>" 含有逗号, 无法导出", or 换行符 for a line break) for
// such a text; CheckFieldCell does so for a grid cell, naming its list, row
// and column.
void CheckFieldText(std::string_view text, const std::string& place);
void CheckFieldCell(const TStringGrid& grid, int col, int row);

// Empties columns 0 to cols - 1 of every data row (1 to RowCount - 1).
void ClearGridColumns(TStringGrid& grid, int cols);
// Grows the grid so that rows 1 to lastRow are data rows.
void EnsureDataRows(TStringGrid& grid, int lastRow);

// Widens the extents by a point given as north and east texts, read as their
// leading numbers; a point without a number in both stays out.
void WidenByTexts(MapExtents& extents, std::string_view north, std::string_view east);

// Whether the first plan-coordinate column holds east: coordinate order 1
// ("E - N - Z"); any other value is read as 0 ("N - E - Z").
inline bool EastFirst(int coordinateOrder) { return coordinateOrder == 1; }

// What an import did.
struct ImportResult {
  int lines = 0;     // lines read into the grid
  bool cut = false;  // a field was cut to its limit
};

// Tells the user when an import had to cut fields to their limit.
void ReportImport(Host& host, const ImportResult& result);

// Holds a grid's cell notifications while many cells change.
class GridUpdate {
 public:
  explicit GridUpdate(TStringGrid& grid);
  ~GridUpdate();
  GridUpdate(const GridUpdate&) = delete;
  GridUpdate& operator=(const GridUpdate&) = delete;

 private:
  TStringGrid& grid_;
};

}  // namespace qv
