// Counted wide strings that own their buffers, and numbered device names.
#pragma once

#include "kernel.h"

ULONG WideLength(PCWSTR text);      // characters
ULONG WideByteLength(PCWSTR text);  // bytes, without the terminator

class UnicodeStringObject {
 public:
  UnicodeStringObject();
  explicit UnicodeStringObject(PCWSTR text);  // over the text, not owned
  ~UnicodeStringObject() { Release(); }
  UnicodeStringObject(const UnicodeStringObject&) = delete;
  UnicodeStringObject& operator=(const UnicodeStringObject&) = delete;

  NTSTATUS Allocate(ULONG byteSize, POOL_TYPE poolType);
  NTSTATUS Copy(PCUNICODE_STRING source);
  NTSTATUS AssignWide(PCWSTR text);
  NTSTATUS AppendWide(PCWSTR text);
  NTSTATUS Grow(ULONG characters, POOL_TYPE poolType);
  NTSTATUS AssignConcat(PCWSTR prefix, PCWSTR name, POOL_TYPE poolType);
  VOID Release();
  // Takes the other string's buffer (and its ownership); the other is left empty.
  VOID TakeOver(UnicodeStringObject* other);

  PUNICODE_STRING String() { return &string_; }
  PCUNICODE_STRING String() const { return &string_; }
  USHORT Length() const { return string_.Length; }
  USHORT MaximumLength() const { return string_.MaximumLength; }
  PCWSTR Buffer() const { return string_.Buffer; }
  BOOLEAN Owned() const { return owned_; }

 private:
  UNICODE_STRING string_;
  BOOLEAN owned_;
};

// A base name followed by a number in radix 10 or 16, in paged pool.
class NumberedName {
 public:
  NumberedName(PCWSTR base, ULONG number, ULONG radix);
  ~NumberedName();
  NumberedName(const NumberedName&) = delete;
  NumberedName& operator=(const NumberedName&) = delete;

  VOID Build(PCWSTR base);
  PCUNICODE_STRING String() const { return &string_; }
  PCWSTR Buffer() const { return string_.Buffer; }  // NUL-terminated, or null when no name was built

 private:
  PWSTR buffer_;
  ULONG number_;
  ULONG baseLength_;
  ULONG radix_;
  UNICODE_STRING string_;
  BOOLEAN owned_;
};

// The full name of a named kernel object (for a device object, "\Device\...").
NTSTATUS ObjectNameFromHeader(PVOID object, UnicodeStringObject* name, POOL_TYPE poolType);
