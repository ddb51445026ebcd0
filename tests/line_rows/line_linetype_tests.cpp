// The linetypes of the line symbols in the template pieces: each pattern
// worked from its row's screen rhythm, and every code of b02.lib defined in
// the pieces with the pattern of its first one-entity row, as ezdxf reads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/symbol_tables.h"
#include "platform/files.h"
#include "symbols/line_linetypes.h"
#include "support/test_support.h"

namespace qv {
namespace {

using E = std::vector<double>;

void ExpectElements(const E& got, const E& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << what << " " << i;
}

TEST(LineLinetypes, PatternsFollowTheScreenRhythm) {
  struct Case {
    int row;
    bool entity;
    E elements;
  };
  const Case cases[] = {
      {0, true, {}},                             // plain
      {1, true, {0.8, -0.6}},                    // dashes 4 px every 7 px
      {58, true, {0.4, -0.4}},                   // 2 px every 4 px
      {2, true, {0, -0.6}},                      // perpendicular ticks every 3 px: dots
      {165, true, {0, -1.6}},                    // circles every 8 px: dots
      {5, true, {0, -0.3, 1.4, -0.3}},           // a base line with ticks every 10 px
      {232, true, {3, -1, 1, -1}},               // 15 px and 5 px dashes every 30 px
      {229, true, {3, -1, 0, -1, 0, -1}},        // a dash and two dots every 30 px
      {45, true, {0, -0.424264, 1.979899, -0.424264}},  // in units of wm / 1.414213
      {3, false, {}},                            // ticks written as entities
      {143, false, {}},                          // a figure with the row's linetype
      {278, true, {}},                           // no row body: the plain line
  };
  for (const Case& c : cases) {
    const LinetypePattern p = LineRowLinetype(c.row);
    EXPECT_EQ(p.entity, c.entity) << c.row;
    ExpectElements(p.elements, c.elements, "row " + std::to_string(c.row));
  }
}

TEST(LineLinetypes, ThePiecesDefineEveryCodeWithItsPattern) {
  std::string b02, whole;
  ASSERT_TRUE(ReadWholeFile(PathJoin(QV_DATA_DIR, "b02.lib"), b02));
  SymbolTables tables;
  ParseSymbolTable(b02, tables.LineSymbolCodes, tables.LineLibNames);
  for (const char* name : {"a01.lib", "a02.lib", "a03.lib"}) {
    std::string piece;
    ASSERT_TRUE(ReadWholeFile(PathJoin(QV_DATA_DIR, name), piece));
    whole += (whole.empty() ? "" : "\r\n") + piece;
  }
  if (std::system("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-ezdxf is not installed";
  test::TempDir dir;
  const std::string script = R"(import sys
from ezdxf import recover
doc, auditor = recover.readfile(sys.argv[1])
print('errors', len(auditor.errors), 'fixes', len(auditor.fixes))
for lt in doc.linetypes:
    tags = lt.pattern_tags.tags if lt.pattern_tags else []
    print('ltype', lt.dxf.name, ' '.join(repr(t.value) for t in tags if t.code == 49))
)";
  std::string out;
  ASSERT_EQ(test::RunTool("/usr/bin/python3 " + dir.Write("lt.py", script) + " " +
                              dir.Write("pieces.dxf", whole),
                          out),
            0)
      << out.substr(0, 2000);
  EXPECT_NE(out.find("errors 0 fixes 0"), std::string::npos) << out.substr(0, 2000);
  std::map<std::string, E> read;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, name;
    words >> kind >> name;
    if (kind != "ltype") continue;
    E e;
    for (double v; words >> v;) e.push_back(v);
    read[name] = e;
  }
  std::map<std::string, bool> seen;
  for (int row = 0; row < SymbolTables::kRows; ++row) {
    const int32_t code = tables.LineSymbolCodes[row];
    if (code == 0) continue;
    const std::string name = std::to_string(code);
    ASSERT_TRUE(read.count(name)) << "row " << row << " code " << name;
    const LinetypePattern p = LineRowLinetype(row);
    if (seen[name] || !p.entity) continue;
    seen[name] = true;
    ExpectElements(read[name], p.elements, "row " + std::to_string(row));
  }
  EXPECT_TRUE(read.count("Continuous"));
}

}  // namespace
}  // namespace qv
