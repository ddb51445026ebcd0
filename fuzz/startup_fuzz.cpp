// Fuzzes the readers of the start-directory files: the user-interface text,
// the settings file and the symbol tables, and the number and GBK text
// conversions they and the grids rely on.  The first byte chooses the reader;
// the rest is the file.  Besides the sanitizers' checks it holds the readers
// to their fields and the conversions to their promises.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "core/form1.h"
#include "core/settings.h"
#include "core/symbol_tables.h"
#include "core/ui_text.h"
#include "core/units.h"
#include "platform/text.h"

namespace {

using namespace qv;

void Check(bool ok) {
  if (!ok) std::abort();
}

void FuzzLanguageText(std::string_view text) {
  static ScriptedHost host;
  static TForm1 form(host);
  ApplyLanguageText(form, text);
  const auto& words = form.st().uiText.words;
  Check(words.size() <= UiText::kWords);
  for (const auto& w : words) {
    Check(!w.empty() && w.size() <= UiText::kMaxWordBytes);
    Check(w.find_first_of(" \t\r\n") == std::string::npos);
  }
  ShowCoordinateOrder(form);
}

void FuzzSettings(std::string_view text) {
  Units u{7, -1, 9};  // codes without a word stay unless a word sets them
  ParseSettings(text, u);
  Check(u.AngleUnit == 7 || (u.AngleUnit >= 0 && u.AngleUnit <= 2));
  Check(u.LengthUnit == -1 || (u.LengthUnit >= 0 && u.LengthUnit <= 2));
  Check(u.CoordinateOrder == 9 || u.CoordinateOrder == 0 || u.CoordinateOrder == 1);
  // What is written reads back the same.
  Units known{u.AngleUnit < 0 || u.AngleUnit > 2 ? 0 : u.AngleUnit,
              u.LengthUnit < 0 || u.LengthUnit > 2 ? 0 : u.LengthUnit,
              u.CoordinateOrder == 1 ? 1 : 0};
  Units back{2, 2, 1};
  ParseSettings(SettingsText(known), back);
  Check(back.AngleUnit == known.AngleUnit && back.LengthUnit == known.LengthUnit &&
        back.CoordinateOrder == known.CoordinateOrder);
}

void FuzzSymbolTable(std::string_view text) {
  auto t = std::make_unique<SymbolTables>();
  int rows = ParseSymbolTable(text, t->PointSymbolCodes, t->PointLibNames);
  Check(rows >= 0 && rows <= SymbolTables::kRows);
  for (int r = 0; r < SymbolTables::kRows; ++r) {
    Check(t->PointLibNames[r][SymbolTables::kLibNameSize - 1] == '\0');
    if (r >= rows) Check(t->PointSymbolCodes[r] == 0 && t->PointLibNames[r][0] == '\0');
  }
}

void FuzzNumbers(std::string_view text) {
  double v = 0;
  if (TryStrToFloat(text, v)) {
    Check(std::isfinite(v));
    if (std::fabs(v) < 1e300) {  // 15 digits of the largest doubles overflow
      const double back = StrToFloat(FloatToStr(v));
      Check(std::fabs(back - v) <= 1e-14 * std::fabs(v) + 1e-300);
    }
    for (int unit = 0; unit < 3; ++unit) {
      double d = AngleToDegrees(v, unit);
      Check(d >= 0 && d < 360 && !std::signbit(d));
      const std::string angle = FormatAngle(v, unit);
      if (unit == 0 && std::fabs(v) < 1e5) {
        // A Degree text reads back within half a second of the angle.
        const double turn = std::fmod(std::fabs(AngleToDegrees(StrToFloat(angle), 0) - v), 360.0);
        Check(std::min(turn, 360 - turn) * 3600 <= 0.5 + 1e-5);
      }
      double m = DistanceToMeters(v, unit);
      Check(std::isfinite(m));
      // Only a number the unit's factor takes past the largest double shows
      // as "inf".
      if (std::fabs(v) < 1e300) {
        Check(angle.find_first_of("ni") == std::string::npos);
        Check(FormatDistance(v, unit).find_first_of("ni") == std::string::npos);
      }
    }
  }
  Check(std::isfinite(LeadingNumber(text)));
  for (size_t max : {size_t(0), size_t(1), size_t(19), size_t(255)}) {
    size_t n = GbkCutLength(text, max);
    Check(n <= max && n <= text.size());
  }
  GbkToUtf8(text);
  Utf8ToGbk(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0: FuzzLanguageText(text); break;
    case 1: FuzzSettings(text); break;
    case 2: FuzzSymbolTable(text); break;
    default: FuzzNumbers(text); break;
  }
  return 0;
}
