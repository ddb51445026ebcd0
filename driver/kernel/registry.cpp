// The registry's keys (names only) and the kernel handles that open them.
#include <map>
#include <set>

#include "kernel_internal.h"

namespace qvk {
namespace {

// keys holds every known key and each of its parents as folded paths. handles maps each open
// handle to the folded path it opened. opened records every requested path, joined with its root,
// before validation. Handle values step by 4.
struct RegistryState {
  std::mutex lock;
  std::set<std::u16string> keys;  // folded full paths
  std::map<HANDLE, std::u16string> handles;
  std::vector<std::u16string> opened;
  ULONG_PTR nextHandle = 0x80000004;
};

const char16_t* const kStandardKeys[] = {
    u"\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Class",
    u"\\Registry\\Machine\\System\\CurrentControlSet\\Services",
    u"\\Registry\\Machine\\Software\\Microsoft\\Windows NT\\CurrentVersion",
    u"\\Registry\\Machine\\HARDWARE\\DEVICEMAP",
    u"\\Registry\\User",
};

// Splits and checks a full key path; returns false for a malformed one.
bool Normalise(const std::u16string& path, std::u16string* folded) {
  // Rejects empty components and a trailing backslash, and folds ASCII letters only. Example:
  // "\Registry\Machine" becomes "\REGISTRY\MACHINE", while "\Registryx" fails because it neither
  // equals "\REGISTRY" nor starts with "\REGISTRY\".
  if (path.size() < 2 || path[0] != u'\\' || path.back() == u'\\') return false;
  if (path.find(u"\\\\") != std::u16string::npos) return false;
  std::u16string f = internal::Fold(path);
  if (f != u"\\REGISTRY" && f.rfind(u"\\REGISTRY\\", 0) != 0) return false;
  *folded = f;
  return true;
}

// Inserts each prefix that ends before a backslash, plus the whole path. Example: "\REGISTRY\USER"
// adds "\REGISTRY" and "\REGISTRY\USER"; starting at 1 skips the empty prefix.
void AddWithParents(RegistryState& r, const std::u16string& folded) {
  for (size_t i = 1; i <= folded.size(); ++i)
    if (i == folded.size() || folded[i] == u'\\') r.keys.insert(folded.substr(0, i));
}

void AddStandardKeys(RegistryState& r) {
  for (const char16_t* key : kStandardKeys) AddWithParents(r, internal::Fold(key));
}

RegistryState& Registry() {
  static RegistryState* state = [] {
    auto* r = new RegistryState;
    AddStandardKeys(*r);
    return r;
  }();
  return *state;
}

// For "\REGISTRY" the parent is the empty string, which is never a key.
std::u16string Parent(const std::u16string& folded) { return folded.substr(0, folded.rfind(u'\\')); }

NTSTATUS OpenOrCreate(PHANDLE KeyHandle, POBJECT_ATTRIBUTES ObjectAttributes, bool create, PULONG Disposition) {
  internal::RequireIrqlAtMost(PASSIVE_LEVEL, create ? "ZwCreateKey" : "ZwOpenKey");
  if (KeyHandle == nullptr || ObjectAttributes == nullptr || ObjectAttributes->ObjectName == nullptr)
    return STATUS_INVALID_PARAMETER;
  RegistryState& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  std::u16string path = internal::FromCounted(ObjectAttributes->ObjectName);
  if (ObjectAttributes->RootDirectory != nullptr) {
    auto root = r.handles.find(ObjectAttributes->RootDirectory);
    if (root == r.handles.end()) return STATUS_INVALID_HANDLE;
    // A relative name is joined to the folded path of its root handle.
    path = root->second + u"\\" + path;
  }
  r.opened.push_back(path);
  std::u16string folded;
  if (!Normalise(path, &folded)) return STATUS_OBJECT_NAME_INVALID;
  bool exists = r.keys.count(folded) != 0;
  if (!exists) {
    if (!create) return STATUS_OBJECT_NAME_NOT_FOUND;
    // ZwCreateKey creates one level only: the parent must already exist. Example: creating
    // "\REGISTRY\USER\A\B" fails when "\REGISTRY\USER\A" is absent.
    if (r.keys.count(Parent(folded)) == 0) return STATUS_OBJECT_NAME_NOT_FOUND;
    r.keys.insert(folded);
  }
  if (Disposition != nullptr) *Disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  HANDLE handle = reinterpret_cast<HANDLE>(r.nextHandle);
  r.nextHandle += 4;
  r.handles[handle] = folded;
  *KeyHandle = handle;
  return STATUS_SUCCESS;
}

}  // namespace

// Unlike ZwCreateKey, adds every missing parent too; a malformed path is ignored without any
// status.
void RegistryCreateKey(const std::u16string& path) {
  RegistryState& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  std::u16string folded;
  if (Normalise(path, &folded)) AddWithParents(r, folded);
}

void RegistryDeleteKey(const std::u16string& path) {
  RegistryState& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  std::u16string folded;
  if (!Normalise(path, &folded)) return;
  for (auto it = r.keys.begin(); it != r.keys.end();) {
    // The trailing backslash in the prefix keeps "\REGISTRY\USERS" when "\REGISTRY\USER" is
    // deleted. Handles already open on deleted keys stay open.
    if (*it == folded || it->rfind(folded + u"\\", 0) == 0)
      it = r.keys.erase(it);
    else
      ++it;
  }
}

bool RegistryKeyExists(const std::u16string& path) {
  RegistryState& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  std::u16string folded;
  return Normalise(path, &folded) && r.keys.count(folded) != 0;
}

std::vector<std::u16string> RegistryOpenedPaths() {
  RegistryState& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.opened;
}

size_t OpenHandleCount() {
  RegistryState& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.handles.size();
}

namespace internal {
// Open handles survive a reset, so OpenHandleCount still counts them and ZwClose still accepts
// them.
void ResetRegistry() {
  RegistryState& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.keys.clear();
  r.opened.clear();
  AddStandardKeys(r);
}
}  // namespace internal

}  // namespace qvk

extern "C" {

NTSTATUS ZwOpenKey(PHANDLE KeyHandle, ACCESS_MASK DesiredAccess, POBJECT_ATTRIBUTES ObjectAttributes) {
  return qvk::OpenOrCreate(KeyHandle, ObjectAttributes, false, nullptr);
}

NTSTATUS ZwCreateKey(PHANDLE KeyHandle, ACCESS_MASK DesiredAccess, POBJECT_ATTRIBUTES ObjectAttributes,
                     ULONG TitleIndex, PUNICODE_STRING Class, ULONG CreateOptions, PULONG Disposition) {
  return qvk::OpenOrCreate(KeyHandle, ObjectAttributes, true, Disposition);
}

NTSTATUS ZwClose(HANDLE Handle) {
  qvk::internal::RequireIrqlAtMost(PASSIVE_LEVEL, "ZwClose");
  qvk::RegistryState& r = qvk::Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  // A handle that is not open, including one closed earlier, stops with INVALID_KERNEL_HANDLE.
  if (r.handles.erase(Handle) == 0)
    qvk::internal::BugCheck(qvk::internal::INVALID_KERNEL_HANDLE, "ZwClose of a handle that is not open",
                            ULONG_PTR(Handle));
  return STATUS_SUCCESS;
}

}  // extern "C"
