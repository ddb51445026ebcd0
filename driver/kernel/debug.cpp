// The kernel's formatted output (_vsnprintf with the kernel's own rules: "l"
// is 32 bits, "I64" and "ll" 64 bits, "I" pointer-sized, "w" wide), the
// debugger's DbgPrint and break points, and bug checks.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "kernel_internal.h"

namespace qvk::internal {
namespace {

// Collects formatted characters into a bounded buffer and counts them all.
class Sink {
 public:
  // Writes a character only while the count is below the capacity but counts every one, so Count
  // gives the full length; it never adds a terminator.
  Sink(char* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {}
  void Put(char c) {
    if (count_ < capacity_) buffer_[count_] = c;
    ++count_;
  }
  void Put(const char* text, size_t n) {
    for (size_t i = 0; i < n; ++i) Put(text[i]);
  }
  // A count of zero or less writes nothing, so callers may pass negative padding.
  void Fill(char c, long n) {
    for (long i = 0; i < n; ++i) Put(c);
  }
  size_t Count() const { return count_; }

 private:
  char* buffer_;
  size_t capacity_;
  size_t count_ = 0;
};

struct Conversion {
  bool left = false, plus = false, space = false, alternate = false, zero = false;
  long width = 0;
  // A precision of -1 means none was given.
  long precision = -1;
};

void PutPadded(Sink& sink, const Conversion& conv, const char* text, size_t n) {
  long pad = conv.width - long(n);
  if (!conv.left) sink.Fill(' ', pad);
  sink.Put(text, n);
  if (conv.left) sink.Fill(' ', pad);
}

// Digits are gathered lowest first and written out reversed; a zero magnitude yields no digits, so
// the default precision of 1 supplies the single "0" and an explicit precision of 0 prints
// nothing.
void PutNumber(Sink& sink, const Conversion& conv, ULONGLONG magnitude, bool negative, unsigned base, bool upper,
               const char* prefix) {
  char digits[72];
  int n = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  while (magnitude != 0) {
    digits[n++] = set[magnitude % base];
    magnitude /= base;
  }
  // For "%5.3d" of 7: one digit, two zeros, body 3, pad 2, giving "  007".
  long precision = conv.precision < 0 ? 1 : conv.precision;
  long zeros = precision > n ? precision - n : 0;
  std::string head;
  if (negative)
    head = "-";
  else if (conv.plus)
    head = "+";
  else if (conv.space)
    head = " ";
  head += prefix;
  long body = long(head.size()) + zeros + n;
  long pad = conv.width > body ? conv.width - body : 0;
  // The "0" flag turns padding into zeros after the sign and prefix, only without "-" or a
  // precision: "%05d" of -42 gives "-0042".
  if (conv.zero && !conv.left && conv.precision < 0) {
    zeros += pad;
    pad = 0;
  }
  if (!conv.left) sink.Fill(' ', pad);
  sink.Put(head.data(), head.size());
  sink.Fill('0', zeros);
  while (n > 0) sink.Put(digits[--n]);
  if (conv.left) sink.Fill(' ', pad);
}

void PutWide(Sink& sink, const Conversion& conv, const WCHAR* text, size_t length) {
  if (conv.precision >= 0 && size_t(conv.precision) < length) length = size_t(conv.precision);
  std::string narrow;
  // Wide characters above 0x7F become "?".
  for (size_t i = 0; i < length; ++i) narrow += text[i] < 0x80 ? char(text[i]) : '?';
  PutPadded(sink, conv, narrow.data(), narrow.size());
}

size_t WideLengthOf(const WCHAR* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Size modifiers.
enum class Size { Default, Short, Long32, Long64, Pointer, Wide };

// Walks the format once and returns the length the whole output would have, whatever the sink
// could hold.
size_t FormatTo(Sink& sink, const char* format, va_list args) {
  for (const char* p = format; *p != 0; ++p) {
    if (*p != '%') {
      sink.Put(*p);
      continue;
    }
    // The start of the spec is kept so a trailing lone "%" and the floating conversions can reuse
    // the text as written.
    const char* start = p;
    ++p;
    Conversion conv;
    for (;; ++p) {
      if (*p == '-') conv.left = true;
      else if (*p == '+') conv.plus = true;
      else if (*p == ' ') conv.space = true;
      else if (*p == '#') conv.alternate = true;
      else if (*p == '0') conv.zero = true;
      else break;
    }
    if (*p == '*') {
      // A negative "*" width means left alignment at its absolute value.
      conv.width = va_arg(args, int);
      if (conv.width < 0) {
        conv.left = true;
        conv.width = -conv.width;
      }
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') conv.width = conv.width * 10 + (*p++ - '0');
    }
    if (*p == '.') {
      ++p;
      conv.precision = 0;
      if (*p == '*') {
        conv.precision = va_arg(args, int);
        // A negative "*" precision counts as none.
        if (conv.precision < 0) conv.precision = -1;
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') conv.precision = conv.precision * 10 + (*p++ - '0');
      }
    }
    Size size = Size::Default;
    // "I64" and "I32" are tested before a bare "I", and "ll" before "l"; "l" alone stays 32 bits,
    // and "h" and "hh" both mean Short.
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      size = Size::Long64;
      p += 3;
    } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
      size = Size::Long32;
      p += 3;
    } else if (*p == 'I' || *p == 'z' || *p == 't' || *p == 'j') {
      size = Size::Pointer;
      ++p;
    } else if (p[0] == 'l' && p[1] == 'l') {
      size = Size::Long64;
      p += 2;
    } else if (*p == 'l') {
      size = Size::Long32;
      ++p;
    } else if (*p == 'h') {
      size = Size::Short;
      ++p;
      if (*p == 'h') ++p;
    } else if (*p == 'w') {
      size = Size::Wide;
      ++p;
    }
    const char conversion = *p;
    if (conversion == 0) {  // a lone "%" at the end: printed as it stands
      sink.Put(start, size_t(p - start));
      break;
    }
    switch (conversion) {
      case '%':
        sink.Put('%');
        break;
      case 'd':
      case 'i': {
        LONGLONG v;
        // Only 64-bit and pointer sizes read a 64-bit argument; Short reads an int and then
        // truncates it.
        if (size == Size::Long64 || size == Size::Pointer) v = va_arg(args, LONGLONG);
        else v = va_arg(args, int);
        if (size == Size::Short) v = SHORT(v);
        bool negative = v < 0;
        // The magnitude comes from unsigned negation, so the most negative value does not
        // overflow.
        PutNumber(sink, conv, negative ? ULONGLONG(0) - ULONGLONG(v) : ULONGLONG(v), negative, 10, false, "");
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        ULONGLONG v;
        if (size == Size::Long64 || size == Size::Pointer) v = va_arg(args, ULONGLONG);
        else v = va_arg(args, unsigned int);
        if (size == Size::Short) v = USHORT(v);
        unsigned base = conversion == 'u' ? 10 : conversion == 'o' ? 8 : 16;
        const char* prefix = "";
        // The "#" prefix is added only for a nonzero value, and never for "u".
        if (conv.alternate && v != 0) prefix = conversion == 'x' ? "0x" : conversion == 'X' ? "0X" : conversion == 'o' ? "0" : "";
        PutNumber(sink, conv, v, false, base, conversion == 'X', prefix);
        break;
      }
      case 'p': {
        Conversion pointer = conv;
        // Pointers are printed in uppercase hex, zero-padded to two digits per byte, 16 on a
        // 64-bit build.
        pointer.precision = 2 * long(sizeof(void*));
        PutNumber(sink, pointer, ULONGLONG(ULONG_PTR(va_arg(args, void*))), false, 16, true, "");
        break;
      }
      case 'c':
      case 'C': {
        int c = va_arg(args, int);
        char one = (size == Size::Wide || size == Size::Long32 || conversion == 'C') ? (c < 0x80 ? char(c) : '?') : char(c);
        PutPadded(sink, conv, &one, 1);
        break;
      }
      case 's':
      case 'S': {
        // "S" is wide unless given "h"; "ws" and "ls" are wide too.
        bool wide = size == Size::Wide || size == Size::Long32 || (conversion == 'S' && size != Size::Short);
        if (wide) {
          const WCHAR* text = va_arg(args, const WCHAR*);
          if (text == nullptr) PutPadded(sink, conv, "(null)", 6);
          else PutWide(sink, conv, text, WideLengthOf(text));
        } else {
          const char* text = va_arg(args, const char*);
          if (text == nullptr) text = "(null)";
          size_t n = strlen(text);
          if (conv.precision >= 0 && size_t(conv.precision) < n) n = size_t(conv.precision);
          PutPadded(sink, conv, text, n);
        }
        break;
      }
      case 'Z': {
        if (size == Size::Wide) {
          // The string's Length is in bytes and no terminator is relied on.
          PCUNICODE_STRING text = va_arg(args, PCUNICODE_STRING);
          if (text == nullptr || text->Buffer == nullptr) PutPadded(sink, conv, "(null)", 6);
          else PutWide(sink, conv, text->Buffer, text->Length / sizeof(WCHAR));
        } else {
          const ANSI_STRING* text = va_arg(args, const ANSI_STRING*);
          if (text == nullptr || text->Buffer == nullptr) PutPadded(sink, conv, "(null)", 6);
          else PutPadded(sink, conv, text->Buffer, text->Length);
        }
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': {
        double v = va_arg(args, double);
        // The spec from "%" through the letter goes to the host snprintf; results longer than 127
        // characters are cut.
        std::string f(start, size_t(p - start + 1));
        char text[128];
        int n = snprintf(text, sizeof text, f.c_str(), v);
        if (n > 0) sink.Put(text, std::min(size_t(n), sizeof text - 1));
        break;
      }
      case 'n':
        (void)va_arg(args, void*);  // never written: the kernel refuses %n
        break;
      default:  // unknown conversions print the character
        sink.Put(conversion);
        break;
    }
  }
  return sink.Count();
}

// DbgPrint keeps at most 511 characters of a message.
constexpr size_t kDbgPrintLimit = 512;

// Shared by every thread: the lock guards output and hook, and the count is atomic.
struct DebuggerState {
  std::mutex lock;
  std::string output;
  qvk::DebugPrintHook hook;
  std::atomic<unsigned> breakpoints{0};
};

DebuggerState& Debugger() {
  // Never deleted, so it stays usable during static destruction.
  static DebuggerState* state = new DebuggerState;
  return *state;
}

}  // namespace

void BugCheck(ULONG code, const std::string& reason, ULONG_PTR p1, ULONG_PTR p2) {
  // Only the first two bug check parameters are printed before the process aborts.
  fprintf(stderr, "*** STOP: 0x%08X (0x%lx, 0x%lx): %s\n", unsigned(code), (unsigned long)p1, (unsigned long)p2,
          reason.c_str());
  fflush(stderr);
  abort();
}

void ResetDebugger() {
  DebuggerState& d = Debugger();
  std::lock_guard<std::mutex> guard(d.lock);
  d.output.clear();
  d.hook = nullptr;
  d.breakpoints = 0;
}

}  // namespace qvk::internal

namespace qvk {

std::string DebuggerOutput() {
  auto& d = internal::Debugger();
  std::lock_guard<std::mutex> guard(d.lock);
  return d.output;
}

void ClearDebuggerOutput() {
  auto& d = internal::Debugger();
  std::lock_guard<std::mutex> guard(d.lock);
  d.output.clear();
}

void SetDebugPrintHook(DebugPrintHook hook) {
  auto& d = internal::Debugger();
  std::lock_guard<std::mutex> guard(d.lock);
  d.hook = std::move(hook);
}

unsigned BreakpointCount() { return internal::Debugger().breakpoints.load(); }

}  // namespace qvk

using namespace qvk::internal;

extern "C" {

// A fitting result is terminated and its length returned; an exact fit returns Count unterminated;
// anything longer returns -1 (Count 4: "abcd" gives 4, "abcde" gives -1).
int _vsnprintf(char* Buffer, size_t Count, const char* Format, va_list Arguments) {
  Sink sink(Buffer, Count);
  size_t n = FormatTo(sink, Format, Arguments);
  if (n < Count) {
    Buffer[n] = 0;
    return int(n);
  }
  return n == Count ? int(n) : -1;
}

int _snprintf(char* Buffer, size_t Count, const char* Format, ...) {
  va_list args;
  va_start(args, Format);
  int n = _vsnprintf(Buffer, Count, Format, args);
  va_end(args);
  return n;
}

ULONG DbgPrint(PCSTR Format, ...) {
  char text[kDbgPrintLimit];
  va_list args;
  va_start(args, Format);
  // One byte is held back for the terminator, and the length is clamped to it.
  Sink sink(text, sizeof text - 1);
  size_t n = std::min(FormatTo(sink, Format, args), sizeof text - 1);
  va_end(args);
  text[n] = 0;
  std::string line(text, n);
  qvk::DebugPrintHook hook;
  {
    DebuggerState& d = Debugger();
    std::lock_guard<std::mutex> guard(d.lock);
    d.output += line;
    // The hook is copied under the lock and called after it is released, so a hook may itself call
    // DbgPrint or SetDebugPrintHook without locking the non-recursive mutex twice.
    hook = d.hook;
  }
  // Setting QV_DBGPRINT echoes each message to stderr.
  if (getenv("QV_DBGPRINT") != nullptr) fputs(line.c_str(), stderr);
  if (hook) hook(line);
  return STATUS_SUCCESS;
}

// A break point only increments the count read by BreakpointCount.
VOID DbgBreakPoint(VOID) { ++Debugger().breakpoints; }

VOID KeBugCheckEx(ULONG BugCheckCode, ULONG_PTR P1, ULONG_PTR P2, ULONG_PTR P3, ULONG_PTR P4) {
  BugCheck(BugCheckCode, "KeBugCheckEx called by a driver", P1, P2);
}

}  // extern "C"
