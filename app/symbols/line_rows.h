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
// Enters `entry` for each of `rows` into a row-to-entry index (-1 where a
// row has none); throws std::invalid_argument naming `what` when a row is
// outside the index or already has an entry.
void IndexRowEntry(std::span<int16_t> entryOfRow, const std::vector<int32_t>& rows, size_t entry,
                   std::string_view what);

}  // namespace qv
