/*
 * Keeps counted wide strings in UNICODE_STRING form. UnicodeStringObject either points at text it
 * does not own or owns a pool buffer, and owned_ alone decides whether Release, Grow and TakeOver
 * free the old buffer. Allocate sets the capacity; Copy, AssignWide and AppendWide fill it without
 * reallocating, so a caller sizes first, while AssignConcat does both. NumberedName builds
 * base-plus-number names in paged pool, and ObjectNameFromHeader asks the object manager for an
 * object's name and copies it into an UnicodeStringObject.
 */
#include "unicode_string.h"

#include "pool.h"

namespace {
// UNICODE_STRING lengths are USHORT byte counts, and the largest even one caps every size here.
constexpr ULONG kMaxStringBytes = 0xFFFE;
// The longest number a ULONG gives in radix 10 (radix 16 needs 8).
constexpr ULONG kMaxDigits = 10;
}  // namespace

ULONG WideLength(PCWSTR text) {
  ULONG n = 0;
  while (text[n] != 0) ++n;
  return n;
}

ULONG WideByteLength(PCWSTR text) { return WideLength(text) * sizeof(WCHAR); }

// ---------------------------------------------------------------------------

UnicodeStringObject::UnicodeStringObject() : owned_(FALSE) {
  string_.Length = string_.MaximumLength = 0;
  string_.Buffer = nullptr;
}

UnicodeStringObject::UnicodeStringObject(PCWSTR text) : owned_(FALSE) { RtlInitUnicodeString(&string_, text); }

NTSTATUS UnicodeStringObject::Allocate(ULONG byteSize, POOL_TYPE poolType) {
  Release();
  // Rounded down to whole characters, so 7 becomes 6. Release runs first, so a failed allocation
  // leaves the string empty rather than holding its old buffer.
  byteSize &= ~ULONG(1);
  if (byteSize > kMaxStringBytes) return STATUS_INSUFFICIENT_RESOURCES;
  string_.Buffer = static_cast<PWSTR>(PoolNewTyped(byteSize, poolType));
  // A zero-byte request that yields no buffer counts as an empty string, not a failure.
  if (string_.Buffer == nullptr) return byteSize == 0 ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES;
  string_.MaximumLength = USHORT(byteSize);
  owned_ = TRUE;
  return STATUS_SUCCESS;
}

NTSTATUS UnicodeStringObject::Copy(PCUNICODE_STRING source) {
  // Never reallocates, so the caller must have sized the buffer. RtlMoveMemory lets the source
  // overlap this buffer.
  if (source->Length > string_.MaximumLength) return STATUS_BUFFER_TOO_SMALL;
  if (source->Length != 0) RtlMoveMemory(string_.Buffer, source->Buffer, source->Length);
  string_.Length = source->Length;
  return STATUS_SUCCESS;
}

NTSTATUS UnicodeStringObject::AssignWide(PCWSTR text) {
  UNICODE_STRING source;
  RtlInitUnicodeString(&source, text);
  return Copy(&source);
}

NTSTATUS UnicodeStringObject::AppendWide(PCWSTR text) { return RtlAppendUnicodeToString(&string_, text); }

// Adds room for `characters` more characters and keeps the current text. The new buffer is owned
// even when the old one was not.
NTSTATUS UnicodeStringObject::Grow(ULONG characters, POOL_TYPE poolType) {
  const ULONG bytes = ULONG(string_.MaximumLength) + 2 * characters;
  if (characters > kMaxStringBytes || bytes > kMaxStringBytes) return STATUS_INSUFFICIENT_RESOURCES;
  auto* buffer = static_cast<PWSTR>(PoolNewTyped(bytes, poolType));
  if (buffer == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  if (string_.Length != 0) RtlCopyMemory(buffer, string_.Buffer, string_.Length);
  if (owned_) PoolDelete(string_.Buffer);
  string_.Buffer = buffer;
  string_.MaximumLength = USHORT(bytes);
  owned_ = TRUE;
  return STATUS_SUCCESS;
}

NTSTATUS UnicodeStringObject::AssignConcat(PCWSTR prefix, PCWSTR name, POOL_TYPE poolType) {
  const ULONG needed = WideByteLength(prefix) + WideByteLength(name) + sizeof(WCHAR);
  if (needed > string_.MaximumLength) {
    // Rounds the missing bytes up to characters. With capacity 10 and 15 bytes needed, (15 - 10 +
    // 1) / 2 = 3 characters (6 bytes) give 16.
    NTSTATUS status = Grow((needed - string_.MaximumLength + 1) / sizeof(WCHAR), poolType);
    if (!NT_SUCCESS(status)) return status;
  }
  NTSTATUS status = AssignWide(prefix);
  // RtlAppendUnicodeToString fails when the name does not fit after the prefix; the growth above
  // leaves room for both and a terminator.
  if (NT_SUCCESS(status)) status = AppendWide(name);
  return status;
}

VOID UnicodeStringObject::Release() {
  if (owned_) PoolDelete(string_.Buffer);
  owned_ = FALSE;
  string_.Buffer = nullptr;
  string_.Length = string_.MaximumLength = 0;
}

VOID UnicodeStringObject::TakeOver(UnicodeStringObject* other) {
  // Clearing other->owned_ before its Release keeps that Release from freeing the buffer this
  // object has just taken.
  Release();
  string_ = other->string_;
  owned_ = other->owned_;
  other->owned_ = FALSE;
  other->Release();
}

// ---------------------------------------------------------------------------

QV_PAGED_CODE NumberedName::NumberedName(PCWSTR base, ULONG number, ULONG radix)
    : buffer_(nullptr), number_(number), baseLength_(0), radix_(radix), owned_(FALSE) {
  string_.Length = string_.MaximumLength = 0;
  string_.Buffer = nullptr;
  // Any other radix builds nothing, which leaves a null buffer and zero lengths.
  if (radix == 10 || radix == 16) Build(base);
}

QV_PAGED_CODE NumberedName::~NumberedName() {
  if (owned_) PoolDelete(buffer_);
}

QV_PAGED_CODE VOID NumberedName::Build(PCWSTR base) {
  PAGED_CODE();
  baseLength_ = WideLength(base);
  // Room for the base, up to kMaxDigits digits and a terminator. Base "Dev" gives 3 + 10 + 1 = 14
  // characters, which is 28 bytes.
  const ULONG characters = baseLength_ + kMaxDigits + 1;
  if (characters * sizeof(WCHAR) > kMaxStringBytes) return;
  if (owned_) PoolDelete(buffer_);
  buffer_ = static_cast<PWSTR>(PoolNewTyped(characters * sizeof(WCHAR), PagedPool));
  owned_ = buffer_ != nullptr;
  if (buffer_ == nullptr) {
    string_.Buffer = nullptr;
    string_.Length = string_.MaximumLength = 0;
    return;
  }
  RtlCopyMemory(buffer_, base, baseLength_ * sizeof(WCHAR));
  UNICODE_STRING digits;
  digits.Buffer = buffer_ + baseLength_;
  digits.Length = 0;
  digits.MaximumLength = USHORT((kMaxDigits + 1) * sizeof(WCHAR));
  // The digits go straight after the base. For number 7 in radix 10 the string becomes "Dev7",
  // with Length 8 bytes.
  RtlIntegerToUnicodeString(number_, radix_, &digits);
  const ULONG length = baseLength_ + digits.Length / sizeof(WCHAR);
  // The terminator is written here whatever the conversion did, so a built Buffer() is terminated.
  buffer_[length] = 0;
  string_.Buffer = buffer_;
  string_.Length = USHORT(length * sizeof(WCHAR));
  string_.MaximumLength = USHORT(characters * sizeof(WCHAR));
}

// ---------------------------------------------------------------------------

QV_PAGED_CODE NTSTATUS ObjectNameFromHeader(PVOID object, UnicodeStringObject* name, POOL_TYPE poolType) {
  PAGED_CODE();
  ULONG needed = 0;
  NTSTATUS status = ObQueryNameString(object, nullptr, 0, &needed);
  // The sizing call reports the length it needs. A zero length ends here, and a success without a
  // length becomes STATUS_UNSUCCESSFUL.
  if (needed == 0) return NT_SUCCESS(status) ? STATUS_UNSUCCESSFUL : status;
  auto* info = static_cast<POBJECT_NAME_INFORMATION>(PoolNewTyped(needed, poolType));
  if (info == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  status = ObQueryNameString(object, info, needed, &needed);
  if (NT_SUCCESS(status)) {
    // One character more than the name's length is allocated, so Copy, which keeps the capacity,
    // always fits.
    status = name->Allocate(info->Name.Length + sizeof(WCHAR), poolType);
    if (NT_SUCCESS(status)) status = name->Copy(&info->Name);
  }
  PoolDelete(info);
  return status;
}
