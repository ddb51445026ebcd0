// The USB device below the driver: attachment to its stack, its device and
// configuration descriptors, selection of a configuration with the
// interfaces and pipes the device class registered, their binding, and the
// submission of USB request blocks to the stack below.
#pragma once

#include "kernel_objects.h"
#include "lists.h"
#include "pointer_array.h"
#include "usb_interface_object.h"
#include "usb_kernel.h"
#include "usb_pipe_object.h"

// Called once when an asynchronous request block has completed (or could
// not be sent): the physical device object, the request (its IoStatus holds
// the status) and the caller's context.
typedef VOID (*UsbCompletionCallback)(PDEVICE_OBJECT device, PIRP irp, PVOID context);

class UsbTargetDevice : public LowerDeviceLink {
 public:
  // Result codes of ActivateConfiguration.
  enum : ULONG {
    kConfigured = 0,
    kInterfaceNotFound = 1,
    kNoInterfaceMemory = 2,
    kSelectFailed = 3,
    kInterfaceNotConfigured = 4,
    kNoConfiguration = 6,
    kNoDeviceDescriptor = 7,
    kPipesDiffer = 8,
  };

  UsbTargetDevice();
  ~UsbTargetDevice();

  // Empty interface and pipe registrations; attaches `device` to the stack
  // of the physical device object (STATUS_NO_SUCH_DEVICE when that fails).
  NTSTATUS Initialize(PDEVICE_OBJECT device, PDEVICE_OBJECT physicalDevice);
  NTSTATUS AddInterface(UsbInterfaceObject* usbInterface);
  NTSTATUS AddPipe(UsbPipeObject* pipe);

  NTSTATUS GetDeviceDescriptor(PUSB_DEVICE_DESCRIPTOR descriptor);
  // Reads the configuration descriptor at the index into a buffer of `size`
  // bytes (and again with its whole length when that is larger), and keeps
  // it with its total length clamped to the bytes received.
  NTSTATUS GetConfigurationDescriptor(UCHAR index, ULONG size);
  PUSB_INTERFACE_DESCRIPTOR LocateInterface(PVOID* searchStart, PUSB_ENDPOINT_DESCRIPTOR* firstEndpoint,
                                            LONG interfaceNumber, LONG alternateSetting, LONG interfaceClass,
                                            LONG interfaceSubClass, LONG interfaceProtocol);
  NTSTATUS PreconfigureInterface(PUSB_INTERFACE_DESCRIPTOR descriptor);
  NTSTATUS SelectConfiguration(PointerArray* pipes, PUSB_ENDPOINT_DESCRIPTOR firstEndpoint);

  ULONG ActivateConfiguration(UCHAR configurationValue, ULONG descriptorSize);
  NTSTATUS DeActivateConfiguration(UsbCompletionCallback callback, PVOID context);
  NTSTATUS Deconfigure(UsbCompletionCallback callback, PVOID context);
  VOID ReleaseConfiguration();

  // Sends the block down on a request of its own: with a callback
  // asynchronously, otherwise waiting (a time-out in milliseconds cancels
  // the request and gives STATUS_TIMEOUT; 0 waits without limit).
  NTSTATUS SubmitUrb(PURB urb, UsbCompletionCallback callback, PVOID context, LONG timeoutMs);
  // Sends the block down on the caller's request: with a completion routine
  // that routine finishes the request; without one this waits and completes.
  NTSTATUS SubmitUrbOnIrp(PIRP irp, PURB urb, PIO_COMPLETION_ROUTINE completion, PVOID context, LONG timeoutMs);

  USBD_CONFIGURATION_HANDLE ConfigurationHandle() const { return configurationHandle_; }
  PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor() const { return configurationDescriptor_; }
  PUSBD_INTERFACE_LIST_ENTRY InterfaceList() const { return interfaceList_; }
  ULONG InterfaceEntryCount() { return entries_.Count(); }
  const PointerArray& Pipes() const { return pipes_; }
  const PointerArray& Interfaces() const { return interfaces_; }

 private:
  struct InterfaceEntry {
    LIST_ENTRY link;
    PUSB_INTERFACE_DESCRIPTOR descriptor;
    ULONG capacity;  // bytes available for the information below
    USBD_INTERFACE_INFORMATION information;  // sized for the interface's endpoints
  };

  // One get-descriptor request, synchronous; *received = the bytes moved.
  NTSTATUS ReadDescriptor(UCHAR type, UCHAR index, PVOID buffer, ULONG length, ULONG* received);
  // Sends the block on the request (its next stack location) and waits.
  NTSTATUS SendAndWait(PIRP irp, PURB urb, LONG timeoutMs);
  VOID FillNextStack(PIRP irp, PURB urb);
  VOID FreeEntries();
  VOID FreeInterfaceList();
  VOID UnbindAll(BOOLEAN everyConfiguration, UCHAR configurationValue);
  // Endpoint address of each pipe of an interface, by its own descriptors.
  VOID RequestTransferSizes(PointerArray* pipes, PUSBD_INTERFACE_LIST_ENTRY entry);

  USBD_CONFIGURATION_HANDLE configurationHandle_;
  PUSBD_INTERFACE_LIST_ENTRY interfaceList_;
  UnlockedList entries_;
  PointerArray pipes_;
  PointerArray interfaces_;
  PUSB_CONFIGURATION_DESCRIPTOR configurationDescriptor_;
};
