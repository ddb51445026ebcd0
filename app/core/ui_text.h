// The user-interface text "Edit_Language.txt": 116 words separated by white
// space that become the captions of the main window, its pages, labels,
// buttons, check boxes, group boxes, grid headings and popup-menu items.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TForm1;

struct UiText {
  static constexpr int kWords = 116;
  static constexpr size_t kMaxWordBytes = 255;
  // The words read at start-up, in file order (at most 116, each cut to 255
  // bytes); word n of the file is words[n - 1].
  std::vector<std::string> words;
  // Word n (counted from 1), or null when the file had fewer words.
  const std::string* Word(int n) const {
    return n >= 1 && n <= static_cast<int>(words.size()) ? &words[n - 1] : nullptr;
  }
};

// Sets the captions from the words of the text; a control whose word is
// missing keeps its caption.
void ApplyLanguageText(TForm1& form, std::string_view text);

// Reads "Edit_Language.txt" from the current directory and sets the
// captions; when the file cannot be opened, shows "Can not open input file"
// with the caption "Error" and ends the program with exit code 1.
void LoadLanguageText(TForm1& form);

}  // namespace qv
