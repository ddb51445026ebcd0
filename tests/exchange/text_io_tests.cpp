/*
 * Checks the text helpers the point files rest on: SplitFields and BoundText for cutting lines
 * into bounded fields, TStringList line splitting, TryLeadingNumber for reading coordinates, and
 * SaveTextLines and LoadTextLines for files with a .BAK backup.
 */
#include <gtest/gtest.h>

#include "exchange/text_io.h"
#include "platform/components.h"
#include "platform/text.h"
#include "support/test_support.h"

namespace qv {
namespace {

std::vector<std::string> Fields(std::string_view line, int max) {
  LineFields f = SplitFields(line, max);
  std::vector<std::string> out;
  for (int i = 0; i < f.count; ++i) out.emplace_back(f[i]);
  return out;
}

// With a comma in the line, fields split at every comma, empty ones kept and blanks or tabs cut
// from their ends; otherwise runs of blanks separate words. At most max fields come back and never
// more than six; indexing past the count gives an empty field.
TEST(SplitFields, CommasKeepEmptyFieldsAndBlanksWordsOtherwise) {
  using V = std::vector<std::string>;
  struct Case {
    const char* line;
    int max;
    V fields;
  } cases[] = {
      {"P1,,100.5,200.25,30", 5, {"P1", "", "100.5", "200.25", "30"}},
      {",B2,1,2,3", 5, {"", "B2", "1", "2", "3"}},
      {"P1,200.25,100.5,30,", 5, {"P1", "200.25", "100.5", "30", ""}},
      {"P1,B2", 5, {"P1", "B2"}},
      {" P 1 ,\tK ,1", 5, {"P 1", "K", "1"}},
      {"a,b,c,d,e,f,g", 5, {"a", "b", "c", "d", "e"}},
      {"a,b,c,d,e,f,g", 9, {"a", "b", "c", "d", "e", "f"}},  // never more than six
      {",", 5, {"", ""}},
      {"P1  K\t1 2 3", 5, {"P1", "K", "1", "2", "3"}},
      {"a b c", 2, {"a", "b"}},
      {"", 5, {}},
      {" \t ", 5, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Fields(c.line, c.max), c.fields) << c.line;
  EXPECT_EQ(SplitFields("x", 5)[3], "");
}

TEST(SplitFields, FieldsAreCutToTheirLimitWithoutSplittingCharacters) {
  const std::string longWord(300, 'a');
  const std::string line = "P1," + longWord + ",3";
  LineFields f = SplitFields(line, 5);
  // cut tells that a field lost bytes; a 255-byte line passes whole.
  EXPECT_TRUE(f.cut);
  EXPECT_EQ(f[1].size(), kMaxFieldBytes);
  EXPECT_EQ(f[2], "3");
  EXPECT_FALSE(SplitFields(std::string(255, 'b'), 5).cut);
  // A field cut inside its blanks keeps no blank at its end.
  const std::string spaced = std::string(254, 'c') + "   d,e";
  EXPECT_EQ(SplitFields(spaced, 5)[0], std::string(254, 'c'));

  // BoundText keeps at most max bytes and ends on a whole character, setting cut when anything is
  // dropped; a character that would cross the limit is dropped whole, as is a lone lead byte at
  // the end.
  struct Case {
    std::string text;
    size_t max;
    std::string kept;
  } cases[] = {
      {std::string(4, 'a') + "\xB0\xA1", 5, "aaaa"},             // two-byte character
      {std::string(3, 'a') + "\xB0\xA1" "b", 5, "aaa\xB0\xA1"},  // ends on a character
      {"a\x81\x30\x81\x30" "b", 4, "a"},                          // four-byte character
      {"\x81\x30\x81\x30\x81\x30\x81\x30", 6, "\x81\x30\x81\x30"},
      {"abcd\xB0", 3, "abc"},
      {"abc\xB0", 3, "abc"},                                      // a lone lead byte at the end
      // A lead byte before a byte that cannot follow it is a character of
      // its own, as the project file's cut takes it.
      {"a\xB0!bcd", 2, "a\xB0"},
      {"a\xB0\x7F" "bcd", 3, "a\xB0\x7F"},
      {"a\x81\x30\x81", 3, "a\x81\x30"},  // four-byte form cut short
  };
  for (const auto& c : cases) {
    bool cut = false;
    EXPECT_EQ(BoundText(c.text, c.max, cut), c.kept);
    EXPECT_TRUE(cut);
  }
  bool cut = false;
  // Text that fits the limit exactly is kept whole and cut stays false.
  EXPECT_EQ(BoundText("aa\xB0\xA1", 4, cut), "aa\xB0\xA1");
  EXPECT_FALSE(cut);
}

// A line break at the very end adds no empty last line, but an empty line before it stays; empty
// text gives no lines.
TEST(StringList, SetTextEndsLinesAtCrLfCrAndLf) {
  TStringList l;
  l.SetText("a\r\nb\rc\nd");
  EXPECT_EQ(l.Lines, (std::vector<std::string>{"a", "b", "c", "d"}));
  l.SetText("a\r\n\r\n");
  EXPECT_EQ(l.Lines, (std::vector<std::string>{"a", ""}));
  l.SetText("");
  EXPECT_EQ(l.Count(), 0);
}

// A number at the start is read even with leading blanks or trailing text; inf, an overflowing
// value and a lone sign are refused. The value is compared only when the call succeeds.
TEST(TryLeadingNumber, TellsWhetherTextBeginsWithANumber) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {{"12a", true, 12}, {" -3.5", true, -3.5}, {"1e3x", true, 1000},
               {"abc", false, 0}, {"", false, 0},         {"inf", false, 0},
               {"1e999", false, 0}, {"-", false, 0}};
  for (const auto& c : cases) {
    double v = 0;
    EXPECT_EQ(TryLeadingNumber(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

// With backup true the old file replaces any earlier .BAK; with false the .BAK is left alone. Each
// line ends in CRLF, and an empty list gives an empty file that loads as no lines. A missing
// folder or file throws Exception.
TEST(TextFiles, SaveWithBackupReplacesOlderBackupAndReportsFailures) {
  test::TempDir dir;
  TStringList lines;
  lines.Add("a,b");
  lines.Add("");
  const std::string path = dir.Write("list.txt", "old\r\n");
  dir.Write("list.txt.BAK", "older\r\n");
  SaveTextLines(path, lines, true);
  EXPECT_EQ(dir.Read("list.txt"), "a,b\r\n\r\n");
  EXPECT_EQ(dir.Read("list.txt.BAK"), "old\r\n");

  SaveTextLines(path, TStringList(), false);
  EXPECT_EQ(dir.Read("list.txt"), "");
  EXPECT_EQ(dir.Read("list.txt.BAK"), "old\r\n");

  EXPECT_THROW(SaveTextLines(dir.File("missing/x.txt"), lines, true), Exception);
  TStringList in;
  EXPECT_THROW(LoadTextLines(dir.File("missing.txt"), in), Exception);
  LoadTextLines(path, in);
  EXPECT_EQ(in.Count(), 0);
}

}  // namespace
}  // namespace qv
