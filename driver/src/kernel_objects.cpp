/*
 * Wraps kernel objects so that each owner gives back what it holds: a memory descriptor list freed
 * unless detached, a device reference held through its file object, an event and a mutex embedded
 * in their owners, and the link to the device below. Requests go down in two ways. A device
 * control is built with a local event and waited on only when it pends. Otherwise the request is
 * sent with a completion routine that records its outcome in a record on the sender's stack and
 * signals it. The release helpers read the lower device before giving back the request's count.
 */
#include "kernel_objects.h"

#include "named_device.h"
#include "pool.h"

// owned_ is true only when IoAllocateMdl returned a list, so Release and the destructor never try
// to free a null list.
MdlBuffer::MdlBuffer(PVOID address, ULONG length, BOOLEAN secondary, BOOLEAN chargeQuota, PIRP irp)
    : mdl_(IoAllocateMdl(address, length, secondary, chargeQuota, irp)), owned_(mdl_ != nullptr) {}

PPFN_NUMBER MdlBuffer::BuildForNonPagedPool() {
  // Any one of these flags means the list already describes its pages, for example a partial list,
  // so building is skipped; the page array is returned either way.
  constexpr CSHORT kBuilt = MDL_MAPPED_TO_SYSTEM_VA | MDL_PAGES_LOCKED | MDL_SOURCE_IS_NONPAGED_POOL | MDL_PARTIAL;
  if (!(mdl_->MdlFlags & kBuilt)) MmBuildMdlForNonPagedPool(mdl_);
  return MmGetMdlPfnArray(mdl_);
}

// Frees only an owned list and then forgets it, so a second call, or the destructor after Detach,
// does nothing.
VOID MdlBuffer::Release() {
  if (owned_ && mdl_ != nullptr) IoFreeMdl(mdl_);
  mdl_ = nullptr;
  owned_ = FALSE;
}

PMDL MdlBuffer::Detach() {
  PMDL mdl = mdl_;
  mdl_ = nullptr;
  owned_ = FALSE;
  return mdl;
}

// ---------------------------------------------------------------------------

QV_PAGED_CODE NTSTATUS DevicePointerRef::Open(PUNICODE_STRING name, ACCESS_MASK access) {
  PAGED_CODE();
  // Any earlier reference is dropped first, so opening twice leaks nothing.
  Release();
  status_ = IoGetDeviceObjectPointer(name, access, &file_, &device_);
  // On failure both pointers are cleared, so a later Release dereferences nothing.
  if (!NT_SUCCESS(status_)) {
    file_ = nullptr;
    device_ = nullptr;
  }
  return status_;
}

QV_PAGED_CODE NTSTATUS DevicePointerRef::IoControl(ULONG code, PVOID input, ULONG inputLength, PVOID output, ULONG outputLength,
                                     BOOLEAN internal, ULONG_PTR* information) {
  PAGED_CODE();
  // The event and status block live on this frame; the I/O manager fills the block and signals the
  // event when the request completes.
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  IO_STATUS_BLOCK iosb;
  iosb.Status = STATUS_SUCCESS;
  iosb.Information = 0;
  PIRP irp = IoBuildDeviceIoControlRequest(code, device_, input, inputLength, output, outputLength, internal, &event, &iosb);
  // No request could be built, so nothing was sent and there is nothing to wait for.
  if (irp == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  NTSTATUS status = IoCallDriver(device_, irp);
  // Only a pending request needs the wait; the block's status then replaces STATUS_PENDING.
  // Information is read from the block in both cases.
  if (status == STATUS_PENDING) {
    KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
    status = iosb.Status;
  }
  if (information != nullptr) *information = iosb.Information;
  return status;
}

VOID DevicePointerRef::Release() {
  // The reference is held through the file object, so only that is dereferenced; the device
  // pointer is just cleared.
  if (file_ != nullptr) ObDereferenceObject(file_);
  file_ = nullptr;
  device_ = nullptr;
}

// ---------------------------------------------------------------------------

namespace {
// Marker in handle_ for an event allocated on its own rather than embedded; Release and Close
// compare handle_ against it to choose how to give the event back.
const HANDLE kSeparate = reinterpret_cast<HANDLE>(~ULONG_PTR(0));
}

QV_PAGED_CODE EventObject::EventObject(EVENT_TYPE type, BOOLEAN state)
    : handle_(nullptr), event_(&embedded_), referenced_(FALSE), openedByHandle_(FALSE) {
  PAGED_CODE();
  KeInitializeEvent(&embedded_, type, state);
}

NTSTATUS EventObject::Wait(ULONGLONG timeout) {
  // A zero time-out waits with no limit.
  if (timeout == 0) return KeWaitForSingleObject(event_, Executive, KernelMode, FALSE, nullptr);
  LARGE_INTEGER relative;
  // Negated because a negative time is relative to now: 10,000,000 becomes -10,000,000, one second
  // from now.
  relative.QuadPart = -LONGLONG(timeout);
  return KeWaitForSingleObject(event_, Executive, KernelMode, FALSE, &relative);
}

VOID EventObject::Release() {
  // A separate event goes back to pool, a referenced one is dereferenced, the embedded one needs
  // nothing; the pointer is cleared in every case, so Set, Clear and Wait must not follow Release.
  if (event_ != nullptr && handle_ == kSeparate) PoolDelete(event_);
  else if (event_ != nullptr && referenced_) ObDereferenceObject(event_);
  event_ = nullptr;
  handle_ = nullptr;
  referenced_ = FALSE;
}

VOID EventObject::Close() {
  // Closes the handle only if this object opened it and it is not the pool marker, then lets
  // Release drop the object.
  if (openedByHandle_ && handle_ != nullptr && handle_ != kSeparate) ZwClose(handle_);
  openedByHandle_ = FALSE;
  Release();
}

// ---------------------------------------------------------------------------

QV_PAGED_CODE MutexObject::MutexObject(ULONG level) : mutex_(&embedded_) {
  PAGED_CODE();
  // Release only clears the pointer, since the mutex is always the embedded one.
  KeInitializeMutex(&embedded_, level);
}

// ---------------------------------------------------------------------------

namespace {

// What a request sent down and waited for carries back to its sender.
struct CallAndWait {
  KEVENT event;
  // The caller's own completion routine, which CallAndWaitComplete runs in its place.
  PIO_COMPLETION_ROUTINE userRoutine;
  PVOID userContext;
  // Used only without a caller routine: TRUE keeps the request for the sender, FALSE lets
  // completion go on upwards.
  BOOLEAN keep;
  NTSTATUS status;
  // Copied from the request at completion, so the sender reads the outcome from its own frame.
  ULONG_PTR information;
};

// Sits in the next stack location instead of the caller's routine: that routine decides if there
// was one, else completion stops for keep or continues.
NTSTATUS NTAPI CallAndWaitComplete(PDEVICE_OBJECT device, PIRP irp, PVOID context) {
  auto* wait = static_cast<CallAndWait*>(context);
  NTSTATUS result;
  if (wait->userRoutine != nullptr) {
    result = wait->userRoutine(device, irp, wait->userContext);
  } else if (wait->keep) {
    result = STATUS_MORE_PROCESSING_REQUIRED;
  } else {
    // When completion goes on upwards, a request that pended below must be marked pending in this
    // location too.
    if (irp->PendingReturned) IoMarkIrpPending(irp);
    result = STATUS_SUCCESS;
  }
  wait->status = irp->IoStatus.Status;
  wait->information = irp->IoStatus.Information;
  // The sender's frame holds the context: nothing touches it after this.
  KeSetEvent(&wait->event, IO_NO_INCREMENT, FALSE);
  return result;
}

}  // namespace

NTSTATUS LowerDeviceLink::CallDriverAndRelease(NamedDevice* device, PIRP irp) {
  // The link lives in the device, which may go once its count is given back.
  PDEVICE_OBJECT below = device_;
  device->ReleaseIoCount();
  return IoCallDriver(below, irp);
}

NTSTATUS LowerDeviceLink::PoCallDriverAndRelease(NamedDevice* device, PIRP irp) {
  // Same order as CallDriverAndRelease, for a power request.
  PDEVICE_OBJECT below = device_;
  device->ReleaseIoCount();
  return PoCallDriver(below, irp);
}

NTSTATUS LowerDeviceLink::CallDriverAndWait(PIRP irp, BOOLEAN keep, ULONG_PTR* information) {
  CallAndWait wait;
  KeInitializeEvent(&wait.event, NotificationEvent, FALSE);
  // The caller's routine and context are saved before IoSetCompletionRoutine overwrites them in
  // that same location.
  PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
  wait.userRoutine = next->CompletionRoutine;
  wait.userContext = next->Context;
  wait.keep = keep;
  wait.status = STATUS_SUCCESS;
  wait.information = 0;
  // Invoked on success, error and cancel alike, so the event is signalled whatever the outcome.
  IoSetCompletionRoutine(irp, CallAndWaitComplete, &wait, TRUE, TRUE, TRUE);
  // The returned status is not used; the one recorded at completion is returned.
  IoCallDriver(device_, irp);
  // The wait has no time-out and keeps this frame, which holds the record, alive until the
  // completion routine has signalled.
  KeWaitForSingleObject(&wait.event, Executive, KernelMode, FALSE, nullptr);
  if (information != nullptr) *information = wait.information;
  return wait.status;
}
