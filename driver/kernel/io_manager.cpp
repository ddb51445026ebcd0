// The I/O manager: device objects and their names, device stacks, file
// objects and references, requests (allocation, dispatch, completion with
// completion routines, cancellation) and memory descriptor lists.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "kernel_internal.h"

namespace qvk {
namespace {

using namespace internal;

// Registry that the routines in this file share, all guarded by one mutex. Pointers are checked
// against the device set before use, names and links are resolved here, and file objects keep
// their own reference counts here rather than in the object.
struct ObjectState {
  std::mutex lock;
  // A device stays in this set from IoCreateDevice until FreeDeviceIfUnreferenced releases it, so
  // a device pending deletion still counts as known.
  std::set<PDEVICE_OBJECT> devices;                    // allocated device objects
  // Keyed by Fold of the name, so lookups and collision checks compare folded forms only.
  std::map<std::u16string, PDEVICE_OBJECT> names;      // folded name -> device
  // Searched linearly and kept in creation order. The target is stored unfolded and resolved only
  // at lookup time.
  std::vector<std::pair<std::u16string, std::u16string>> links;  // link -> target, creation order
  // Holds each file object's reference count. OpenHandle inserts an entry with count 1, and the
  // entry is erased when the count reaches zero.
  std::unordered_map<PFILE_OBJECT, LONG> files;        // file object -> references
  ULONG nextGeneratedName = 1;
};

// The registry is heap allocated and never destroyed, so it stays usable however late a caller
// runs during static destruction.
ObjectState& Objects() {
  static ObjectState* state = new ObjectState;
  return *state;
}

// Spin lock behind IoAcquireCancelSpinLock and IoReleaseCancelSpinLock; IoCancelIrp holds it while
// it hands a request to its cancel routine.
KSPIN_LOCK g_cancelLock = 0;

// Private allocation flag: the request belongs to a test-bench application
// request, which frees it; completion only reports it.
constexpr UCHAR kApplicationRequest = 0x80;

// Writes eight lowercase hex digits, most significant first and zero padded. For example, 26 gives
// "0000001a" and 1 gives "00000001".
std::u16string Hex8(ULONG value) {
  std::u16string text;
  for (int shift = 28; shift >= 0; shift -= 4) text += u"0123456789abcdef"[(value >> shift) & 0xF];
  return text;
}

// Caller holds o.lock. Each round tries the device names first, then the first link whose folded
// name matches, and continues with that link's target. For example, link A to B and link B to
// \Device\X resolve in the third round. The function gives up with null when nothing matches or
// after eight rounds, which also ends a cycle of links.
PDEVICE_OBJECT LookUpName(ObjectState& o, std::u16string name) {
  for (int depth = 0; depth < 8; ++depth) {
    auto device = o.names.find(Fold(name));
    if (device != o.names.end()) return device->second;
    bool followed = false;
    for (const auto& [link, target] : o.links) {
      if (Fold(link) == Fold(name)) {
        name = target;
        followed = true;
        break;
      }
    }
    if (!followed) return nullptr;
  }
  return nullptr;
}

// Bug checks unless the pointer is a device that IoCreateDevice made and that has not yet been
// freed.
void RequireKnownDevice(PDEVICE_OBJECT device, const char* routine) {
  ObjectState& o = Objects();
  std::lock_guard<std::mutex> guard(o.lock);
  if (o.devices.count(device) == 0)
    BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, std::string(routine) + " with a device object that does not exist",
             ULONG_PTR(device));
}

// Runs as completion leaves a location. MajorFunction, DeviceObject, FileObject and Parameters are
// left as they were; only the control bits and the completion routine and context are cleared.
void ClearStackLocation(PIO_STACK_LOCATION stack) {
  stack->MinorFunction = 0;
  stack->Flags = 0;
  stack->Control = 0;
  stack->CompletionRoutine = nullptr;
  stack->Context = nullptr;
}

// What the I/O manager does once completion has passed the top of the stack.
void FinishRequest(PIRP Irp) {
  // Application requests are freed by the AppRequest destructor, not here.
  const bool application = (Irp->AllocationFlags & kApplicationRequest) != 0;
  // Every request built in this file sets Thread. A request from a bare IoAllocateIrp has no
  // thread, so its completion routine must stop the walk and free it itself.
  if (Irp->Tail.Overlay.Thread == nullptr && !application)
    BugCheck(MULTIPLE_IRP_COMPLETE_REQUESTS,
             "completion passed the top of a request that its allocator must take back with "
             "STATUS_MORE_PROCESSING_REQUIRED and free",
             ULONG_PTR(Irp));
  const NTSTATUS status = Irp->IoStatus.Status;
  // Copies back only for buffered requests that have output. A warning status still copies,
  // because NT_ERROR is false for it, but an error status or zero Information does not.
  if ((Irp->Flags & IRP_BUFFERED_IO) && (Irp->Flags & IRP_INPUT_OPERATION) && !NT_ERROR(status) &&
      Irp->UserBuffer != nullptr && Irp->IoStatus.Information != 0) {
    const ULONGLONG capacity = ULONGLONG(Irp->Overlay.AllocationSize.QuadPart);
    // The capacity is the output length that AttachBuffers recorded. With a 16-byte output buffer,
    // Information 20 bug checks before anything is copied.
    if (Irp->IoStatus.Information > capacity)
      BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "request completed with Information beyond its output buffer",
               ULONG_PTR(Irp), Irp->IoStatus.Information);
    memcpy(Irp->UserBuffer, Irp->AssociatedIrp.SystemBuffer, Irp->IoStatus.Information);
  }
  // The pointer is cleared so that no later step can free the system buffer a second time.
  if ((Irp->Flags & IRP_DEALLOCATE_BUFFER) && Irp->AssociatedIrp.SystemBuffer != nullptr) {
    ExFreePool(Irp->AssociatedIrp.SystemBuffer);
    Irp->AssociatedIrp.SystemBuffer = nullptr;
  }
  // Frees the primary MDL and every secondary MDL chained after it through Next.
  while (Irp->MdlAddress != nullptr) {
    PMDL next = Irp->MdlAddress->Next;
    IoFreeMdl(Irp->MdlAddress);
    Irp->MdlAddress = next;
  }
  // The event pointer is read first, because IoFreeIrp below releases the request that holds it.
  PKEVENT event = Irp->UserEvent;
  // The copy is made under the same lock that SendAndWait and AppRequest::Wait take after waking,
  // so they never read a half-written block.
  if (Irp->UserIosb != nullptr) {
    std::lock_guard<std::mutex> guard(DispatcherLock());  // read by waiters after the event
    *Irp->UserIosb = Irp->IoStatus;
  }
  // An application request stays allocated so that AppRequest can read and free it later.
  if (!application) IoFreeIrp(Irp);
  // The event is set last, after this code has finished with the request. A waiter such as
  // SendAndWait may return at once and release the event and status block on its stack.
  if (event != nullptr) KeSetEvent(event, IO_NO_INCREMENT, FALSE);
}

// The buffer arrangement of a request as the I/O manager builds it.
bool AttachBuffers(PIRP irp, PDEVICE_OBJECT device, ULONG method, PVOID input, ULONG inputLength, PVOID output,
                   ULONG outputLength) {
  // METHOD_NEITHER gets no copy and no MDL. The driver sees the output address as given, and
  // callers place the input in Type3InputBuffer themselves.
  if (method == METHOD_NEITHER) {
    irp->UserBuffer = output;
    return true;
  }
  // Buffered requests share one buffer for both directions. For example, 8 bytes of input and 32
  // of output make a 32-byte buffer. Direct methods buffer only the input; their output is
  // described by an MDL instead.
  const ULONG systemLength = method == METHOD_BUFFERED ? std::max(inputLength, outputLength) : inputLength;
  if (systemLength != 0) {
    PVOID buffer = ExAllocatePoolWithTag(NonPagedPool, systemLength, TagBuffer);
    if (buffer == nullptr) return false;
    // The buffer is zeroed so that any output bytes the driver leaves unwritten are copied back to
    // the caller as zeros.
    memset(buffer, 0, systemLength);
    if (input != nullptr && inputLength != 0) memcpy(buffer, input, inputLength);
    irp->AssociatedIrp.SystemBuffer = buffer;
    // These flags tell FinishRequest to free the buffer and, for input operations, to copy it back
    // first.
    irp->Flags |= IRP_BUFFERED_IO | IRP_DEALLOCATE_BUFFER;
  }
  if (method == METHOD_BUFFERED) {
    // IRP_INPUT_OPERATION is set only when there is output to return. AllocationSize keeps the
    // output capacity for the check in FinishRequest.
    if (outputLength != 0) irp->Flags |= IRP_INPUT_OPERATION;
    irp->UserBuffer = output;
    irp->Overlay.AllocationSize.QuadPart = outputLength;
    return true;
  }
  if (outputLength != 0) {
    // Passing the request makes this MDL the request's primary MDL. If this allocation fails, the
    // system buffer is already attached, and the caller undoes it with ReleaseBuffers.
    PMDL mdl = IoAllocateMdl(output, outputLength, FALSE, FALSE, irp);
    if (mdl == nullptr) return false;
    // Marking the pages as locked lets MmMapLockedPagesSpecifyCache accept the MDL without
    // MmBuildMdlForNonPagedPool.
    mdl->MdlFlags |= MDL_PAGES_LOCKED;
  }
  return true;
}

// Failure path of AttachBuffers. The fields are not reset, because callers free the request right
// after this call.
void ReleaseBuffers(PIRP irp) {
  if ((irp->Flags & IRP_DEALLOCATE_BUFFER) && irp->AssociatedIrp.SystemBuffer != nullptr)
    ExFreePool(irp->AssociatedIrp.SystemBuffer);
  if (irp->MdlAddress != nullptr) IoFreeMdl(irp->MdlAddress);
}

}  // namespace

// ---------------------------------------------------------------------------

std::vector<std::u16string> SymbolicLinks() {
  ObjectState& o = Objects();
  std::lock_guard<std::mutex> guard(o.lock);
  std::vector<std::u16string> result;
  // Copies the link names under the lock, in creation order.
  for (const auto& link : o.links) result.push_back(link.first);
  return result;
}

PDEVICE_OBJECT FindDevice(const std::u16string& name) {
  ObjectState& o = Objects();
  std::lock_guard<std::mutex> guard(o.lock);
  // Resolves the name through links. The device is returned without a reference, so it stays valid
  // only as long as nothing deletes and frees it.
  return LookUpName(o, name);
}

// Holds the name given at creation, or the generated one. It is empty for an unnamed device and
// survives IoDeleteDevice.
std::u16string DeviceName(PDEVICE_OBJECT device) { return DataOf(device)->name; }

std::vector<PDEVICE_OBJECT> DriverDevices(PDRIVER_OBJECT driver) {
  std::vector<PDEVICE_OBJECT> result;
  // Newest first, since IoCreateDevice pushes each device onto the head of its driver's list. The
  // list is walked without the registry lock.
  for (PDEVICE_OBJECT d = driver->DeviceObject; d != nullptr; d = d->NextDevice) result.push_back(d);
  return result;
}

namespace internal {

DeviceData* DataOf(PDEVICE_OBJECT device) {
  // DeviceNode of the kernel part holds the DeviceData that IoCreateDevice allocated.
  return static_cast<DeviceData*>(device->DeviceObjectExtension->DeviceNode);
}

void FreeDeviceIfUnreferenced(PDEVICE_OBJECT device) {
  ObjectState& o = Objects();
  {
    std::lock_guard<std::mutex> guard(o.lock);
    // Frees only after IoDeleteDevice and once no references remain. Both IoDeleteDevice and the
    // dereference paths call this, so whichever comes last releases the device.
    if (!DataOf(device)->deletePending || device->ReferenceCount != 0) return;
    // The device is erased under the lock so that RequireKnownDevice rejects it from here on; the
    // memory itself is freed after the lock is dropped.
    o.devices.erase(device);
  }
  delete DataOf(device);
  ExFreePool(device);
}

// Sends one request down from the top device and blocks until it finishes. The event and status
// block live on this stack, so the wait must finish before the function returns.
NTSTATUS SendAndWait(PDEVICE_OBJECT top, UCHAR major, UCHAR minor, PFILE_OBJECT file) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "a synchronous request");
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  IO_STATUS_BLOCK iosb{};
  PIRP irp = IoAllocateIrp(top->StackSize, FALSE);
  if (irp == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  // Setting Thread makes FinishRequest free the request after the copy, so nothing here frees it.
  irp->Tail.Overlay.Thread = KeGetCurrentThread();
  irp->Tail.Overlay.OriginalFileObject = file;
  irp->UserEvent = &event;
  irp->UserIosb = &iosb;
  // A PnP request starts as STATUS_NOT_SUPPORTED, so a stack that passes it down untouched reports
  // that status. Every other request starts as success.
  irp->IoStatus.Status = major == IRP_MJ_PNP ? STATUS_NOT_SUPPORTED : STATUS_SUCCESS;
  PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
  stack->MajorFunction = major;
  stack->MinorFunction = minor;
  stack->FileObject = file;
  // The I/O manager sets the event whether the request completes at once or later.
  IoCallDriver(top, irp);
  KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
  // Held so that the status block copy in FinishRequest is complete before it is read.
  std::lock_guard<std::mutex> guard(DispatcherLock());
  return iosb.Status;
}

}  // namespace internal
}  // namespace qvk

using namespace qvk;
using namespace qvk::internal;

extern "C" {

// ---------------------------------------------------------------------------
// Device objects

NTSTATUS IoCreateDevice(PDRIVER_OBJECT DriverObject, ULONG DeviceExtensionSize, PUNICODE_STRING DeviceName,
                        DEVICE_TYPE DeviceType, ULONG DeviceCharacteristics, BOOLEAN Exclusive,
                        PDEVICE_OBJECT* DeviceObject) {
  // The output pointer is cleared first, so every failure return leaves it null.
  RequireIrqlAtMost(PASSIVE_LEVEL, "IoCreateDevice");
  *DeviceObject = nullptr;
  ObjectState& o = Objects();
  std::u16string name = FromCounted(DeviceName);
  if (DeviceCharacteristics & FILE_AUTOGENERATED_DEVICE_NAME) {
    std::lock_guard<std::mutex> guard(o.lock);
    name = u"\\Device\\" + Hex8(o.nextGeneratedName++);
  }
  // A name must start with a backslash. Because LookUpName follows links, a name that matches a
  // link resolving to a device also collides.
  if (!name.empty()) {
    if (name[0] != u'\\') return STATUS_OBJECT_NAME_INVALID;
    std::lock_guard<std::mutex> guard(o.lock);
    if (LookUpName(o, name) != nullptr) return STATUS_OBJECT_NAME_COLLISION;
  }
  // The extension is rounded up to 16 bytes; for example, 20 becomes 32 and 0 stays 0. The
  // allocation holds the device object, then the extension, then the kernel part.
  const size_t extension = (size_t(DeviceExtensionSize) + 15) & ~size_t(15);
  const size_t total = sizeof(DEVICE_OBJECT) + extension + sizeof(DEVOBJ_EXTENSION);
  auto* device = static_cast<PDEVICE_OBJECT>(ExAllocatePoolWithTag(NonPagedPool, total, TagDevice));
  if (device == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  memset(device, 0, total);
  // The kernel part sits right after the rounded extension.
  auto* kernelPart = reinterpret_cast<PDEVOBJ_EXTENSION>(reinterpret_cast<PUCHAR>(device + 1) + extension);
  kernelPart->Type = IO_TYPE_DEVICE_OBJECT_EXTENSION;
  kernelPart->Size = sizeof(DEVOBJ_EXTENSION);
  kernelPart->DeviceObject = device;
  auto* data = new DeviceData;
  data->name = name;
  kernelPart->DeviceNode = data;

  device->Type = IO_TYPE_DEVICE;
  // Size records the unrounded extension length.
  device->Size = USHORT(sizeof(DEVICE_OBJECT) + DeviceExtensionSize);
  device->DriverObject = DriverObject;
  // With no extension requested, DeviceExtension is null, not a pointer to zero bytes.
  device->DeviceExtension = DeviceExtensionSize != 0 ? device + 1 : nullptr;
  device->DeviceType = DeviceType;
  device->Characteristics = DeviceCharacteristics;
  // A lone device needs one location. IoAttachDeviceToDeviceStack raises this for devices layered
  // above.
  device->StackSize = 1;
  device->Flags = DO_DEVICE_INITIALIZING | (Exclusive ? DO_EXCLUSIVE : 0) | (name.empty() ? 0 : DO_DEVICE_HAS_NAME);
  device->SectorSize = 0;
  device->DeviceObjectExtension = kernelPart;
  InitializeListHead(&device->Queue.ListEntry);
  KeInitializeDeviceQueue(&device->DeviceQueue);
  KeInitializeEvent(&device->DeviceLock, SynchronizationEvent, TRUE);
  {
    std::lock_guard<std::mutex> guard(o.lock);
    // The name, the known-device entry and the driver list entry are all added under one
    // acquisition of the lock.
    if (!name.empty()) o.names[Fold(name)] = device;
    o.devices.insert(device);
    device->NextDevice = DriverObject->DeviceObject;
    DriverObject->DeviceObject = device;
  }
  *DeviceObject = device;
  return STATUS_SUCCESS;
}

VOID IoDeleteDevice(PDEVICE_OBJECT DeviceObject) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "IoDeleteDevice");
  // Rejects pointers that were never created or have already been freed. A second call on a device
  // that is still referenced bug checks below.
  RequireKnownDevice(DeviceObject, "IoDeleteDevice");
  ObjectState& o = Objects();
  {
    std::lock_guard<std::mutex> guard(o.lock);
    DeviceData* data = DataOf(DeviceObject);
    if (data->deletePending) BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "IoDeleteDevice twice on one device object");
    data->deletePending = true;
    // Removing the name lets new lookups fail and lets the name be reused. Links that target it
    // stay in place but resolve to nothing.
    if (!data->name.empty()) o.names.erase(Fold(data->name));
    // Walks pointers to the links themselves, so removing the head needs no special case. A device
    // missing from the list is left alone.
    PDEVICE_OBJECT* link = &DeviceObject->DriverObject->DeviceObject;
    while (*link != nullptr && *link != DeviceObject) link = &(*link)->NextDevice;
    if (*link == DeviceObject) *link = DeviceObject->NextDevice;
  }
  // The memory is released here only if nothing references the device. Otherwise the last
  // ObfDereferenceObject releases it.
  FreeDeviceIfUnreferenced(DeviceObject);
}

NTSTATUS IoCreateSymbolicLink(PUNICODE_STRING SymbolicLinkName, PUNICODE_STRING DeviceName) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "IoCreateSymbolicLink");
  ObjectState& o = Objects();
  std::lock_guard<std::mutex> guard(o.lock);
  std::u16string link = FromCounted(SymbolicLinkName);
  // Link names must differ by folded comparison. The target is not checked and may name a device
  // created later.
  for (const auto& existing : o.links)
    if (Fold(existing.first) == Fold(link)) return STATUS_OBJECT_NAME_COLLISION;
  o.links.emplace_back(link, FromCounted(DeviceName));
  return STATUS_SUCCESS;
}

NTSTATUS IoDeleteSymbolicLink(PUNICODE_STRING SymbolicLinkName) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "IoDeleteSymbolicLink");
  ObjectState& o = Objects();
  std::lock_guard<std::mutex> guard(o.lock);
  std::u16string link = Fold(FromCounted(SymbolicLinkName));
  // Removes the first link whose folded name matches; the link's target is not touched.
  for (auto it = o.links.begin(); it != o.links.end(); ++it) {
    if (Fold(it->first) == link) {
      o.links.erase(it);
      return STATUS_SUCCESS;
    }
  }
  return STATUS_OBJECT_NAME_NOT_FOUND;
}

PDEVICE_OBJECT IoGetAttachedDevice(PDEVICE_OBJECT DeviceObject) {
  while (DeviceObject->AttachedDevice != nullptr) DeviceObject = DeviceObject->AttachedDevice;
  return DeviceObject;
}

PDEVICE_OBJECT IoGetAttachedDeviceReference(PDEVICE_OBJECT DeviceObject) {
  PDEVICE_OBJECT top = IoGetAttachedDevice(DeviceObject);
  // The caller must drop this reference with ObfDereferenceObject.
  ObfReferenceObject(top);
  return top;
}

PDEVICE_OBJECT IoAttachDeviceToDeviceStack(PDEVICE_OBJECT SourceDevice, PDEVICE_OBJECT TargetDevice) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "IoAttachDeviceToDeviceStack");
  RequireKnownDevice(SourceDevice, "IoAttachDeviceToDeviceStack");
  RequireKnownDevice(TargetDevice, "IoAttachDeviceToDeviceStack");
  ObjectState& o = Objects();
  std::lock_guard<std::mutex> guard(o.lock);
  // Attaches above the current top, which may be a device already layered over TargetDevice, and
  // returns that top as the next lower device.
  PDEVICE_OBJECT top = IoGetAttachedDevice(TargetDevice);
  // Attaching to a device pending deletion is refused with null, and nothing changes.
  if (DataOf(top)->deletePending) return nullptr;
  top->AttachedDevice = SourceDevice;
  // One location more than the device below it. For example, a top with StackSize 2 makes the new
  // device 3.
  SourceDevice->StackSize = CCHAR(top->StackSize + 1);
  SourceDevice->AlignmentRequirement = top->AlignmentRequirement;
  SourceDevice->SectorSize = top->SectorSize;
  SourceDevice->DeviceObjectExtension->AttachedTo = top;
  return top;
}

// TargetDevice is the lower device. Both directions of the link to the device above are cleared.
VOID IoDetachDevice(PDEVICE_OBJECT TargetDevice) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "IoDetachDevice");
  ObjectState& o = Objects();
  std::lock_guard<std::mutex> guard(o.lock);
  PDEVICE_OBJECT above = TargetDevice->AttachedDevice;
  if (above == nullptr) BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "IoDetachDevice of a device with nothing attached");
  above->DeviceObjectExtension->AttachedTo = nullptr;
  TargetDevice->AttachedDevice = nullptr;
}

// ---------------------------------------------------------------------------
// Object references and names

VOID ObfReferenceObject(PVOID Object) {
  ObjectState& o = Objects();
  std::lock_guard<std::mutex> guard(o.lock);
  // File objects are checked first, so a pointer registered as a file never counts as a device.
  // Anything else must be a known device, or the call bug checks.
  auto file = o.files.find(static_cast<PFILE_OBJECT>(Object));
  if (file != o.files.end()) {
    ++file->second;
    return;
  }
  auto device = static_cast<PDEVICE_OBJECT>(Object);
  if (o.devices.count(device) == 0) BugCheck(REFERENCE_BY_POINTER, "ObReferenceObject of an unknown object", ULONG_PTR(Object));
  ++device->ReferenceCount;
}

// Drops one reference on a file or device object. Any close and free happen after the registry
// lock is released, because the close is dispatched into drivers that may call routines here that
// take the same non-recursive mutex.
VOID ObfDereferenceObject(PVOID Object) {
  ObjectState& o = Objects();
  PFILE_OBJECT closing = nullptr;
  PDEVICE_OBJECT device = nullptr;
  {
    std::lock_guard<std::mutex> guard(o.lock);
    auto file = o.files.find(static_cast<PFILE_OBJECT>(Object));
    if (file != o.files.end()) {
      if (--file->second == 0) {
        closing = file->first;
        o.files.erase(file);
      }
    } else {
      device = static_cast<PDEVICE_OBJECT>(Object);
      // Bug checks when a device's count would drop below zero, as well as for unknown objects.
      if (o.devices.count(device) == 0 || device->ReferenceCount <= 0)
        BugCheck(REFERENCE_BY_POINTER, "ObDereferenceObject of an unknown or unreferenced object", ULONG_PTR(Object));
      --device->ReferenceCount;
    }
  }
  if (closing != nullptr) {
    // The last reference to a file object: the stack sees IRP_MJ_CLOSE.
    PDEVICE_OBJECT opened = closing->DeviceObject;
    // Only a file whose create succeeded sees a close. The close goes to whatever device is on top
    // of the stack at this moment.
    if (closing->Flags & FO_FILE_OPEN) SendAndWait(IoGetAttachedDevice(opened), IRP_MJ_CLOSE, 0, closing);
    ExFreePool(closing);
    {
      std::lock_guard<std::mutex> guard(o.lock);
      // Drops the device reference that OpenHandle took for this file. This may free a device that
      // IoDeleteDevice has already deleted.
      --opened->ReferenceCount;
    }
    FreeDeviceIfUnreferenced(opened);
  } else if (device != nullptr) {
    FreeDeviceIfUnreferenced(device);
  }
}

// Works only for device objects. The name text is stored right after the structure, and the size
// includes a terminating null. For example, a 9-character name needs the structure size plus 20
// bytes.
NTSTATUS ObQueryNameString(PVOID Object, POBJECT_NAME_INFORMATION ObjectNameInfo, ULONG Length, PULONG ReturnLength) {
  RequireIrqlAtMost(APC_LEVEL, "ObQueryNameString");
  auto device = static_cast<PDEVICE_OBJECT>(Object);
  RequireKnownDevice(device, "ObQueryNameString");
  const std::u16string& name = DataOf(device)->name;
  const ULONG needed = ULONG(sizeof(OBJECT_NAME_INFORMATION) + (name.size() + 1) * sizeof(WCHAR));
  // ReturnLength is set even when the buffer is too small, so callers can retry with the reported
  // size.
  if (ReturnLength != nullptr) *ReturnLength = needed;
  if (Length < needed) return STATUS_INFO_LENGTH_MISMATCH;
  auto* text = reinterpret_cast<PWSTR>(ObjectNameInfo + 1);
  memcpy(text, name.data(), name.size() * sizeof(WCHAR));
  text[name.size()] = 0;
  // An empty name gives a null Buffer with both lengths zero, although a terminating null is still
  // written.
  ObjectNameInfo->Name.Buffer = name.empty() ? nullptr : text;
  ObjectNameInfo->Name.Length = USHORT(name.size() * sizeof(WCHAR));
  ObjectNameInfo->Name.MaximumLength = name.empty() ? 0 : USHORT(ObjectNameInfo->Name.Length + sizeof(WCHAR));
  return STATUS_SUCCESS;
}

NTSTATUS IoGetDeviceObjectPointer(PUNICODE_STRING ObjectName, ACCESS_MASK DesiredAccess, PFILE_OBJECT* FileObject,
                                  PDEVICE_OBJECT* DeviceObject) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "IoGetDeviceObjectPointer");
  // Resolves the name through links before opening.
  PDEVICE_OBJECT named = FindDevice(FromCounted(ObjectName));
  if (named == nullptr) return STATUS_OBJECT_NAME_NOT_FOUND;
  NTSTATUS status;
  PFILE_OBJECT file = OpenHandle(named, &status);
  if (file == nullptr) return status;
  // The handle that the open used is closed again at once; the reference stays.
  SendAndWait(IoGetAttachedDevice(named), IRP_MJ_CLEANUP, 0, file);
  *FileObject = file;
  *DeviceObject = IoGetAttachedDevice(named);
  return STATUS_SUCCESS;
}

// ---------------------------------------------------------------------------
// Requests

PIRP IoAllocateIrp(CCHAR StackSize, BOOLEAN ChargeQuota) {
  RequireIrqlAtMost(DISPATCH_LEVEL, "IoAllocateIrp");
  // The request is laid out as the header followed by StackSize locations.
  if (StackSize < 1) BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "IoAllocateIrp with no stack location");
  const size_t total = sizeof(IRP) + size_t(StackSize) * sizeof(IO_STACK_LOCATION);
  auto* irp = static_cast<PIRP>(ExAllocatePoolWithTag(NonPagedPool, total, TagIrp));
  if (irp == nullptr) return nullptr;
  memset(irp, 0, total);
  irp->Type = IO_TYPE_IRP;
  irp->Size = USHORT(total);
  irp->StackCount = StackSize;
  // Starts one past the last location. For example, with StackSize 3, CurrentLocation is 4 and the
  // pointer sits just past the array, so IoGetNextIrpStackLocation gives the last element and each
  // IoCallDriver steps down by one.
  irp->CurrentLocation = CHAR(StackSize + 1);
  irp->Tail.Overlay.CurrentStackLocation = reinterpret_cast<PIO_STACK_LOCATION>(irp + 1) + StackSize;
  InitializeListHead(&irp->ThreadListEntry);
  return irp;
}

VOID IoFreeIrp(PIRP Irp) {
  // Type is cleared before the memory is released.
  if (Irp->Type != IO_TYPE_IRP) BugCheck(MULTIPLE_IRP_COMPLETE_REQUESTS, "IoFreeIrp of something that is not a request", ULONG_PTR(Irp));
  Irp->Type = 0;
  ExFreePool(Irp);
}

// Keeps the count, size and allocation flags, so an application request stays marked. Everything
// else, including Thread, is cleared. A reused request that is not an application request must
// therefore again be reclaimed by its completion routine, or FinishRequest bug checks.
VOID IoReuseIrp(PIRP Irp, NTSTATUS Iostatus) {
  const CCHAR stackCount = Irp->StackCount;
  const UCHAR flags = Irp->AllocationFlags;
  const USHORT size = Irp->Size;
  memset(Irp, 0, size);
  Irp->Type = IO_TYPE_IRP;
  Irp->Size = size;
  Irp->StackCount = stackCount;
  Irp->AllocationFlags = flags;
  Irp->CurrentLocation = CHAR(stackCount + 1);
  Irp->Tail.Overlay.CurrentStackLocation = reinterpret_cast<PIO_STACK_LOCATION>(Irp + 1) + stackCount;
  InitializeListHead(&Irp->ThreadListEntry);
  Irp->IoStatus.Status = Iostatus;
}

PIRP IoBuildDeviceIoControlRequest(ULONG IoControlCode, PDEVICE_OBJECT DeviceObject, PVOID InputBuffer,
                                   ULONG InputBufferLength, PVOID OutputBuffer, ULONG OutputBufferLength,
                                   BOOLEAN InternalDeviceIoControl, PKEVENT Event, PIO_STATUS_BLOCK IoStatusBlock) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "IoBuildDeviceIoControlRequest");
  // The location count comes from the given device, so that device must be the one the request
  // will be sent to first.
  PIRP irp = IoAllocateIrp(DeviceObject->StackSize, FALSE);
  if (irp == nullptr) return nullptr;
  PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
  stack->MajorFunction = InternalDeviceIoControl ? IRP_MJ_INTERNAL_DEVICE_CONTROL : IRP_MJ_DEVICE_CONTROL;
  stack->Parameters.DeviceIoControl.IoControlCode = IoControlCode;
  stack->Parameters.DeviceIoControl.InputBufferLength = InputBufferLength;
  stack->Parameters.DeviceIoControl.OutputBufferLength = OutputBufferLength;
  const ULONG method = METHOD_FROM_CTL_CODE(IoControlCode);
  if (method == METHOD_NEITHER) stack->Parameters.DeviceIoControl.Type3InputBuffer = InputBuffer;
  // Buffers are arranged by the transfer method encoded in the control code. On failure, the
  // partly built request is undone and null is returned.
  if (!AttachBuffers(irp, DeviceObject, method, InputBuffer, InputBufferLength, OutputBuffer, OutputBufferLength)) {
    ReleaseBuffers(irp);
    IoFreeIrp(irp);
    return nullptr;
  }
  irp->UserIosb = IoStatusBlock;
  irp->UserEvent = Event;
  irp->RequestorMode = KernelMode;
  // Setting Thread lets completion free the request, copy the status into the caller's block and
  // set Event. After IoCallDriver, the caller no longer owns the request.
  irp->Tail.Overlay.Thread = KeGetCurrentThread();
  return irp;
}

PIRP IoBuildSynchronousFsdRequest(ULONG MajorFunction, PDEVICE_OBJECT DeviceObject, PVOID Buffer, ULONG Length,
                                  PLARGE_INTEGER StartingOffset, PKEVENT Event, PIO_STATUS_BLOCK IoStatusBlock) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "IoBuildSynchronousFsdRequest");
  PIRP irp = IoAllocateIrp(DeviceObject->StackSize, FALSE);
  if (irp == nullptr) return nullptr;
  PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
  stack->MajorFunction = UCHAR(MajorFunction);
  // Only reads and writes get a length, an offset and buffers; other major functions carry just
  // the function code. Read and Write parameters share one layout.
  if (MajorFunction == IRP_MJ_READ || MajorFunction == IRP_MJ_WRITE) {
    stack->Parameters.Read.Length = Length;
    if (StartingOffset != nullptr) stack->Parameters.Read.ByteOffset = *StartingOffset;
    const bool read = MajorFunction == IRP_MJ_READ;
    bool ok = true;
    // On a buffered device, a read gets an output buffer that is copied back at completion, and a
    // write gets its bytes copied in.
    if (DeviceObject->Flags & DO_BUFFERED_IO)
      ok = AttachBuffers(irp, DeviceObject, METHOD_BUFFERED, read ? nullptr : Buffer, read ? 0 : Length,
                         read ? Buffer : nullptr, read ? Length : 0);
    else if (DeviceObject->Flags & DO_DIRECT_IO)
      ok = AttachBuffers(irp, DeviceObject, METHOD_OUT_DIRECT, nullptr, 0, Buffer, Length);
    else
      irp->UserBuffer = Buffer;
    if (!ok) {
      ReleaseBuffers(irp);
      IoFreeIrp(irp);
      return nullptr;
    }
  }
  irp->UserIosb = IoStatusBlock;
  irp->UserEvent = Event;
  irp->Tail.Overlay.Thread = KeGetCurrentThread();
  return irp;
}

NTSTATUS IofCallDriver(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
  RequireIrqlAtMost(DISPATCH_LEVEL, "IoCallDriver");
  RequireKnownDevice(DeviceObject, "IoCallDriver");
  if (Irp->Type != IO_TYPE_IRP) BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "IoCallDriver with something that is not a request");
  // Moves to the next lower location. For example, a request with StackSize 1 goes from 2 to 1; a
  // further IoCallDriver without completing reaches 0 and bug checks.
  Irp->CurrentLocation--;
  if (Irp->CurrentLocation <= 0)
    BugCheck(NO_MORE_IRP_STACK_LOCATIONS, "IoCallDriver with no stack location left", ULONG_PTR(Irp));
  PIO_STACK_LOCATION stack = --Irp->Tail.Overlay.CurrentStackLocation;
  // Records the device in its location so that completion can pass it to the completion routine
  // set from above.
  stack->DeviceObject = DeviceObject;
  // Dispatch follows the major function that the caller wrote into the next location before
  // calling.
  PDRIVER_DISPATCH dispatch = DeviceObject->DriverObject->MajorFunction[stack->MajorFunction];
  return dispatch(DeviceObject, Irp);
}

VOID IofCompleteRequest(PIRP Irp, CCHAR PriorityBoost) {
  RequireIrqlAtMost(DISPATCH_LEVEL, "IoCompleteRequest");
  // Bug checks when the object is not a request or its position lies beyond one past the last
  // location.
  if (Irp->Type != IO_TYPE_IRP || Irp->CurrentLocation > Irp->StackCount + 1)
    BugCheck(MULTIPLE_IRP_COMPLETE_REQUESTS, "request completed twice", ULONG_PTR(Irp));
  // A cancel may run on another processor while the request completes.
  if (__atomic_load_n(&Irp->CancelRoutine, __ATOMIC_SEQ_CST) != nullptr)
    BugCheck(CANCEL_STATE_IN_COMPLETED_IRP, "request completed with its cancel routine still set", ULONG_PTR(Irp));
  // A request cannot complete with STATUS_PENDING; the final status must be set before completion.
  if (Irp->IoStatus.Status == STATUS_PENDING)
    BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "request completed with STATUS_PENDING", ULONG_PTR(Irp));

  // Walk up the stack: each location's completion routine runs in turn, as
  // its status and the cancel flag ask; STATUS_MORE_PROCESSING_REQUIRED stops
  // the walk, and the pending mark moves up through locations without one.
  while (Irp->CurrentLocation <= Irp->StackCount) {
    PIO_STACK_LOCATION stack = Irp->Tail.Overlay.CurrentStackLocation;
    // The pending mark is taken from the location being left and is seen by its completion
    // routine.
    Irp->PendingReturned = (stack->Control & SL_PENDING_RETURNED) ? TRUE : FALSE;
    const bool failed = !NT_SUCCESS(Irp->IoStatus.Status);
    const bool cancelled = __atomic_load_n(&Irp->Cancel, __ATOMIC_SEQ_CST) != 0;
    // The routine runs when its flags match the outcome. For example, STATUS_UNSUCCESSFUL with
    // only SL_INVOKE_ON_ERROR runs it, while success with only that flag skips it. A cancelled
    // request also runs routines flagged SL_INVOKE_ON_CANCEL, whatever the status.
    const bool invoke = (!failed && (stack->Control & SL_INVOKE_ON_SUCCESS)) ||
                        (failed && (stack->Control & SL_INVOKE_ON_ERROR)) ||
                        (cancelled && (stack->Control & SL_INVOKE_ON_CANCEL));
    PIO_COMPLETION_ROUTINE routine = stack->CompletionRoutine;
    PVOID context = stack->Context;
    // The routine and context are saved before the location is cleared. The position then moves
    // up, so the routine sees its own driver's location as current.
    ClearStackLocation(stack);
    Irp->CurrentLocation++;
    Irp->Tail.Overlay.CurrentStackLocation++;
    if (invoke && routine != nullptr) {
      PDEVICE_OBJECT device =
          Irp->CurrentLocation == Irp->StackCount + 1 ? nullptr : IoGetCurrentIrpStackLocation(Irp)->DeviceObject;
      // On STATUS_MORE_PROCESSING_REQUIRED the walk stops, FinishRequest never runs, and the
      // routine's owner keeps the request.
      if (routine(device, Irp, context) == STATUS_MORE_PROCESSING_REQUIRED) return;
    } else if (Irp->PendingReturned && Irp->CurrentLocation <= Irp->StackCount) {
      // Without a routine that runs, the pending mark is copied to the location above. A routine
      // that does run must propagate the mark itself.
      IoMarkIrpPending(Irp);
    }
  }
  FinishRequest(Irp);
}

VOID IoAcquireCancelSpinLock(PKIRQL Irql) { KeAcquireSpinLock(&g_cancelLock, Irql); }

VOID IoReleaseCancelSpinLock(KIRQL Irql) { KeReleaseSpinLock(&g_cancelLock, Irql); }

BOOLEAN IoCancelIrp(PIRP Irp) {
  RequireIrqlAtMost(DISPATCH_LEVEL, "IoCancelIrp");
  if (Irp->Type != IO_TYPE_IRP) BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "IoCancelIrp of something that is not a request");
  KIRQL irql;
  IoAcquireCancelSpinLock(&irql);
  // Cancel is set before the routine is taken, so a driver that later checks the flag sees it.
  __atomic_store_n(&Irp->Cancel, TRUE, __ATOMIC_SEQ_CST);
  // Swapping the routine to null means only one party can take it, either this call or a driver
  // that clears it in order to complete.
  PDRIVER_CANCEL routine = IoSetCancelRoutine(Irp, nullptr);
  if (routine != nullptr) {
    Irp->CancelIrql = irql;
    // The routine is called with the cancel spin lock held, and CancelIrql records the level to
    // restore when it releases the lock.
    routine(IoGetCurrentIrpStackLocation(Irp)->DeviceObject, Irp);  // releases the cancel spin lock
    return TRUE;
  }
  // No cancel routine was set, so nothing runs now. The Cancel flag stays set for the driver and
  // for completion.
  IoReleaseCancelSpinLock(irql);
  return FALSE;
}

// ---------------------------------------------------------------------------
// Memory descriptor lists

PMDL IoAllocateMdl(PVOID VirtualAddress, ULONG Length, BOOLEAN SecondaryBuffer, BOOLEAN ChargeQuota, PIRP Irp) {
  RequireIrqlAtMost(DISPATCH_LEVEL, "IoAllocateMdl");
  // Rejects a zero length and any length of 0x80000000 bytes or more.
  if (Length == 0 || Length >= 0x80000000u) return nullptr;
  // Counts every page the range touches. For example, 0x200 bytes starting 0x100 bytes before a
  // page boundary span two pages.
  const ULONG pages = ADDRESS_AND_SIZE_TO_SPAN_PAGES(VirtualAddress, Length);
  const size_t total = sizeof(MDL) + pages * sizeof(PFN_NUMBER);
  auto* mdl = static_cast<PMDL>(ExAllocatePoolWithTag(NonPagedPool, total, TagMdl));
  if (mdl == nullptr) return nullptr;
  memset(mdl, 0, total);
  mdl->Size = CSHORT(total);
  mdl->StartVa = PAGE_ALIGN(VirtualAddress);
  mdl->ByteOffset = BYTE_OFFSET(VirtualAddress);
  mdl->ByteCount = Length;
  // The page numbers and flags start at zero; MmBuildMdlForNonPagedPool fills them in.
  if (Irp != nullptr) {
    // A secondary MDL is appended to the end of the chain. A primary MDL replaces MdlAddress.
    if (SecondaryBuffer) {
      PMDL* tail = &Irp->MdlAddress;
      while (*tail != nullptr) tail = &(*tail)->Next;
      *tail = mdl;
    } else {
      Irp->MdlAddress = mdl;
    }
  }
  return mdl;
}

VOID IoFreeMdl(PMDL Mdl) {
  RequireIrqlAtMost(DISPATCH_LEVEL, "IoFreeMdl");
  // Frees this one MDL and no others chained after it; FinishRequest walks the chain itself.
  ExFreePoolWithTag(Mdl, TagMdl);
}

VOID MmBuildMdlForNonPagedPool(PMDL MemoryDescriptorList) {
  RequireIrqlAtMost(DISPATCH_LEVEL, "MmBuildMdlForNonPagedPool");
  PMDL mdl = MemoryDescriptorList;
  // Bug checks on an MDL that is already built, mapped or partial.
  if (mdl->MdlFlags & (MDL_MAPPED_TO_SYSTEM_VA | MDL_PAGES_LOCKED | MDL_SOURCE_IS_NONPAGED_POOL | MDL_PARTIAL))
    BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "MmBuildMdlForNonPagedPool on an MDL that is already built or partial");
  PoolKind kind;
  PVOID address = MmGetMdlVirtualAddress(mdl);
  // The whole range must lie in nonpaged pool, as judged by InPool.
  if (!InPool(address, mdl->ByteCount, &kind) || kind != PoolKind::NonPaged)
    BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "MmBuildMdlForNonPagedPool over memory that is not nonpaged pool",
             ULONG_PTR(address));
  // The system address is the original virtual address; no separate mapping is made.
  mdl->MappedSystemVa = address;
  mdl->MdlFlags |= MDL_SOURCE_IS_NONPAGED_POOL;
  const ULONG pages = ADDRESS_AND_SIZE_TO_SPAN_PAGES(address, mdl->ByteCount);
  PPFN_NUMBER pfn = MmGetMdlPfnArray(mdl);
  // The page numbers are consecutive, counted from the start page's virtual page number.
  for (ULONG i = 0; i < pages; ++i) pfn[i] = (ULONG_PTR(mdl->StartVa) >> PAGE_SHIFT) + i;
}

PVOID MmMapLockedPagesSpecifyCache(PMDL MemoryDescriptorList, KPROCESSOR_MODE AccessMode, ULONG CacheType,
                                   PVOID RequestedAddress, ULONG BugCheckOnFailure, ULONG Priority) {
  PMDL mdl = MemoryDescriptorList;
  // The MDL needs at least one of the locked, nonpaged-pool or partial flags.
  if (!(mdl->MdlFlags & (MDL_PAGES_LOCKED | MDL_SOURCE_IS_NONPAGED_POOL | MDL_PARTIAL)))
    BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "mapping an MDL whose pages are not locked");
  // Mapping returns the MDL's own virtual address, and the remaining arguments have no effect.
  mdl->MappedSystemVa = MmGetMdlVirtualAddress(mdl);
  mdl->MdlFlags |= MDL_MAPPED_TO_SYSTEM_VA;
  return mdl->MappedSystemVa;
}

}  // extern "C"

// ---------------------------------------------------------------------------
// Applications' handles and requests

namespace qvk {

PFILE_OBJECT OpenHandle(PDEVICE_OBJECT device, NTSTATUS* status) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "opening a handle");
  NTSTATUS ignored;
  // The status output is optional.
  if (status == nullptr) status = &ignored;
  auto* file = static_cast<PFILE_OBJECT>(ExAllocatePoolWithTag(NonPagedPool, sizeof(FILE_OBJECT), TagFile));
  if (file == nullptr) {
    *status = STATUS_INSUFFICIENT_RESOURCES;
    return nullptr;
  }
  memset(file, 0, sizeof(FILE_OBJECT));
  file->Type = IO_TYPE_FILE;
  file->Size = sizeof(FILE_OBJECT);
  file->DeviceObject = device;
  KeInitializeEvent(&file->Lock, SynchronizationEvent, FALSE);
  KeInitializeEvent(&file->Event, NotificationEvent, FALSE);
  ObjectState& o = Objects();
  {
    std::lock_guard<std::mutex> guard(o.lock);
    // The file is registered and holds its device reference before the create goes down, so
    // drivers may already reference it during the create.
    ++device->ReferenceCount;
    o.files[file] = 1;
  }
  *status = SendAndWait(IoGetAttachedDevice(device), IRP_MJ_CREATE, 0, file);
  if (!NT_SUCCESS(*status)) {
    // FO_FILE_OPEN is not yet set, so this dereference frees the file and its device reference
    // without sending a close.
    ObfDereferenceObject(file);  // never opened: no close goes down
    return nullptr;
  }
  file->Flags |= FO_FILE_OPEN;  // opened: the last reference sends IRP_MJ_CLOSE
  return file;
}

void CloseHandle(PFILE_OBJECT file) {
  // Cleanup goes down first. The close follows only when the last reference goes, which may be
  // later if a request still holds the file.
  SendAndWait(IoGetAttachedDevice(file->DeviceObject), IRP_MJ_CLEANUP, 0, file);
  ObfDereferenceObject(file);
}

// Holds the event and status block whose addresses the request carries until completion.
struct AppRequest::State {
  KEVENT event;
  IO_STATUS_BLOCK iosb{};
};

namespace {
// Running out of pool while building a test-bench request bug checks instead of returning a
// failure.
void RequireBenchPool(bool ok) {
  if (!ok) BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "test bench out of pool");
}
}  // namespace

PIO_STACK_LOCATION AppRequest::Prepare(PFILE_OBJECT file, UCHAR major, UCHAR minor) {
  // Requests always start at the top of the stack over the file's device.
  top_ = IoGetAttachedDevice(file->DeviceObject);
  irp_ = IoAllocateIrp(top_->StackSize, FALSE);
  RequireBenchPool(irp_ != nullptr);
  // Returns the next location so that callers can fill in their parameters before Send.
  PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp_);
  stack->MajorFunction = major;
  stack->MinorFunction = minor;
  stack->FileObject = file;
  return stack;
}

// The I/O method of reads and writes on a device, by its flags.
ULONG TransferMethod(PDEVICE_OBJECT device, ULONG direct) {
  // A buffered flag takes precedence over a direct flag. Direct devices get the method the caller
  // passes, and devices with neither flag get METHOD_NEITHER.
  return (device->Flags & DO_BUFFERED_IO) ? METHOD_BUFFERED : (device->Flags & DO_DIRECT_IO) ? direct : METHOD_NEITHER;
}

std::unique_ptr<AppRequest> AppRequest::Read(PFILE_OBJECT file, ULONG length) {
  std::unique_ptr<AppRequest> r(new AppRequest);
  // data_ is the read target. Buffered reads copy back into it at completion, direct reads get an
  // MDL over it, and METHOD_NEITHER reads hand its address as given.
  r->data_.assign(length, 0);
  r->Prepare(file, IRP_MJ_READ)->Parameters.Read.Length = length;
  RequireBenchPool(AttachBuffers(r->irp_, r->top_, TransferMethod(r->top_, METHOD_OUT_DIRECT), nullptr, 0,
                                 r->data_.data(), length));
  r->Send();
  return r;
}

std::unique_ptr<AppRequest> AppRequest::Write(PFILE_OBJECT file, const std::vector<UCHAR>& data) {
  std::unique_ptr<AppRequest> r(new AppRequest);
  r->data_ = data;
  const ULONG length = ULONG(data.size());
  r->Prepare(file, IRP_MJ_WRITE)->Parameters.Write.Length = length;
  PVOID bytes = r->data_.empty() ? nullptr : r->data_.data();
  const ULONG method = TransferMethod(r->top_, METHOD_IN_DIRECT);
  // A write hands its bytes in: buffered as input, otherwise described where they are.
  RequireBenchPool(method == METHOD_BUFFERED ? AttachBuffers(r->irp_, r->top_, method, bytes, length, nullptr, 0)
                                             : AttachBuffers(r->irp_, r->top_, method, nullptr, 0, bytes, length));
  r->Send();
  return r;
}

std::unique_ptr<AppRequest> AppRequest::DeviceControl(PFILE_OBJECT file, ULONG code, const std::vector<UCHAR>& input,
                                                      ULONG outputLength) {
  std::unique_ptr<AppRequest> r(new AppRequest);
  r->data_.assign(outputLength, 0);
  PIO_STACK_LOCATION stack = r->Prepare(file, IRP_MJ_DEVICE_CONTROL);
  stack->Parameters.DeviceIoControl.IoControlCode = code;
  stack->Parameters.DeviceIoControl.InputBufferLength = ULONG(input.size());
  stack->Parameters.DeviceIoControl.OutputBufferLength = outputLength;
  // For METHOD_NEITHER, the driver gets the address of the caller's input vector itself; other
  // methods copy it into the system buffer.
  auto* in = const_cast<UCHAR*>(input.empty() ? nullptr : input.data());
  if (METHOD_FROM_CTL_CODE(code) == METHOD_NEITHER) stack->Parameters.DeviceIoControl.Type3InputBuffer = in;
  RequireBenchPool(AttachBuffers(r->irp_, r->top_, METHOD_FROM_CTL_CODE(code), in, ULONG(input.size()),
                                 outputLength ? r->data_.data() : nullptr, outputLength));
  r->Send();
  return r;
}

std::unique_ptr<AppRequest> AppRequest::Other(PFILE_OBJECT file, UCHAR major, UCHAR minor) {
  std::unique_ptr<AppRequest> r(new AppRequest);
  // The request carries no buffers; only the function codes and the file object are set.
  r->Prepare(file, major, minor);
  r->Send();
  return r;
}

void AppRequest::Send() {
  state_ = std::make_shared<State>();
  KeInitializeEvent(&state_->event, NotificationEvent, FALSE);
  // The application flag makes completion report the request without freeing it; the destructor
  // frees it instead.
  irp_->AllocationFlags |= kApplicationRequest;
  irp_->Tail.Overlay.Thread = KeGetCurrentThread();
  // The file object is recorded here so that the destructor can release it after the request is
  // freed.
  irp_->Tail.Overlay.OriginalFileObject = IoGetNextIrpStackLocation(irp_)->FileObject;
  irp_->RequestorMode = UserMode;
  irp_->UserEvent = &state_->event;
  irp_->UserIosb = &state_->iosb;
  // The reference keeps the close from going down while the request is still alive, even after
  // CloseHandle.
  ObfReferenceObject(IoGetNextIrpStackLocation(irp_)->FileObject);  // the request keeps its file object
  // Keeps the status returned by dispatch, which may be STATUS_PENDING while completion is still
  // to come.
  dispatchStatus_ = IoCallDriver(top_, irp_);
}

// The event is set only by FinishRequest, so this becomes true once completion has passed the top
// of the stack.
bool AppRequest::Completed() const { return KeReadStateEvent(&state_->event) != 0; }

IO_STATUS_BLOCK AppRequest::Wait() {
  KeWaitForSingleObject(&state_->event, Executive, KernelMode, FALSE, nullptr);
  // Taken after the wait so that the status block copy made in FinishRequest is complete.
  std::lock_guard<std::mutex> guard(DispatcherLock());
  return state_->iosb;
}

// Returns FALSE once the request has completed. Otherwise it returns what IoCancelIrp returns.
BOOLEAN AppRequest::Cancel() { return Completed() ? FALSE : IoCancelIrp(irp_); }

AppRequest::~AppRequest() {
  if (irp_ == nullptr) return;
  // An unfinished request is cancelled first, then waited on. This blocks until some driver
  // completes it.
  if (!Completed()) {
    IoCancelIrp(irp_);
    Wait();
  }
  PFILE_OBJECT file = irp_->Tail.Overlay.OriginalFileObject;
  // Completion left the request allocated, so it is freed here.
  IoFreeIrp(irp_);
  // Drops the reference taken in Send. If it was the last one, the close goes down now.
  if (file != nullptr) ObfDereferenceObject(file);
}

}  // namespace qvk
