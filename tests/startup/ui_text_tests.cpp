// The user-interface text: words to captions.
#include <gtest/gtest.h>

#include <map>

#include "core/form1.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "platform/files.h"
#include "platform/text.h"

namespace qv {
namespace {

// Writes "w1" to "wN", each followed by the separator, so word k can be traced to the caption it
// lands on.
std::string NumberedWords(int count, const char* separator) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "w" + std::to_string(i) + separator;
  return text;
}

// Every caption and heading the text sets, by component and column.
std::map<std::string, std::string> Captions(const TForm1& form) {
  std::map<std::string, std::string> out;
  // Records each component's caption under its name. For a string grid, it also records row 0 of
  // columns 0 to 9 under "Name:col".
  for (TComponent* c : form.Components()) {
    out[c->Name()] = c->Caption();
    if (auto* g = dynamic_cast<TStringGrid*>(c))
      for (int col = 0; col < 10; ++col) out[c->Name() + ":" + std::to_string(col)] = g->Cell(col, 0);
  }
  return out;
}

TEST(UiText, WordsBecomeCaptions) {
  ScriptedHost host;
  TForm1 form(host);
  // The cases show the order in which words are assigned. Word w1 is the form title and w116 is
  // Button3's caption, with grid headings in between. StringGrid9:0 receives no word. TabSheet4
  // and Button4 keep their own captions.
  ApplyLanguageText(form, NumberedWords(116, "\r\n"));
  struct Case {
    const char* target;
    const char* word;
  } cases[] = {
      {"Form1", "w1"},          {"Button3", "w116"},      {"StringGrid1:0", "w5"},
      {"StringGrid7:9", "w32"}, {"StringGrid8:1", "w35"}, {"StringGrid6:3", "w48"},
      {"StringGrid9:2", "w96"}, {"StringGrid9:9", "w103"}, {"StringGrid9:1", "w104"},
      {"StringGrid9:0", ""},    {"TabSheet4", "后方交会观测数据列表"}, {"Button4", "输出等高线"},
      {"LabelAngle", "w78"},    {"Label19", "w115"},
  };
  auto captions = Captions(form);
  for (const auto& c : cases) EXPECT_EQ(captions[c.target], c.word) << c.target;
  // A shared menu word becomes the caption of all its items.
  for (const char* item : {"CASS5", "CASS2", "StakeOutDataImportCASS", "CASS3", "CASS1", "CASS4"})
    EXPECT_EQ(form.Find(item)->Caption(), "w89") << item;
  for (const char* item : {"N6", "N8", "N1", "N2", "N14", "ToText"})
    EXPECT_EQ(form.Find(item)->Caption(), "w83") << item;
  // Exactly 116 words are kept, one per target the text covers.
  EXPECT_EQ(form.st().uiText.words.size(), 116u);
}

TEST(UiText, LineStructureAndExtraWordsChangeNothing) {
  ScriptedHost host;
  TForm1 perLine(host), oneLine(host), extra(host);
  ApplyLanguageText(perLine, NumberedWords(116, "\r\n"));
  // Words are split on any whitespace, so CRLF, space and tab give the same captions. Words past
  // the 116th are ignored, so 130 words change nothing.
  ApplyLanguageText(oneLine, NumberedWords(116, " "));
  ApplyLanguageText(extra, NumberedWords(130, "\t"));
  EXPECT_EQ(Captions(perLine), Captions(oneLine));
  EXPECT_EQ(Captions(perLine), Captions(extra));
}

TEST(UiText, MissingWordsKeepTheFormCaptions) {
  ScriptedHost host;
  TForm1 form(host);
  // Two words set only the first two targets. Every later target keeps the form's own caption.
  ApplyLanguageText(form, "Title Open");
  EXPECT_EQ(form.Find("Form1")->Caption(), "Title");
  EXPECT_EQ(form.Button1->Caption(), "Open");
  EXPECT_EQ(form.Button2->Caption(), "保存文件");
  EXPECT_EQ(form.Button3->Caption(), "重算");
  EXPECT_EQ(form.Find("CASS5")->Caption(), "CASS格式");
}

TEST(UiText, OverlongWordIsCutWithoutSplittingACharacter) {
  ScriptedHost host;
  TForm1 form(host);
  std::string longWord = "a";
  for (int i = 0; i < 200; ++i) longWord += "汉";  // two bytes each
  // A caption keeps at most 255 bytes. "a" plus 200 two-byte characters is cut to "a" and 127
  // whole characters, which is 255 bytes.
  ApplyLanguageText(form, longWord + " " + std::string(300, 'x'));
  EXPECT_EQ(form.Find("Form1")->Caption().size(), 255u);
  EXPECT_EQ(form.Find("Form1")->Caption(), longWord.substr(0, 255));
  EXPECT_EQ(form.Button1->Caption(), std::string(255, 'x'));
  std::string odd;
  for (int i = 0; i < 200; ++i) odd += "汉";
  // Without the leading "a", 255 bytes would split a character, so the cut is at 254. Converting
  // the result from GBK then yields no '?'.
  ApplyLanguageText(form, odd);
  EXPECT_EQ(form.Find("Form1")->Caption().size(), 254u);
  EXPECT_EQ(GbkToUtf8(form.Find("Form1")->Caption()).find('?'), std::string::npos);
}

TEST(UiText, OrderHeadingsReplaceTheWords) {
  ScriptedHost host;
  TForm1 form(host);
  ApplyLanguageText(form, NumberedWords(116, " "));
  // Rewrites StringGrid1's headings in columns 2 and 3 as "N" and "E". Column 4 keeps word w9.
  ShowCoordinateOrder(form);
  EXPECT_EQ(form.StringGrid1->Cell(2, 0), "N");
  EXPECT_EQ(form.StringGrid1->Cell(3, 0), "E");
  EXPECT_EQ(form.StringGrid1->Cell(4, 0), "w9");
}

// The text we ship holds 116 single words whose captions are the form's own.
TEST(UiText, ShippedTextHoldsTheFormCaptions) {
  std::string text;
  ASSERT_TRUE(ReadWholeFile(std::string(QV_DATA_DIR) + "/Edit_Language.txt", text));
  int words = 0;
  // Counts the shipped words, and each must convert from GBK without producing '?'.
  ForEachWord(text, [&](std::string_view w) {
    ++words;
    EXPECT_EQ(GbkToUtf8(w).find('?'), std::string::npos) << words;
  });
  EXPECT_EQ(words, 116);
  ScriptedHost host;
  // The shipped form is compared with a form that has no text applied. Every non-empty default
  // caption except the title must match.
  TForm1 shipped(host), defaults(host);
  ApplyLanguageText(shipped, text);
  auto a = Captions(shipped), b = Captions(defaults);
  for (const auto& [name, caption] : b) {
    if (name == "Form1" || caption.empty()) continue;
    EXPECT_EQ(a[name], caption) << name;
  }
  // Every grid heading the text covers is given.
  for (const char* h : {"StringGrid1:0", "StringGrid7:9", "StringGrid5:5", "StringGrid6:3",
                        "StringGrid8:1", "StringGrid9:1", "StringGrid9:9"})
    EXPECT_FALSE(a[h].empty()) << h;
  // Only the title differs from the default, and the shipped text sets it to "QVTOOLS".
  EXPECT_EQ(a["Form1"], "QVTOOLS");
}

}  // namespace
}  // namespace qv
