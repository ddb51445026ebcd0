// The symbol tables and the point-symbol names.
#include <gtest/gtest.h>

#include <memory>

#include "core/symbol_tables.h"
#include "platform/files.h"
#include "platform/text.h"

namespace qv {
namespace {

// Gives each case a fresh set of symbol tables. Text is parsed into the point codes and point
// library names only. A row is read back as its name text and its code.
struct Tables {
  std::unique_ptr<SymbolTables> t = std::make_unique<SymbolTables>();
  // Returns the number of rows stored, which the cases compare with their expected row count.
  int Parse(std::string_view text) { return ParseSymbolTable(text, t->PointSymbolCodes, t->PointLibNames); }
  // FieldText reads a name field of kLibNameSize bytes, so a long name comes back cut. For
  // example, the 22-digit name comes back as its first 19 characters.
  std::string Name(int row) const { return FieldText(t->PointLibNames[row], SymbolTables::kLibNameSize); }
  int32_t Code(int row) const { return t->PointSymbolCodes[row]; }
};

// The cases show how a line is read. The fourth word is the name and the fifth is the code. The
// leading number does not pick the row: "7 a b 141 204" is stored in row 0. A code keeps only its
// leading digits ("12abc" gives 12), is 0 with no digits, and clamps at 2147483647.
TEST(SymbolTables, Rows) {
  struct Case {
    const char* text;
    int rows;
    int row;
    const char* name;
    int32_t code;
  } cases[] = {
      {"7 a b 141 204\r\n", 1, 0, "141", 204},
      {"0 a b x 1\n1 a b y 2\n2 a b z 3", 3, 2, "z", 3},  // no final line break
      {"0 a b x 1\n1 a b y", 1, 1, "", 0},                // a short last row is not stored
      {"0 a b x 12abc", 1, 0, "x", 12},
      {"0 a b x abc", 1, 0, "x", 0},
      {"0 a b x -5", 1, 0, "x", -5},
      {"0 a b x +99999999999", 1, 0, "x", 2147483647},
      {"0 a b 0123456789012345678901 5", 1, 0, "0123456789012345678", 5},
      {"", 0, 0, "", 0},
  };
  for (const auto& c : cases) {
    Tables t;
    EXPECT_EQ(t.Parse(c.text), c.rows) << c.text;
    EXPECT_EQ(t.Name(c.row), c.name) << c.text;
    EXPECT_EQ(t.Code(c.row), c.code) << c.text;
  }
}

// Builds 320 lines, with row r named "n" plus r and given code r + 1. Row 299 therefore holds code
// 300, and storing stops at 300 rows.
TEST(SymbolTables, UnfilledRowsAndRowsAfterThe300thStayEmpty) {
  Tables t;
  std::string text;
  for (int r = 0; r < 320; ++r) text += "0 a b n" + std::to_string(r) + " " + std::to_string(r + 1) + "\n";
  EXPECT_EQ(t.Parse(text), 300);
  EXPECT_EQ(t.Code(299), 300);
  EXPECT_EQ(t.Name(299), "n299");
  // An index outside the stored rows, past the end or negative, gives code 0. LineCode is 0
  // because no line table was parsed here.
  EXPECT_EQ(t.t->PointCode(300), 0);
  EXPECT_EQ(t.t->PointCode(-1), 0);
  EXPECT_EQ(t.t->LineCode(5), 0);
}

TEST(SymbolTables, OverlongNamesAndWordsAreCutToTheirField) {
  Tables t;
  std::string name;
  // Twelve two-byte characters give a 24-byte name. Its field keeps 18 bytes, which is nine whole
  // characters. The 5000-byte second word does not shift the name or the code.
  for (int i = 0; i < 12; ++i) name += "汉";  // 24 bytes
  EXPECT_EQ(t.Parse("0 " + std::string(5000, 'w') + " b " + name + " 7"), 1);
  EXPECT_EQ(t.Name(0).size(), 18u);  // nine whole characters
  EXPECT_EQ(t.Name(0), name.substr(0, 18));
  EXPECT_EQ(t.Code(0), 7);
}

TEST(SymbolTables, PointSymbolNames) {
  auto t = std::make_unique<SymbolTables>();
  // Entry 187 is empty, so the names run from 0 to 186. Some entries are runs of dashes of
  // different lengths.
  FillPointSymbolNames(*t);
  auto name = [&](int i) { return FieldText(t->PointSymbolNames[i], SymbolTables::kPointNameSize); };
  EXPECT_EQ(name(0), "点");
  EXPECT_EQ(name(10), "GPS点");
  EXPECT_EQ(name(186), "花圃");
  EXPECT_EQ(name(187), "");
  EXPECT_EQ(name(12), std::string(12, '-'));
  EXPECT_EQ(name(46), std::string(15, '-'));
  EXPECT_EQ(name(115), std::string(11, '-'));
  EXPECT_EQ(name(156), std::string(18, '-'));
}

// The tables we ship: every point row named by its point-symbol name, every
// row with its own code number.
TEST(SymbolTables, ShippedTables) {
  auto t = std::make_unique<SymbolTables>();
  FillPointSymbolNames(*t);
  std::string b01, b02;
  ASSERT_TRUE(ReadWholeFile(std::string(QV_DATA_DIR) + "/b01.lib", b01));
  ASSERT_TRUE(ReadWholeFile(std::string(QV_DATA_DIR) + "/b02.lib", b02));
  // The point table should store 187 rows and the line table 278. The loops then check each row's
  // code against 1000 + r or 2000 + r. Each point row's library name must match its point-symbol
  // name.
  EXPECT_EQ(ParseSymbolTable(b01, t->PointSymbolCodes, t->PointLibNames), 187);
  EXPECT_EQ(ParseSymbolTable(b02, t->LineSymbolCodes, t->LineLibNames), 278);
  for (int r = 0; r < 187; ++r) {
    EXPECT_EQ(t->PointSymbolCodes[r], 1000 + r);
    EXPECT_EQ(FieldText(t->PointLibNames[r], 20), FieldText(t->PointSymbolNames[r], 128)) << r;
  }
  for (int r = 0; r < 278; ++r) EXPECT_EQ(t->LineSymbolCodes[r], 2000 + r);
}

}  // namespace
}  // namespace qv
