/*
 * Initialize registers a pipe object with its target. BindToInterface binds it by endpoint address
 * to a configured interface's pipe, and Unbind releases that binding. Build turns the bound handle
 * into a bulk or interrupt transfer request.
 */
#include "usb_pipe_object.h"

#include "pool.h"
#include "usb_target_device.h"

UsbPipeObject::UsbPipeObject()
    : endpointAddress_(0), maximumTransferSize_(0), pipeInformation_(nullptr), interface_(nullptr), pipeIndex_(-1),
      boundHandle_(nullptr), boundTransferSize_(0) {}

NTSTATUS UsbPipeObject::Initialize(UsbTargetDevice* target, UCHAR endpointAddress, ULONG maximumTransferSize) {
  // The address and size are kept only when the target accepted the pipe; otherwise both stay 0.
  const NTSTATUS status = target->AddPipe(this);
  endpointAddress_ = NT_SUCCESS(status) ? endpointAddress : 0;
  maximumTransferSize_ = NT_SUCCESS(status) ? maximumTransferSize : 0;
  return status;
}

NTSTATUS UsbPipeObject::BindToInterface(UsbInterfaceObject* usbInterface) {
  PUSBD_INTERFACE_INFORMATION information = usbInterface->Information();
  if (information == nullptr) return STATUS_UNSUCCESSFUL;
  for (ULONG i = 0; i < information->NumberOfPipes; ++i) {
    PUSBD_PIPE_INFORMATION pipe = &information->Pipes[i];
    if (pipe->EndpointAddress != endpointAddress_) continue;
    interface_ = usbInterface;
    // The size is published before the handle, so a reader that sees the handle also sees the
    // matching size.
    pipeIndex_ = LONG(i);
    pipeInformation_ = pipe;
    __atomic_store_n(&boundTransferSize_, pipe->MaximumTransferSize, __ATOMIC_RELEASE);
    __atomic_store_n(&boundHandle_, pipe->PipeHandle, __ATOMIC_RELEASE);
    return STATUS_SUCCESS;
  }
  return STATUS_UNSUCCESSFUL;
}

VOID UsbPipeObject::Unbind() {
  // The handle is cleared first, so request paths stop using the pipe before its size drops to 0.
  __atomic_store_n(&boundHandle_, nullptr, __ATOMIC_RELEASE);
  __atomic_store_n(&boundTransferSize_, 0u, __ATOMIC_RELEASE);
  pipeInformation_ = nullptr;
  interface_ = nullptr;
  pipeIndex_ = -1;
}

PURB UsbPipeObject::Build(PVOID buffer, PMDL mdl, ULONG length, BOOLEAN in, PURB link, BOOLEAN shortOk, PURB urb) {
  // The handle is loaded once, so one request never mixes handles from before and after an unbind.
  USBD_PIPE_HANDLE handle = BoundHandle();
  if (handle == nullptr) return nullptr;
  if (urb == nullptr) {
    urb = static_cast<PURB>(PoolNew(sizeof(struct _URB_BULK_OR_INTERRUPT_TRANSFER)));
    if (urb == nullptr) return nullptr;
    RtlZeroMemory(urb, sizeof(struct _URB_BULK_OR_INTERRUPT_TRANSFER));
  }
  ULONG flags = USBD_TRANSFER_DIRECTION_OUT;
  // OUT transfers never carry the short-transfer flag, whatever shortOk says.
  if (in) flags = USBD_TRANSFER_DIRECTION_IN | (shortOk ? USBD_SHORT_TRANSFER_OK : 0);
  UsbBuildInterruptOrBulkTransferRequest(urb, sizeof(struct _URB_BULK_OR_INTERRUPT_TRANSFER), handle, buffer, mdl,
                                         length, flags, link);
  return urb;
}

PURB UsbPipeObject::BuildTransferUrb(PVOID buffer, ULONG length, BOOLEAN in, PURB link, BOOLEAN shortOk, PURB urb) {
  return Build(buffer, nullptr, length, in, link, shortOk, urb);
}

// The MDL form passes no virtual buffer; the data is described by mdl->Mdl().
PURB UsbPipeObject::BuildTransferUrbMdl(MdlBuffer* mdl, ULONG length, BOOLEAN in, PURB link, BOOLEAN shortOk, PURB urb) {
  return Build(nullptr, mdl->Mdl(), length, in, link, shortOk, urb);
}
