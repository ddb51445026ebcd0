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
    // Too large or too small for a double: keep the sign of the magnitude.
    v = std::fabs(v) < 1 ? 0.0 : HUGE_VAL;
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
  char buf[400];
  if (!std::isfinite(value)) value = 0;  // never write "nan" or "inf"
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  // "%.Nf" prints -0.000 for tiny negatives as well; to_chars does the same.
  out.append(buf, r.ptr);
}

std::string FormatFixed(double value, int decimals) {
  std::string s;
  AppendFixed(s, value, decimals);
  return s;
}

double LeadingNumber(std::string_view text) {
  while (!text.empty() && (IsBlank(text.front()) || text.front() == '\v' || text.front() == '\f'))
    text.remove_prefix(1);
  double v = 0;
  if (ParseNumber(text, v) == 0 || !std::isfinite(v)) return 0;
  return v;
}

namespace {

std::string Convert(const char* to, const char* from, std::string_view in) {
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
    // An invalid or incomplete sequence: put a '?' and go on after one byte.
    if (outLeft == 0) {
      size_t used = static_cast<size_t>(outp - out.data());
      out.resize(out.size() * 2);
      outp = out.data() + used;
      outLeft = out.size() - used;
    }
    *outp++ = '?';
    --outLeft;
    ++inp;
    --inLeft;
  }
  iconv_close(cd);
  out.resize(static_cast<size_t>(outp - out.data()));
  return out;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) { return Convert("UTF-8", "GBK", gbk); }
std::string Utf8ToGbk(std::string_view utf8) { return Convert("GBK", "UTF-8", utf8); }

void CopyToField(char* field, size_t size, std::string_view text) {
  if (size == 0) return;
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, size - n);
}

std::string FieldText(const char* field, size_t size) {
  const void* nul = std::memchr(field, 0, size);
  size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : size;
  return std::string(field, n);
}

}  // namespace qv
