/*
 * Implements the text list's line handling, the string grid's cell store and the line series'
 * ordered insert. The grid keeps cells per row and reports each real change to CellObserver,
 * unless BeginUpdate is in force; then EndUpdate sends one (-1, -1) notice. A real change also
 * clears the row's written mark, which ReexpressCell puts back.
 */
#include "platform/components.h"

#include <algorithm>

namespace qv {

namespace {
// The text Cell returns by reference for a cell never stored; it lives as long as the program, so
// the reference stays valid.
const std::string kEmpty;
}

ReadResult TStringList::LoadFromFile(const std::string& path) {
  std::string all;
  ReadResult r = ReadWholeFile(path, all);
  if (r) SetText(all);
  return r;
}

// A CR LF pair ends one line, not two, and text ending in a line end adds no empty last line.
// Example: "a\r\nb\n" gives a, b, while "a\r\r" gives a and an empty line.
void TStringList::SetText(std::string_view all) {
  Lines.clear();
  size_t start = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] == '\r' || all[i] == '\n') {
      Lines.emplace_back(all.substr(start, i - start));
      if (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < all.size()) Lines.emplace_back(all.substr(start));
}

std::string TStringList::Text() const {
  size_t size = 0;
  // Each line adds two bytes for its "\r\n", so the text is built without growing.
  for (const auto& l : Lines) size += l.size() + 2;
  std::string all;
  all.reserve(size);
  for (const auto& l : Lines) {
    all += l;
    all += "\r\n";
  }
  return all;
}

WriteResult TStringList::SaveToFile(const std::string& path, bool keepBackup) const {
  return ReplaceFile(path, Text(), keepBackup);
}

void TStringGrid::SetColCount(int n) {
  if (n < 0) n = 0;
  if (cols_ != n) {
    cols_ = n;
    Changed();
  }
}

void TStringGrid::SetRowCount(int n) {
  if (n < 0) n = 0;
  if (rows_ != n) {
    rows_ = n;
    Changed();
  }
}

const std::string& TStringGrid::Cell(int col, int row) const {
  if (row < 0 || col < 0 || row >= static_cast<int>(cells_.size())) return kEmpty;
  const auto& r = cells_[row];
  if (col >= static_cast<int>(r.size())) return kEmpty;
  return r[col];
}

void TStringGrid::SetCell(int col, int row, std::string_view text) {
  if (row < 0 || col < 0) return;
  if (row >= static_cast<int>(cells_.size())) {
    // Clearing a cell never stored stores nothing, so empty texts never enlarge the grid.
    if (text.empty()) return;  // nothing stored there; nothing to clear
    cells_.resize(row + 1);
  }
  auto& r = cells_[row];
  if (col >= static_cast<int>(r.size())) {
    if (text.empty()) return;
    r.resize(col + 1);
  }
  // The same text again is no change: the written mark and the observers are left alone.
  if (r[col] == text) return;
  r[col].assign(text.data(), text.size());
  if (row < static_cast<int>(written_.size())) written_[row] = false;
  if (updating_) {
    dirty_ = true;
  } else if (CellObserver) {
    CellObserver(col, row);
  }
}

void TStringGrid::ClearRow(int row) {
  if (row < 0 || row >= static_cast<int>(cells_.size())) return;
  // Each cell goes through SetCell, so observers and the update flag see the clear.
  for (int c = 0; c < static_cast<int>(cells_[row].size()); ++c) SetCell(c, row, "");
  if (row < static_cast<int>(written_.size())) written_[row] = false;
}

void TStringGrid::MarkRowWritten(int row) {
  if (row < 0) return;
  if (row >= static_cast<int>(written_.size())) written_.resize(row + 1);
  written_[row] = true;
}

void TStringGrid::ReexpressCell(int col, int row, std::string_view text) {
  // The mark is read before SetCell clears it and put back after; a row that was not marked stays
  // unmarked.
  const bool written = RowAsWritten(row);
  SetCell(col, row, text);
  if (written) written_[row] = true;
}

void TStringGrid::SelectCell(int col, int row) {
  bool can = true;
  if (OnSelectCell) OnSelectCell(col, row, can);
  if (can) {
    Col = col;
    Row = row;
    Changed();
  }
}

void TStringGrid::EndUpdate() {
  // Nested updates are counted; only the outermost EndUpdate reports, and only if a cell changed
  // meanwhile. An EndUpdate without a BeginUpdate does nothing.
  if (updating_ > 0 && --updating_ == 0 && dirty_) {
    dirty_ = false;
    if (CellObserver) CellObserver(-1, -1);
  }
}

void TLineSeries::AddXY(double x, double y) {
  if (!XAscending || Points.empty() || !(x < Points.back().first)) {
    Points.emplace_back(x, y);
    return;
  }
  // upper_bound places the point after every equal x. Example: with x values 1, 3, 3, 5, adding x
  // 3 inserts it between the second 3 and 5.
  auto at = std::upper_bound(Points.begin(), Points.end(), x,
                             [](double v, const std::pair<double, double>& p) { return v < p.first; });
  Points.emplace(at, x, y);
}

}  // namespace qv
