/*
 * Replaces the form's captions with words from a language file. The text is split into words, each
 * cut by GbkCutLength to at most UiText::kMaxWordBytes bytes, and at most UiText::kWords of them
 * are kept in form.st().uiText.words. Word i then goes to every component named in entry i of
 * kWordTargets. A plain name sets a caption, and a name with a colon sets a heading cell of a
 * string grid.
 */
#include "core/ui_text.h"

#include <cstdlib>

#include "core/form1.h"
#include "platform/files.h"
#include "platform/text.h"

namespace qv {

namespace {

// What each word becomes, in file order: component names separated by
// blanks; "Grid:c" is the heading of column c of that grid.
const char* const kWordTargets[UiText::kWords] = {
    "Form1", "Button1", "Button2",
    "TabSheet1", "StringGrid1:0", "StringGrid1:1", "StringGrid1:2", "StringGrid1:3", "StringGrid1:4",
    "TabSheet2", "StringGrid2:0", "StringGrid2:1", "StringGrid2:2", "StringGrid2:3", "StringGrid2:4",
    "TabSheet3", "StringGrid3:0", "StringGrid3:1", "StringGrid3:2", "StringGrid3:3", "StringGrid3:4",
    "TabSheet8", "StringGrid7:0", "StringGrid7:1", "StringGrid7:2", "StringGrid7:3", "StringGrid7:4",
    "StringGrid7:5", "StringGrid7:6", "StringGrid7:7", "StringGrid7:8", "StringGrid7:9",
    "TabSheet10", "StringGrid8:0", "StringGrid8:1",
    "TabSheet5", "Label1", "StringGrid5:0", "StringGrid5:1", "StringGrid5:2", "StringGrid5:3",
    "StringGrid5:4", "StringGrid5:5",
    "Label2", "StringGrid6:0", "StringGrid6:1", "StringGrid6:2", "StringGrid6:3",
    "TabSheet6", "TabSheet9", "TabSheet7",
    "GroupBox1", "Label5", "CheckBox6", "CheckBox7", "CheckBox8",
    "GroupBox2", "CheckBox1", "CheckBox2", "CheckBox4", "CheckBox5", "Label4", "Label6", "Label7",
    "Label3", "Label33", "RadioButton4", "RadioButton5",
    "GroupBox3", "CheckBox3", "CheckBox9", "CheckBox10", "CheckBox11",
    "GroupBox4", "Label8", "Label9",
    "GroupBoxUnits", "LabelAngle", "LabelLength", "GroupBoxCoordinate", "LabelCoordinate",
    "DXF1",
    "N6 N8 N1 N2 N14 ToText",
    "N5 N7 EXEXL1 N13",
    "N9 StakeOutDataImport",
    "DXF2",
    "N4",
    "N3 N10 N11 N12",
    "CASS5 CASS2 StakeOutDataImportCASS CASS3 CASS1 CASS4",
    "SV3005 SV3002 StakeOutDataImportSV300 SV3003 SV3001 SV3004",
    "CT21005 CT21002 StakeOutDataImportCT2100 CT21003 CT21001 CT21004",
    "TOPCON5 TOPCON2 StakeOutDataImportTOPCON TOPCON3 TOPCON1 TOPCON4",
    "pmClear5 pmClear6 pmClear1 pmClear3 pmClear7",
    "TabSheet11", "Label11",
    "StringGrid9:2", "StringGrid9:3", "StringGrid9:4", "StringGrid9:5", "StringGrid9:6",
    "StringGrid9:7", "StringGrid9:8", "StringGrid9:9", "StringGrid9:1",
    "Label21", "Label22", "Label20", "Label12", "Label14", "Label15", "Label16", "Label13",
    "Label17", "Label18", "Label19", "Button3",
};

// A target with a colon is split into grid name and column. For example, "StringGrid7:9" writes
// the word to column 9, row 0 of StringGrid7. A name that Find or Get does not resolve is skipped.
void SetTarget(TForm1& form, std::string_view target, const std::string& word) {
  size_t colon = target.find(':');
  if (colon == std::string_view::npos) {
    if (TComponent* c = form.Find(std::string(target))) c->SetCaption(word);
    return;
  }
  if (auto* g = form.Get<TStringGrid>(std::string(target.substr(0, colon))))
    g->SetCell(std::atoi(std::string(target.substr(colon + 1)).c_str()), 0, word);
}

}  // namespace

void ApplyLanguageText(TForm1& form, std::string_view text) {
  std::vector<std::string>& words = form.st().uiText.words;
  // Clearing first makes a second call replace the words rather than append to them.
  words.clear();
  ForEachWord(text, [&](std::string_view w) {
    if (words.size() < UiText::kWords)
      words.emplace_back(w.substr(0, GbkCutLength(w, UiText::kMaxWordBytes)));
  });
  // Only the first words.size() entries are applied. A file with fewer words leaves the remaining
  // targets as they were.
  for (size_t i = 0; i < words.size(); ++i)
    ForEachWord(kWordTargets[i], [&](std::string_view t) { SetTarget(form, t, words[i]); });
}

void LoadLanguageText(TForm1& form) {
  std::string text;
  // A file that cannot be read is reported in a message box before the host is asked to exit with
  // status 1.
  if (!ReadWholeFile("Edit_Language.txt", text)) {
    form.host().MessageBox("Can not open input file", "Error");
    form.host().Exit(1);
  }
  ApplyLanguageText(form, text);
}

}  // namespace qv
