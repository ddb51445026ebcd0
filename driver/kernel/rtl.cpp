// Counted strings of 16-bit characters (the run-time library's part).
#include "kernel_internal.h"

namespace qvk {

// One code unit per char of the input.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
  return out;
}

std::string Narrow(PCUNICODE_STRING text) { return Narrow(internal::FromCounted(text)); }

namespace internal {

// Only ASCII a to z are upper-cased; all other code units pass through unchanged.
std::u16string Fold(const std::u16string& text) {
  std::u16string out = text;
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  return out;
}

std::u16string FromCounted(PCUNICODE_STRING text) {
  if (text == nullptr || text->Buffer == nullptr) return {};
  // Length counts bytes, so an odd trailing byte is dropped; a null string or buffer yields an
  // empty string.
  return std::u16string(text->Buffer, text->Length / sizeof(WCHAR));
}

NTSTATUS MakeCounted(const std::u16string& text, PUNICODE_STRING out) {
  // The limit keeps MaximumLength within a USHORT. Example: 32766 characters need 65534 bytes and
  // pass, while 32767 characters need 65536 bytes and are refused.
  const size_t bytes = (text.size() + 1) * sizeof(WCHAR);
  if (bytes > 0xFFFE) return STATUS_INVALID_PARAMETER;
  // Pool memory tagged TagString, which RtlFreeUnicodeString releases through ExFreePool.
  auto* buffer = static_cast<PWSTR>(ExAllocatePoolWithTag(PagedPool, bytes, TagString));
  if (buffer == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
  buffer[text.size()] = 0;
  out->Buffer = buffer;
  out->Length = USHORT(text.size() * sizeof(WCHAR));
  out->MaximumLength = USHORT(bytes);
  return STATUS_SUCCESS;
}

}  // namespace internal
}  // namespace qvk

using namespace qvk::internal;

extern "C" {

// Returns the number of leading bytes that match, which equals Length when the two ranges are
// equal.
SIZE_T RtlCompareMemory(const VOID* Source1, const VOID* Source2, SIZE_T Length) {
  auto* a = static_cast<const UCHAR*>(Source1);
  auto* b = static_cast<const UCHAR*>(Source2);
  SIZE_T i = 0;
  while (i < Length && a[i] == b[i]) ++i;
  return i;
}

VOID RtlInitUnicodeString(PUNICODE_STRING DestinationString, PCWSTR SourceString) {
  if (SourceString == nullptr) {
    DestinationString->Length = DestinationString->MaximumLength = 0;
    DestinationString->Buffer = nullptr;
    return;
  }
  size_t n = 0;
  while (SourceString[n] != 0) ++n;
  // Capped at 0xFFFC bytes so that MaximumLength, two bytes more, still fits a USHORT.
  if (n * sizeof(WCHAR) > 0xFFFC) n = 0xFFFC / sizeof(WCHAR);
  DestinationString->Length = USHORT(n * sizeof(WCHAR));
  DestinationString->MaximumLength = USHORT(DestinationString->Length + sizeof(WCHAR));
  // The string points at the caller's characters; nothing is copied.
  DestinationString->Buffer = const_cast<PWSTR>(SourceString);
}

VOID RtlInitAnsiString(PANSI_STRING DestinationString, PCSTR SourceString) {
  size_t n = SourceString ? strlen(SourceString) : 0;
  // Capped so that n+1 still fits a USHORT; a null source leaves Length, MaximumLength and Buffer
  // all zero.
  if (n > 0xFFFE) n = 0xFFFE;
  DestinationString->Length = USHORT(n);
  DestinationString->MaximumLength = SourceString ? USHORT(n + 1) : 0;
  DestinationString->Buffer = const_cast<PCHAR>(SourceString);
}

VOID RtlCopyUnicodeString(PUNICODE_STRING DestinationString, PCUNICODE_STRING SourceString) {
  if (SourceString == nullptr) {
    DestinationString->Length = 0;
    return;
  }
  USHORT n = SourceString->Length < DestinationString->MaximumLength ? SourceString->Length
                                                                      : DestinationString->MaximumLength;
  // Rounded down to whole characters. Example: a 10-byte source into a MaximumLength of 7 copies 6
  // bytes, and no terminator is written because 6+2 exceeds 7.
  n &= ~USHORT(1);
  memmove(DestinationString->Buffer, SourceString->Buffer, n);
  DestinationString->Length = n;
  if (n + sizeof(WCHAR) <= DestinationString->MaximumLength) DestinationString->Buffer[n / sizeof(WCHAR)] = 0;
}

NTSTATUS RtlAppendUnicodeStringToString(PUNICODE_STRING Destination, PCUNICODE_STRING Source) {
  if (Source == nullptr || Source->Length == 0) return STATUS_SUCCESS;
  const ULONG total = ULONG(Destination->Length) + Source->Length;
  // A too-small destination is left unchanged. Example: Length 6, MaximumLength 10 and a 4-byte
  // source give a total of 10, which fits, but no terminator is written because 12 exceeds 10.
  if (total > Destination->MaximumLength) return STATUS_BUFFER_TOO_SMALL;
  memmove(reinterpret_cast<PUCHAR>(Destination->Buffer) + Destination->Length, Source->Buffer, Source->Length);
  Destination->Length = USHORT(total);
  if (total + sizeof(WCHAR) <= Destination->MaximumLength) Destination->Buffer[total / sizeof(WCHAR)] = 0;
  return STATUS_SUCCESS;
}

NTSTATUS RtlAppendUnicodeToString(PUNICODE_STRING Destination, PCWSTR Source) {
  UNICODE_STRING source;
  RtlInitUnicodeString(&source, Source);
  return RtlAppendUnicodeStringToString(Destination, &source);
}

NTSTATUS RtlIntegerToUnicodeString(ULONG Value, ULONG Base, PUNICODE_STRING String) {
  if (Base == 0) Base = 10;
  if (Base != 2 && Base != 8 && Base != 10 && Base != 16) return STATUS_INVALID_PARAMETER;
  WCHAR digits[33];
  int n = 0;
  // Digits are produced least significant first and reversed when copied; the do-while makes 0
  // give "0". Example: 255 in base 16 gives "FF". Thirty-two binary digits fit in digits.
  do {
    ULONG d = Value % Base;
    digits[n++] = WCHAR(d < 10 ? u'0' + d : u'A' + d - 10);
    Value /= Base;
  } while (Value != 0);
  if (ULONG(n) * sizeof(WCHAR) > String->MaximumLength) return STATUS_BUFFER_OVERFLOW;
  for (int i = 0; i < n; ++i) String->Buffer[i] = digits[n - 1 - i];
  String->Length = USHORT(n * sizeof(WCHAR));
  if ((ULONG(n) + 1) * sizeof(WCHAR) <= String->MaximumLength) String->Buffer[n] = 0;
  return STATUS_SUCCESS;
}

BOOLEAN RtlEqualUnicodeString(PCUNICODE_STRING String1, PCUNICODE_STRING String2, BOOLEAN CaseInSensitive) {
  std::u16string a = FromCounted(String1), b = FromCounted(String2);
  // Case folding covers ASCII letters only.
  if (CaseInSensitive) return Fold(a) == Fold(b);
  return a == b;
}

VOID RtlFreeUnicodeString(PUNICODE_STRING UnicodeString) {
  // The buffer must be a live pool block such as one from MakeCounted; the fields are reset, so a
  // second call skips the free.
  if (UnicodeString->Buffer != nullptr) ExFreePool(UnicodeString->Buffer);
  UnicodeString->Buffer = nullptr;
  UnicodeString->Length = UnicodeString->MaximumLength = 0;
}

}  // extern "C"
