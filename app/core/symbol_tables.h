// The point and line symbol tables ("b01.lib", "b02.lib") and the names of
// the point symbols.  A feature's symbol index is a row number of its table;
// the row's code number names the DXF block of a point symbol and the DXF
// linetype of a line symbol ("BYLAYER" when the code is 0).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

class Host;

struct SymbolTables {
  static constexpr int kRows = 300;         // rows of each symbol file
  static constexpr int kLibNameSize = 20;   // a row's name field
  static constexpr int kPointNames = 250;   // entries of PointSymbolNames
  static constexpr int kPointNameSize = 128;
  static constexpr int kPointSymbolCount = 187;  // point pictograms
  static constexpr int kLineSymbolCount = 278;   // line styles

  int32_t PointSymbolCodes[kRows] = {};
  int32_t LineSymbolCodes[kRows] = {};
  char PointLibNames[kRows][kLibNameSize] = {};
  char LineLibNames[kRows][kLibNameSize] = {};
  char PointSymbolNames[kPointNames][kPointNameSize] = {};

  // The code number of a row; 0 for a row outside the table.
  int32_t PointCode(int row) const {
    return row >= 0 && row < kRows ? PointSymbolCodes[row] : 0;
  }
  int32_t LineCode(int row) const { return row >= 0 && row < kRows ? LineSymbolCodes[row] : 0; }
};

// Reads the rows of a symbol file's text into a code and a name table: each
// row is five words (an integer and four words); the fourth is the row's
// name (cut to its field), the fifth its code number read as a leading
// decimal integer (0 when it has no digits).  Rows after the 300th are
// ignored; a last row with fewer than five words is not stored.  Returns the
// number of rows stored.
int ParseSymbolTable(std::string_view text, int32_t codes[SymbolTables::kRows],
                     char names[SymbolTables::kRows][SymbolTables::kLibNameSize]);

// Reads one symbol file; when it cannot be opened, shows "Cannot open input
// file" with the caption "Error" and ends the program with exit code 1.
void ReadSymbolTable(Host& host, const std::string& path, int32_t codes[SymbolTables::kRows],
                     char names[SymbolTables::kRows][SymbolTables::kLibNameSize]);

// Reads "b01.lib" and then "b02.lib" from the start directory.
void ReadSymbolTables(Host& host, const std::string& startDirectory, SymbolTables& tables);

// Writes the 187 point-symbol names into PointSymbolNames.
void FillPointSymbolNames(SymbolTables& tables);

}  // namespace qv
