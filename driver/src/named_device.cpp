/*
 * Ties C++ device classes to device objects. CreateDeviceObject builds the device object, its NT
 * name and optional symbolic link. It then either returns the extension for the class object to be
 * constructed in, with the names parked in a DeviceCreation, or attaches an object already
 * allocated from pool. DispatchIrp indexes the shared MajorFunctionTable of member pointers by
 * major code; the table is reset to separate handlers at load and switched to combined ones at
 * device creation when the driver's flags ask. Destroy tears down, and the magic word decides who
 * deletes the device object and whether pool memory is freed.
 */
#include "named_device.h"

#include "driver_object.h"
#include "pool.h"

namespace {

// Strips the delete-by-operator bit, so the kind compares equal whether or not DeviceOperatorNew
// set it.
constexpr ULONG MagicKind(ULONG magic) { return magic & ~kMagicDeleteByOperator; }

// Ordered by major code, from IRP_MJ_CREATE at index 0 to IRP_MJ_PNP at the last; an entry out of
// place routes a major code to the wrong handler.
constexpr MajorHandler kSeparateHandlers[IRP_MJ_MAXIMUM_FUNCTION + 1] = {
    &NamedDevice::Create,
    &NamedDevice::CreateNamedPipe,
    &NamedDevice::Close,
    &NamedDevice::Read,
    &NamedDevice::Write,
    &NamedDevice::QueryInformation,
    &NamedDevice::SetInformation,
    &NamedDevice::QueryEa,
    &NamedDevice::SetEa,
    &NamedDevice::FlushBuffers,
    &NamedDevice::QueryVolumeInformation,
    &NamedDevice::SetVolumeInformation,
    &NamedDevice::DirectoryControl,
    &NamedDevice::FileSystemControl,
    &NamedDevice::DeviceControl,
    &NamedDevice::InternalDeviceControl,
    &NamedDevice::Shutdown,
    &NamedDevice::LockControl,
    &NamedDevice::CleanUp,
    &NamedDevice::CreateMailslot,
    &NamedDevice::QuerySecurity,
    &NamedDevice::SetSecurity,
    &NamedDevice::Power,
    &NamedDevice::SystemControl,
    &NamedDevice::DeviceChange,
    &NamedDevice::QueryQuota,
    &NamedDevice::SetQuota,
    &NamedDevice::Pnp,
};

// Routes read and write, or create and close, to the combined handlers, as
// the driver's handler flags ask.
VOID ApplyCombinedDispatch() {
  // Without a driver object the table keeps what it holds.
  if (TheDriver == nullptr) return;
  if (TheDriver->HandlerFlags() & DriverObjectBase::kCombinedReadWrite) {
    MajorFunctionTable[IRP_MJ_READ] = &NamedDevice::ReadWrite;
    MajorFunctionTable[IRP_MJ_WRITE] = &NamedDevice::ReadWrite;
  }
  if (TheDriver->HandlerFlags() & DriverObjectBase::kCombinedCreateClose) {
    MajorFunctionTable[IRP_MJ_CREATE] = &NamedDevice::CreateClose;
    MajorFunctionTable[IRP_MJ_CLOSE] = &NamedDevice::CreateClose;
  }
}

}  // namespace

// Filled at every load, before any device exists.
MajorHandler MajorFunctionTable[IRP_MJ_MAXIMUM_FUNCTION + 1];

VOID ResetMajorFunctionTable() {
  // Copies the separate handlers over any combined ones left in the table.
  for (ULONG m = 0; m <= IRP_MJ_MAXIMUM_FUNCTION; ++m) MajorFunctionTable[m] = kSeparateHandlers[m];
}

// ---------------------------------------------------------------------------

DeviceObjectBase::DeviceObjectBase(DeviceCreation* creation)
    : deviceObject_(nullptr), magic_(creation != nullptr ? creation->magic : 0) {
  // Only an object in the extension gets its device object here; a pool object gets it from
  // CreateDeviceObject after construction.
  if (creation != nullptr && MagicKind(magic_) == kMagicInExtension) deviceObject_ = creation->deviceObject;
}

QV_PAGED_CODE DeviceObjectBase::~DeviceObjectBase() {
  PAGED_CODE();
  // With the delete-by-operator bit the device object outlives the destructors, so the storage of
  // an object in its extension stays valid until all of them have run.
  if (deviceObject_ != nullptr && !(magic_ & kMagicDeleteByOperator)) IoDeleteDevice(deviceObject_);
}

QV_PAGED_CODE VOID DeviceObjectBase::Destroy(ULONG flags) {
  PAGED_CODE();
  // Copied to locals because the object must not be read once its destructor has run.
  const ULONG magic = magic_;
  const PDEVICE_OBJECT deviceObject = deviceObject_;
  PVOID storage = this;
  // The destructor is virtual, so the most derived class's destructor runs first.
  this->~DeviceObjectBase();
  if (flags & kDeleteMemory) DeviceOperatorDelete(storage, magic, deviceObject);
}

QV_PAGED_CODE VOID DeviceOperatorDelete(PVOID storage, ULONG magic, PDEVICE_OBJECT deviceObject) {
  PAGED_CODE();
  // An object from DeviceOperatorNew has the extension kind plus the delete-by-operator bit, so
  // its device object is deleted here and no pool is freed; a pool object's device object went in
  // the destructor, and only its memory is freed here.
  if (deviceObject != nullptr && (magic & kMagicDeleteByOperator)) IoDeleteDevice(deviceObject);
  if (MagicKind(magic) == kMagicInPool) PoolDelete(storage);
}

// ---------------------------------------------------------------------------

NamedDevice::NamedDevice(DeviceCreation* creation)
    : DeviceObjectBase(creation), constructionStatus_(STATUS_SUCCESS), initialized_(0) {
  // A pool object is constructed from a creation holding only the magic word, so it takes over no
  // names or status here.
  if (creation != nullptr && MagicKind(magic_) == kMagicInExtension) {
    constructionStatus_ = creation->status;
    ntName_.TakeOver(&creation->ntName);
    linkName_.TakeOver(&creation->linkName);
  }
}

QV_PAGED_CODE NamedDevice::~NamedDevice() {
  PAGED_CODE();
  if (deviceObject_ != nullptr) {
    // A link is deleted only if a link name is held, which happens only when the link was created.
    if (linkName_.Length() != 0) IoDeleteSymbolicLink(linkName_.String());
    linkName_.Release();
    // An extension pointer other than the memory right after the device object is the pool object
    // itself; clearing it stops the device object leading to an object being destroyed.
    if (deviceObject_->DeviceExtension != static_cast<PVOID>(deviceObject_ + 1)) deviceObject_->DeviceExtension = nullptr;
  }
  ntName_.Release();
  linkName_.Release();
}

NTSTATUS NamedDevice::DispatchIrp(PIRP irp) {
  // The member pointer is called virtually, so a class answers by overriding the handler the table
  // names; an override of Read alone is not reached while the table holds ReadWrite.
  return (this->*MajorFunctionTable[IoGetCurrentIrpStackLocation(irp)->MajorFunction])(irp);
}

NTSTATUS NamedDevice::UnhandledIrp(PIRP irp) {
  // Information is left as the request had it.
  irp->IoStatus.Status = STATUS_NOT_IMPLEMENTED;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return STATUS_NOT_IMPLEMENTED;
}

NTSTATUS CompleteIrpAndRelease(PIRP irp, NamedDevice* device, NTSTATUS status, CCHAR boost) {
  // Completed first: once its count is given back, a removal waiting for the
  // device's requests may go on and delete the device.
  irp->IoStatus.Status = status;
  IoCompleteRequest(irp, boost);
  if (device != nullptr) device->ReleaseIoCount();
  return status;
}

// ---------------------------------------------------------------------------

QV_PAGED_CODE PVOID CreateDeviceObject(NamedDevice* object, ULONG extensionSize, PCWSTR name, DEVICE_TYPE deviceType,
                         PCWSTR linkName, ULONG characteristics, ULONG flags, DeviceCreation* creation) {
  PAGED_CODE();
  creation->deviceObject = nullptr;
  // A given object means pool allocation; none means the class object will be constructed in the
  // extension.
  creation->magic = object != nullptr ? kMagicInPool : kMagicInExtension;
  creation->status = STATUS_SUCCESS;

  const BOOLEAN generated = name == GENERATED_DEVICE_NAME || (characteristics & FILE_AUTOGENERATED_DEVICE_NAME);
  if (generated) {
    characteristics |= FILE_AUTOGENERATED_DEVICE_NAME;
    name = nullptr;
  }
  UnicodeStringObject fullName;
  if (name != nullptr) {
    // For example, the name Qv0 becomes \Device\Qv0 in paged pool.
    creation->status = fullName.AssignConcat(WSTR("\\Device\\"), name, PagedPool);
    if (!NT_SUCCESS(creation->status)) return nullptr;
  }

  PDEVICE_OBJECT deviceObject = nullptr;
  // Exclusive access comes from the DO_EXCLUSIVE bit of flags; the same flags are ORed into the
  // device object's Flags once everything has succeeded.
  creation->status = IoCreateDevice(TheDriver->DriverObject(), extensionSize, name != nullptr ? fullName.String() : nullptr,
                                    deviceType, characteristics, (flags & DO_EXCLUSIVE) ? TRUE : FALSE, &deviceObject);
  if (!NT_SUCCESS(creation->status)) return nullptr;

  // The names the class object takes over.
  UnicodeStringObject* ntName = object != nullptr ? &object->ntName_ : &creation->ntName;
  UnicodeStringObject* link = object != nullptr ? &object->linkName_ : &creation->linkName;
  NTSTATUS status = STATUS_SUCCESS;
  if (name != nullptr) {
    // One character more than the length leaves room for a terminator: \Device\Qv0 is 11
    // characters, 22 bytes, so 24 bytes are allocated.
    status = ntName->Allocate(fullName.Length() + sizeof(WCHAR), PagedPool);
    if (NT_SUCCESS(status)) status = ntName->Copy(fullName.String());
  } else if (generated) {
    // A generated name is read back from the device object's name.
    status = ObjectNameFromHeader(deviceObject, ntName, PagedPool);
  }
  // Only a named device gets a link; with a generated name, linkName is ignored.
  if (NT_SUCCESS(status) && linkName != nullptr && name != nullptr) {
    status = link->AssignConcat(OsFamilyFlag ? WSTR("\\DosDevices\\") : WSTR("\\??\\"), linkName, PagedPool);
    if (NT_SUCCESS(status)) status = IoCreateSymbolicLink(link->String(), ntName->String());
    // A failed link keeps no link name, so nothing refers to a link that does not exist.
    if (!NT_SUCCESS(status)) link->Release();
  }
  // Any failure after IoCreateDevice undoes it: the NT name is freed and the device deleted, so
  // the caller gets null and nothing is left behind.
  if (!NT_SUCCESS(status)) {
    ntName->Release();
    IoDeleteDevice(deviceObject);
    creation->status = status;
    return nullptr;
  }

  deviceObject->Flags |= flags;
  creation->deviceObject = deviceObject;
  // Applied again at each creation; it only ever switches entries to the combined handlers.
  ApplyCombinedDispatch();
  if (object != nullptr) {
    deviceObject->DeviceExtension = object;
    object->deviceObject_ = deviceObject;
    object->constructionStatus_ = status;
    object->initialized_ = 0;
    return object;
  }
  // The caller constructs the class object in this memory, so extensionSize must cover that
  // object.
  return deviceObject->DeviceExtension;
}

QV_PAGED_CODE PVOID DeviceOperatorNew(ULONG extensionSize, PCWSTR name, DEVICE_TYPE deviceType, PCWSTR linkName,
                        ULONG characteristics, ULONG flags, DeviceCreation* creation) {
  PVOID storage = CreateDeviceObject(nullptr, extensionSize, name, deviceType, linkName, characteristics, flags, creation);
  // Moves deletion of the device object from the base destructor to DeviceOperatorDelete, after
  // all destructors have run.
  if (storage != nullptr && NT_SUCCESS(creation->status)) creation->magic |= kMagicDeleteByOperator;
  return storage;
}
