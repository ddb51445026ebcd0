/*
 * Opens or creates a registry key whose path is a root path joined with a subkey. The constructor
 * resolves the root by index and calls Open. Open remembers its first arguments, closes any
 * previous handle, builds the full path and calls ZwCreateKey or ZwOpenKey. The result stays in
 * status_, and the handle is closed again by Close or the destructor.
 */
#include "registry_key.h"

PCWSTR RegistryRootPath(ULONG index) {
  switch (index) {
    case 0: return WSTR("");
    case 1: return WSTR("\\Registry\\Machine\\System\\CurrentControlSet\\Services");
    case 2: return WSTR("\\Registry\\Machine\\System\\CurrentControlSet\\Control");
    case 3: return WSTR("\\Registry\\Machine\\Software\\Microsoft\\Windows NT\\CurrentVersion");
    case 4: return WSTR("\\REGISTRY\\Machine\\HARDWARE\\DEVICEMAP");
    case 5: return WSTR("\\Registry\\User");
    default: return nullptr;
  }
}

QV_PAGED_CODE RegistryKeyObject::RegistryKeyObject(ULONG rootIndex, PCWSTR subkey, BOOLEAN create, ULONG createOptions,
                                     ACCESS_MASK access, ULONG attributes)
    : disposition_(0), handle_(nullptr), status_(STATUS_SUCCESS), access_(0), attributes_(0), create_(FALSE),
      createOptions_(0), copied_(FALSE) {
  PCWSTR root = RegistryRootPath(rootIndex);
  // An unknown root index gives an empty root, so the subkey alone is the path.
  Open(root != nullptr ? root : WSTR(""), subkey, access, attributes, create, createOptions);
}

QV_PAGED_CODE RegistryKeyObject::~RegistryKeyObject() { Close(); }

QV_PAGED_CODE NTSTATUS RegistryKeyObject::Open(PCWSTR root, PCWSTR subkey, ACCESS_MASK access, ULONG attributes, BOOLEAN create,
                                 ULONG createOptions) {
  PAGED_CODE();
  // Only the first call records its arguments; later reopenings leave the saved copies as they
  // are.
  if (!copied_) {
    copied_ = TRUE;
    root_.AssignConcat(root, WSTR(""), PagedPool);
    subkey_.AssignConcat(subkey, WSTR(""), PagedPool);
    access_ = access;
    attributes_ = attributes;
    create_ = create;
    createOptions_ = createOptions;
  }
  // A reopen never leaves the previous handle open.
  Close();

  const ULONG rootLength = WideLength(root);
  const ULONG subkeyLength = WideLength(subkey);
  // A backslash is inserted only when both parts are non-empty and neither side already has one at
  // the join. A root ending in "User" with subkey "A" gets one, and an empty root gets none.
  const bool separator = rootLength != 0 && subkeyLength != 0 && root[rootLength - 1] != WSTR('\\') &&
                         subkey[0] != WSTR('\\');
  UnicodeStringObject path;
  // The extra character leaves room for a terminator.
  status_ = path.Allocate((rootLength + (separator ? 1 : 0) + subkeyLength + 1) * sizeof(WCHAR), PagedPool);
  if (NT_SUCCESS(status_)) status_ = path.AssignWide(root);
  if (NT_SUCCESS(status_) && separator) status_ = path.AppendWide(WSTR("\\"));
  if (NT_SUCCESS(status_)) status_ = path.AppendWide(subkey);
  if (!NT_SUCCESS(status_)) return status_;

  OBJECT_ATTRIBUTES objectAttributes;
  InitializeObjectAttributes(&objectAttributes, path.String(), attributes, nullptr, nullptr);
  if (create)
    status_ = ZwCreateKey(&handle_, access, &objectAttributes, 0, nullptr, createOptions, &disposition_);
  else
    status_ = ZwOpenKey(&handle_, access, &objectAttributes);
  // A failed call leaves no stale handle for Close to release.
  if (!NT_SUCCESS(status_)) handle_ = nullptr;
  return status_;
}

QV_PAGED_CODE VOID RegistryKeyObject::Close() {
  PAGED_CODE();
  if (handle_ != nullptr) ZwClose(handle_);
  handle_ = nullptr;
}
