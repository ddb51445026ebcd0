// A registry key opened (or created) under one of the standard roots.
#pragma once

#include "kernel.h"
#include "unicode_string.h"

// The root paths by index: 0 none (the subkey is the whole path),
// 1 Services, 2 Control, 3 the Windows NT version key, 4 the device map,
// 5 the users; null for any other index.
PCWSTR RegistryRootPath(ULONG index);

class RegistryKeyObject {
 public:
  RegistryKeyObject(ULONG rootIndex, PCWSTR subkey, BOOLEAN create, ULONG createOptions, ACCESS_MASK access,
                    ULONG attributes);
  ~RegistryKeyObject();
  RegistryKeyObject(const RegistryKeyObject&) = delete;
  RegistryKeyObject& operator=(const RegistryKeyObject&) = delete;

  NTSTATUS Open(PCWSTR root, PCWSTR subkey, ACCESS_MASK access, ULONG attributes, BOOLEAN create, ULONG createOptions);
  VOID Close();

  NTSTATUS Status() const { return status_; }
  HANDLE Handle() const { return handle_; }
  ULONG Disposition() const { return disposition_; }

 private:
  ULONG disposition_;
  HANDLE handle_;
  NTSTATUS status_;
  UnicodeStringObject root_;
  UnicodeStringObject subkey_;
  ACCESS_MASK access_;
  ULONG attributes_;
  BOOLEAN create_;
  ULONG createOptions_;
  BOOLEAN copied_;
};
