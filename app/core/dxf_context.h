// The DXF writing context shared by every entity writer: the line format
// (each line written with a leading "\r\n", group codes right-aligned in
// three characters), the entity handle counter, the shared linetype name,
// polyline width and output scale.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/text.h"

namespace qv {

struct DxfContext {
  // The next entity handle; lives as long as the program, so a second
  // export continues where the first stopped.
  int32_t DxfHandleCounter = 6000;
  std::string DxfLinetypeName;
  double DxfPolylineWidth = 0.0;
  double DxfOutputScale = 0.0;
  int32_t ElevationDecimals = 1;
};

// Appends DXF lines to an output sink.
class DxfWriter {
 public:
  DxfWriter(OutputSink& out, DxfContext& ctx) : out_(out), ctx_(ctx) {}
  OutputSink& sink() { return out_; }
  DxfContext& ctx() { return ctx_; }

  // "\r\n" + the code right-aligned in three characters.
  void Code(int code) {
    std::string& b = out_.Buffer();
    char buf[8];
    auto r = std::to_chars(buf, buf + sizeof buf, code);
    size_t n = static_cast<size_t>(r.ptr - buf);
    b += "\r\n";
    if (n < 3) b.append(3 - n, ' ');
    b.append(buf, n);
  }
  // A code line and a text value line (names and fixed texts unchanged).
  void Str(int code, std::string_view value) {
    Code(code);
    std::string& b = out_.Buffer();
    b += "\r\n";
    b.append(value);
    out_.Commit();
  }
  // A code line and an integer value ("%d").
  void Int(int code, long long value) {
    Code(code);
    std::string& b = out_.Buffer();
    b += "\r\n";
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    b.append(buf, r.ptr);
    out_.Commit();
  }
  // A code line and a real value ("%f": six decimals, never "nan" or "inf").
  void Real(int code, double value) {
    Code(code);
    std::string& b = out_.Buffer();
    b += "\r\n";
    AppendFixed(b, value, 6);
    out_.Commit();
  }
  // Group 5 with the next handle ("%X"), then the counter moves on.
  void Handle() { Hex(5, static_cast<uint32_t>(ctx_.DxfHandleCounter++)); }
  void Hex(int code, uint32_t value) {
    Code(code);
    std::string& b = out_.Buffer();
    b += "\r\n";
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, value, 16);
    for (char* p = buf; p < r.ptr; ++p)
      if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
    b.append(buf, r.ptr);
    out_.Commit();
  }
  // Raw bytes (template pieces, a bare line break).
  void Raw(std::string_view bytes) { out_.Write(bytes); }

 private:
  OutputSink& out_;
  DxfContext& ctx_;
};

}  // namespace qv
