#include "kernel_objects.h"

#include "pool.h"

MdlBuffer::MdlBuffer(PVOID address, ULONG length, BOOLEAN secondary, BOOLEAN chargeQuota, PIRP irp)
    : mdl_(IoAllocateMdl(address, length, secondary, chargeQuota, irp)), owned_(mdl_ != nullptr) {}

PPFN_NUMBER MdlBuffer::BuildForNonPagedPool() {
  constexpr CSHORT kBuilt = MDL_MAPPED_TO_SYSTEM_VA | MDL_PAGES_LOCKED | MDL_SOURCE_IS_NONPAGED_POOL | MDL_PARTIAL;
  if (!(mdl_->MdlFlags & kBuilt)) MmBuildMdlForNonPagedPool(mdl_);
  return MmGetMdlPfnArray(mdl_);
}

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
  Release();
  status_ = IoGetDeviceObjectPointer(name, access, &file_, &device_);
  if (!NT_SUCCESS(status_)) {
    file_ = nullptr;
    device_ = nullptr;
  }
  return status_;
}

QV_PAGED_CODE NTSTATUS DevicePointerRef::IoControl(ULONG code, PVOID input, ULONG inputLength, PVOID output, ULONG outputLength,
                                     BOOLEAN internal, ULONG_PTR* information) {
  PAGED_CODE();
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  IO_STATUS_BLOCK iosb;
  iosb.Status = STATUS_SUCCESS;
  iosb.Information = 0;
  PIRP irp = IoBuildDeviceIoControlRequest(code, device_, input, inputLength, output, outputLength, internal, &event, &iosb);
  if (irp == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  NTSTATUS status = IoCallDriver(device_, irp);
  if (status == STATUS_PENDING) {
    KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
    status = iosb.Status;
  }
  if (information != nullptr) *information = iosb.Information;
  return status;
}

VOID DevicePointerRef::Release() {
  if (file_ != nullptr) ObDereferenceObject(file_);
  file_ = nullptr;
  device_ = nullptr;
}

// ---------------------------------------------------------------------------

namespace {
const HANDLE kSeparate = reinterpret_cast<HANDLE>(~ULONG_PTR(0));
}

QV_PAGED_CODE EventObject::EventObject(EVENT_TYPE type, BOOLEAN state)
    : handle_(nullptr), event_(&embedded_), referenced_(FALSE), openedByHandle_(FALSE) {
  PAGED_CODE();
  KeInitializeEvent(&embedded_, type, state);
}

NTSTATUS EventObject::Wait(ULONGLONG timeout) {
  if (timeout == 0) return KeWaitForSingleObject(event_, Executive, KernelMode, FALSE, nullptr);
  LARGE_INTEGER relative;
  relative.QuadPart = -LONGLONG(timeout);
  return KeWaitForSingleObject(event_, Executive, KernelMode, FALSE, &relative);
}

VOID EventObject::Release() {
  if (event_ != nullptr && handle_ == kSeparate) PoolDelete(event_);
  else if (event_ != nullptr && referenced_) ObDereferenceObject(event_);
  event_ = nullptr;
  handle_ = nullptr;
  referenced_ = FALSE;
}

VOID EventObject::Close() {
  if (openedByHandle_ && handle_ != nullptr && handle_ != kSeparate) ZwClose(handle_);
  openedByHandle_ = FALSE;
  Release();
}

// ---------------------------------------------------------------------------

QV_PAGED_CODE MutexObject::MutexObject(ULONG level) : mutex_(&embedded_) {
  PAGED_CODE();
  KeInitializeMutex(&embedded_, level);
}
