// One endpoint of the USB device as the device class wants it: its address,
// the maximum transfer size to ask for and, once configured, its binding to
// the pipe that the USB stack returned. Builds the bulk-or-interrupt transfer
// request blocks of the read and write paths.
#pragma once

#include "kernel_objects.h"
#include "usb_kernel.h"

class UsbTargetDevice;
class UsbInterfaceObject;

class UsbPipeObject {
 public:
  UsbPipeObject();

  NTSTATUS Initialize(UsbTargetDevice* target, UCHAR endpointAddress, ULONG maximumTransferSize);
  // Binds to the first pipe of the interface with this endpoint address;
  // STATUS_UNSUCCESSFUL, changing nothing, when it has none.
  NTSTATUS BindToInterface(UsbInterfaceObject* usbInterface);
  VOID Unbind();

  // A transfer request block on the bound pipe (into `urb`, or a new one
  // from nonpaged pool when null); null when out of pool or unbound. Short
  // transfers are allowed only for IN transfers.
  PURB BuildTransferUrb(PVOID buffer, ULONG length, BOOLEAN in, PURB link, BOOLEAN shortOk, PURB urb);
  PURB BuildTransferUrbMdl(MdlBuffer* mdl, ULONG length, BOOLEAN in, PURB link, BOOLEAN shortOk, PURB urb);

  UCHAR EndpointAddress() const { return endpointAddress_; }
  ULONG RequestedTransferSize() const { return maximumTransferSize_; }
  PUSBD_PIPE_INFORMATION PipeInformation() const { return pipeInformation_; }
  UsbInterfaceObject* Interface() const { return interface_; }
  LONG PipeIndex() const { return pipeIndex_; }

  // What the request paths read while requests may race a stop: copies kept
  // in this object, never the pipe information, which the configuration
  // code frees. Null / 0 while unbound.
  USBD_PIPE_HANDLE BoundHandle() const { return __atomic_load_n(&boundHandle_, __ATOMIC_ACQUIRE); }
  ULONG BoundTransferSize() const { return __atomic_load_n(&boundTransferSize_, __ATOMIC_ACQUIRE); }

 private:
  PURB Build(PVOID buffer, PMDL mdl, ULONG length, BOOLEAN in, PURB link, BOOLEAN shortOk, PURB urb);

  UCHAR endpointAddress_;
  ULONG maximumTransferSize_;
  PUSBD_PIPE_INFORMATION pipeInformation_;
  UsbInterfaceObject* interface_;
  LONG pipeIndex_;
  USBD_PIPE_HANDLE boundHandle_;
  ULONG boundTransferSize_;
};
