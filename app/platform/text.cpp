#include "platform/text.h"

#include <iconv.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace qv {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view t) {
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  return t;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a decimal number out of the range of a double is too large (rather
// than too small): its decimal magnitude, from the position of its first
// significant digit and its exponent, is positive.
bool Overflows(std::string_view s) {
  size_t i = 0, n = s.size();
  long magnitude = 0;
  bool significant = false;
  for (; i < n && IsDigit(s[i]); ++i)
    if (significant || s[i] != '0') {
      significant = true;
      ++magnitude;
    }
  if (i < n && s[i] == '.')
    for (++i; i < n && IsDigit(s[i]); ++i) {
      if (significant) continue;
      if (s[i] == '0') --magnitude;
      else significant = true;
    }
  long exponent = 0;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negative = i < n && s[i] == '-';
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    for (; i < n && IsDigit(s[i]); ++i)
      if (exponent < 100000000) exponent = exponent * 10 + (s[i] - '0');
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent > 0;
}

// Parses a decimal number at the start of t (optional sign, digits, point,
// exponent); returns the count of bytes used, 0 when there is no number.
size_t ParseNumber(std::string_view t, double& value) {
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  std::string_view rest = t.substr(i);
  if (rest.empty() || rest.front() == '+' || rest.front() == '-') return 0;
  double v = 0;
  auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v,
                                   std::chars_format::general);
  if (ptr == rest.data()) return 0;
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a double (from_chars leaves v alone).
    v = Overflows(std::string_view(rest.data(), static_cast<size_t>(ptr - rest.data())))
            ? HUGE_VAL
            : 0.0;
  }
  value = negative ? -v : v;
  return i + static_cast<size_t>(ptr - rest.data());
}

}  // namespace

bool TryStrToFloat(std::string_view text, double& value) {
  std::string_view t = Trim(text);
  if (t.empty()) return false;
  double v = 0;
  size_t used = ParseNumber(t, v);
  if (used == 0 || used != t.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

double StrToFloat(std::string_view text) {
  double v = 0;
  if (!TryStrToFloat(text, v))
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return v;
}

int StrToInt(std::string_view text) {
  std::string_view t = Trim(text);
  int v = 0;
  const char* b = t.data();
  const char* e = t.data() + t.size();
  if (b != e && *b == '+') ++b;
  auto [ptr, ec] = std::from_chars(b, e, v, 10);
  if (t.empty() || ptr != e || ec != std::errc() || (b != t.data() && b < e && *b == '-'))
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return v;
}

std::string FloatToStr(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  // Round to 15 significant digits first, then decide the notation.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
  size_t epos = s.find('e');
  int exponent = 0;
  std::from_chars(s.data() + epos + 1 + (s[epos + 1] == '+' ? 1 : 0), s.data() + s.size(),
                  exponent);
  bool negative = s.front() == '-';
  std::string digits;  // the 15 significant digits without point
  for (size_t i = negative ? 1 : 0; i < epos; ++i)
    if (s[i] != '.') digits.push_back(s[i]);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  // Fixed notation from 0.00001 up to 15 digits before the point.
  if (exponent >= 15 || exponent < -5) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    if (exponent < 0) out += '-';
    out += std::to_string(std::abs(exponent));
    return out;
  }
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
    return out;
  }
  size_t intDigits = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= intDigits) {
    out += digits;
    out.append(intDigits - digits.size(), '0');
  } else {
    out.append(digits, 0, intDigits);
    out += '.';
    out.append(digits, intDigits, std::string::npos);
  }
  return out;
}

std::string IntToStr(long long value) { return std::to_string(value); }

void AppendFixed(std::string& out, double value, int decimals) {
  char buf[400];  // room for the largest double with 40 decimals
  if (!std::isfinite(value)) value = 0;  // never write "nan" or "inf"
  decimals = decimals < 0 ? 0 : decimals > 40 ? 40 : decimals;
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  // "%.Nf" prints -0.000 for tiny negatives as well; to_chars does the same.
  out.append(buf, r.ptr);
}

std::string FormatFixed(double value, int decimals) {
  std::string s;
  AppendFixed(s, value, decimals);
  return s;
}

const char* NoNumberText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return nullptr;
}

std::string FormatShown(double value, int decimals) {
  if (const char* text = NoNumberText(value)) return text;
  return FormatFixed(value, decimals);
}

bool ShowsNoNumber(std::string_view text) { return text == "nan" || text == "inf" || text == "-inf"; }

bool TryLeadingNumber(std::string_view text, double& value) {
  while (!text.empty() && (IsBlank(text.front()) || text.front() == '\v' || text.front() == '\f'))
    text.remove_prefix(1);
  double v = 0;
  if (ParseNumber(text, v) == 0 || !std::isfinite(v)) return false;
  value = v;
  return true;
}

double LeadingNumber(std::string_view text) {
  double v = 0;
  return TryLeadingNumber(text, v) ? v : 0;
}

namespace {

// The length of a UTF-8 sequence by its first byte (1 for a stray byte).
size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

std::string Convert(const char* to, const char* from, std::string_view in) {
  const bool fromUtf8 = std::string_view(from) == "UTF-8";
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  out.resize(in.size() * 4 + 16);
  char* inp = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char* outp = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      size_t used = static_cast<size_t>(outp - out.data());
      out.resize(out.size() * 2);
      outp = out.data() + used;
      outLeft = out.size() - used;
      continue;
    }
    // A character that does not convert: put one '?' and go on after it
    // (a whole UTF-8 sequence, or one byte of any other text).
    if (outLeft == 0) {
      size_t used = static_cast<size_t>(outp - out.data());
      out.resize(out.size() * 2);
      outp = out.data() + used;
      outLeft = out.size() - used;
    }
    *outp++ = '?';
    --outLeft;
    size_t skip = 1;
    if (fromUtf8) {
      const size_t len = Utf8Length(static_cast<unsigned char>(*inp));
      while (skip < len && skip < inLeft && (static_cast<unsigned char>(inp[skip]) & 0xC0) == 0x80)
        ++skip;
    }
    inp += skip;
    inLeft -= skip;
  }
  iconv_close(cd);
  out.resize(static_cast<size_t>(outp - out.data()));
  return out;
}

}  // namespace

// GB18030 reads every GBK text the same and also its four-byte characters.
std::string GbkToUtf8(std::string_view gbk) { return Convert("UTF-8", "GB18030", gbk); }
std::string Utf8ToGbk(std::string_view utf8) { return Convert("GBK", "UTF-8", utf8); }

bool CopyToField(char* field, size_t size, std::string_view text) {
  if (size == 0) return !text.empty();
  const size_t n = GbkCutLength(text, size - 1);
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, size - n);
  return n < text.size();
}

size_t GbkCutLength(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  auto u = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  size_t i = 0;
  while (i < maxBytes) {
    size_t len = 1;
    if (u(i) >= 0x81 && u(i) <= 0xFE && i + 1 < text.size()) {
      if (u(i + 1) >= 0x30 && u(i + 1) <= 0x39 && i + 3 < text.size()) len = 4;
      else if (u(i + 1) >= 0x40 && u(i + 1) != 0x7F && u(i + 1) <= 0xFE) len = 2;
    }
    if (i + len > maxBytes) break;
    i += len;
  }
  return i;
}

std::string FieldText(const char* field, size_t size) {
  const void* nul = std::memchr(field, 0, size);
  size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : size;
  return std::string(field, n);
}

}  // namespace qv
