// The line symbols as a table: for each row of the line-symbol table its
// screen body and its DXF body, side by side, in the notation of
// symbols/line_steps.h.  Rows whose bodies are the same share one entry.
// Rows without an entry draw and write the plain line.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "symbols/line_steps.h"

namespace qv {

struct LineRowEntry {
  std::string_view rows;    // "0, 8, 9, 51 to 55"
  std::string_view screen;  // the screen body
  std::string_view dxf;     // the DXF body
};

struct LineRow {
  std::vector<int32_t> rows;
  std::vector<Step> screen, dxf;
  const LineRowEntry* text = nullptr;
};

// The table as written.
std::span<const LineRowEntry> LineRowEntries();
// The table read into steps (once, on first use).
const std::vector<LineRow>& LineRows();
// The body of a line-symbol row; null for a row without one.
const LineRow* FindLineRow(int32_t symbol);
// The row numbers of a row list ("0, 8, 51 to 55"); throws
// std::invalid_argument when it cannot be read.
std::vector<int32_t> ParseRowList(std::string_view rows);

// One entry's two bodies read into steps (its row list is not read).
// resolveRow gives the DXF body of an earlier row for "as row N".
LineRow ReadLineRowBodies(const LineRowEntry& entry, RowResolver resolveRow = nullptr,
                          const void* ctx = nullptr);

// A table of entries read into steps, with the index from a row number to
// its entry; the line and the area symbols each keep one.
class LineRowTable {
 public:
  // Reads the entries for rows 0 .. rowCount - 1.  With asRow a DXF body
  // may take an earlier row's DXF body ("as row N").  Throws
  // std::invalid_argument, naming the table by `what`, when an entry cannot
  // be read or a row is listed twice or out of range.
  LineRowTable(std::span<const LineRowEntry> entries, int32_t rowCount, std::string_view what,
               bool asRow);
  const std::vector<LineRow>& Rows() const { return rows_; }
  // The body of a row; null for a row without one.
  const LineRow* Find(int32_t row) const;

 private:
  std::vector<LineRow> rows_;
  std::vector<int16_t> entryOfRow_;  // -1: the row has no entry
};

}  // namespace qv
