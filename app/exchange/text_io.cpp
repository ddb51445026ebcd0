/*
 * Shared helpers of the text exchanges: splitting a line into bounded, trimmed fields, loading and
 * saving line lists with failures turned into Exception, and refusing texts that would break a
 * comma line. It also holds the grid steps every import takes in turn, emptying columns, growing
 * rows, widening the map extents, and warning once about truncation. GridUpdate brackets a grid
 * change with BeginUpdate and EndUpdate.
 */
#include "exchange/text_io.h"

#include "core/grid_cells.h"
#include "core/map_model.h"
#include "platform/components.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/text.h"

namespace qv {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimSpace(std::string_view t) {
  while (!t.empty() && IsSpace(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsSpace(t.back())) t.remove_suffix(1);
  return t;
}

}  // namespace

// Cuts at the length GbkCutLength allows and sets cut only when bytes were dropped; cut is never
// reset, so one flag can gather a whole file.
std::string_view BoundText(std::string_view text, size_t maxBytes, bool& cut) {
  const size_t n = GbkCutLength(text, maxBytes);
  if (n < text.size()) cut = true;
  return text.substr(0, n);
}

// A line with any comma splits at every comma and keeps empty fields; one without splits at runs
// of white space. A, B ,,C gives A, B, empty, C; A  B gives two fields; an empty line none.
LineFields SplitFields(std::string_view line, int maxFields, size_t maxBytes) {
  LineFields out;
  // The cap keeps count within the field array.
  if (maxFields > LineFields::kMaxFields) maxFields = LineFields::kMaxFields;
  // A field cut to its limit may end in white space, which is trimmed too.
  auto add = [&](std::string_view f) {
    out.field[out.count++] = TrimSpace(BoundText(f, maxBytes, out.cut));
  };
  if (line.find(',') != std::string_view::npos) {
    size_t pos = 0;
    while (out.count < maxFields) {
      size_t comma = line.find(',', pos);
      // A length of npos takes the rest of the line.
      add(TrimSpace(line.substr(pos, comma == std::string_view::npos ? comma : comma - pos)));
      if (comma == std::string_view::npos) break;
      pos = comma + 1;
    }
    return out;
  }
  size_t i = 0, n = line.size();
  while (out.count < maxFields) {
    while (i < n && IsSpace(line[i])) ++i;
    // Trailing white space ends the split without an empty field.
    if (i == n) break;
    size_t start = i;
    while (i < n && !IsSpace(line[i])) ++i;
    add(line.substr(start, i - start));
  }
  return out;
}

void LoadTextLines(const std::string& path, TStringList& lines) {
  if (ReadResult r = lines.LoadFromFile(path); !r) throw Exception(ReadFailureMessage(path, r));
}

void SaveTextLines(const std::string& path, const TStringList& lines, bool backup) {
  if (WriteResult r = lines.SaveToFile(path, backup); !r)
    throw Exception(WriteFailureMessage(path, r));
}

namespace {

// What in a text would break a comma-separated line, or nullptr.
const char* SeparatorIn(std::string_view text) {
  if (text.find(',') != std::string_view::npos) return "逗号";
  if (text.find_first_of("\r\n") != std::string_view::npos) return "换行符";
  return nullptr;
}

[[noreturn]] void RefuseField(std::string_view text, const std::string& place, const char* what) {
  throw Exception(place + " \"" + std::string(text) + "\" 含有" + what + ", 无法导出");
}

}  // namespace

void CheckFieldText(std::string_view text, const std::string& place) {
  if (const char* what = SeparatorIn(text)) RefuseField(text, place, what);
}

void CheckFieldCell(const TStringGrid& grid, int col, int row) {
  const std::string& text = grid.Cell(col, row);
  if (const char* what = SeparatorIn(text)) RefuseField(text, CellPlace(grid, col, row), what);
}

void ClearGridColumns(TStringGrid& grid, int cols) {
  GridUpdate update(grid);
  // Row 0 is kept; rows 1 onward lose columns 0 to cols - 1.
  for (int r = 1; r < grid.RowCount(); ++r)
    for (int c = 0; c < cols; ++c) grid.SetCell(c, r, "");
}

void EnsureDataRows(TStringGrid& grid, int lastRow) {
  // Grows only; a grid already large enough keeps its rows.
  if (grid.RowCount() < lastRow + 1) grid.SetRowCount(lastRow + 1);
}

void WidenByTexts(MapExtents& extents, std::string_view north, std::string_view east) {
  double n = 0, e = 0;
  // Both texts must parse, else the extents stay unchanged.
  if (TryLeadingNumber(north, n) && TryLeadingNumber(east, e)) extents.Widen(n, e);
}

void ReportImport(Host& host, const ImportResult& result) {
  if (result.cut)
    host.MessageBox("有些字段超过 " + std::to_string(kMaxFieldBytes) + " 字节, 已截断到这个长度。",
                    "警告信息");
}

GridUpdate::GridUpdate(TStringGrid& grid) : grid_(grid) { grid_.BeginUpdate(); }
GridUpdate::~GridUpdate() { grid_.EndUpdate(); }

}  // namespace qv
