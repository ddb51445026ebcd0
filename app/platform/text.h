// Text and number conversions of the program.
//
// Internal text is bytes in the GBK code page, exactly as in the files the
// program reads and writes; conversion to Unicode happens only at the window
// boundary.  Numbers are always read and written with "." as the decimal
// separator, whatever the locale.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace qv {

// The class library's exception class: every error a command shows to the
// user carries its message here.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  const char* Message() const { return what(); }
};

// Raised by the strict text-to-number conversions.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Strict conversions: the whole text (blanks around it allowed) must be one
// number, otherwise EConvertError with the class library's message.
double StrToFloat(std::string_view text);
int StrToInt(std::string_view text);
// Non-throwing form of StrToFloat.
bool TryStrToFloat(std::string_view text, double& value);

// The class library's general number format: 15 significant digits, no
// trailing zeros, fixed notation from 0.00001 up to 15 digits before the
// point, otherwise scientific ("1E15", "1.5E-6").
std::string FloatToStr(double value);
std::string IntToStr(long long value);

// printf-style fixed formatting ("%.Nf"), locale independent.
std::string FormatFixed(double value, int decimals);
// Appends FormatFixed(value, decimals) to out without a temporary string.
void AppendFixed(std::string& out, double value, int decimals);
// The display text of a value: FormatFixed for a number, and for a value
// that is not one the text printf gives it ("nan", "inf", "-inf"), so that
// it is never shown as a believable number.  StrToFloat refuses those texts.
std::string FormatShown(double value, int decimals);
// The text printf gives a value that is not a number ("nan", "inf",
// "-inf"); nullptr for a finite value.
const char* NoNumberText(double value);
// Whether a text is one that FormatShown gives a value that is not a number.
bool ShowsNoNumber(std::string_view text);

// The leading-number parse of the imports (strtod): blanks skipped, the
// longest leading number, 0 when there is none ("12a" is 12).  Never returns
// a non-finite value.
double LeadingNumber(std::string_view text);
// The same parse, telling whether the text begins with a (finite) number.
bool TryLeadingNumber(std::string_view text, double& value);

// GBK <-> UTF-8 at the window boundary.  Bytes that do not convert are
// replaced, never dropped silently into a shorter text.
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);
// The bytes of a u8"" literal, which keeps UTF-8 whatever the literal
// encoding of the program (its plain literals are GBK).
inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Copies text into a fixed NUL-terminated field of `size` bytes, cut to at
// most size - 1 bytes on a character boundary (GbkCutLength); never writes
// past the field.  True when the text had to be shortened.
bool CopyToField(char* field, size_t size, std::string_view text);
// The length of the longest start of text of at most maxBytes bytes that does
// not split a double-byte (or four-byte) character of the GBK code page.
size_t GbkCutLength(std::string_view text, size_t maxBytes);
// Text of a fixed field up to its first NUL or its end.
std::string FieldText(const char* field, size_t size);

// Splits text into words separated by white space (blank, tab, CR, LF).
template <class F>
void ForEachWord(std::string_view text, F&& f) {
  size_t i = 0, n = text.size();
  while (i < n) {
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n' ||
                     text[i] == '\v' || text[i] == '\f'))
      ++i;
    size_t start = i;
    while (i < n && !(text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n' ||
                      text[i] == '\v' || text[i] == '\f'))
      ++i;
    if (i > start) f(text.substr(start, i - start));
  }
}

}  // namespace qv
