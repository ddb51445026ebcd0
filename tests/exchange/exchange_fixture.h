// The main window with a scripted host and a temporary directory, and grid
// helpers, for the list-text and point-file tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/form1.h"
#include "platform/host.h"
#include "support/test_support.h"

namespace qv::test {

using Cells = std::vector<std::string>;

inline void SetRow(TStringGrid& g, int row, const Cells& cells) {
  for (size_t c = 0; c < cells.size(); ++c) g.SetCell(static_cast<int>(c), row, cells[c]);
}

inline Cells RowOf(const TStringGrid& g, int row, int cols) {
  Cells out;
  for (int c = 0; c < cols; ++c) out.push_back(g.Cell(c, row));
  return out;
}

// Text of lines each ended by CR LF.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

class ExchangeTest : public ::testing::Test {
 protected:
  ScriptedHost host;
  TForm1 form{host};
  TempDir dir;

  void Activate(TTabSheet* page) { form.PageControl1->SetActivePage(page); }
  void Click(const char* item) { form.Get<TMenuItem>(item)->Click(); }
  // Runs a save command writing to name in the temporary directory and
  // returns what it wrote.
  std::string Export(const char* item, const std::string& name = "out.txt") {
    host.saveAnswers.push_back(dir.File(name));
    Click(item);
    return dir.Read(name);
  }
  // Runs an open command reading the given file text.
  void Import(const char* item, const std::string& text, const std::string& name = "in.txt") {
    host.openAnswers.push_back(dir.Write(name, text));
    Click(item);
  }
  MapExtents& Extents() { return form.st().map.Extents; }
};

}  // namespace qv::test
