/*
 * Stands between the driver's interface and pipe objects and the USB stack below. Initialize
 * attaches to the device stack, and the objects register in two pointer arrays.
 * ActivateConfiguration reads the device and configuration descriptors, builds one interface entry
 * per wanted interface, selects the configuration and binds the objects to what the stack
 * returned; DeActivateConfiguration and ReleaseConfiguration undo this. These steps share the
 * configuration descriptor, the entry list, the interface list and the configuration handle. Every
 * request goes down as an internal submit-URB request through SubmitUrb or SubmitUrbOnIrp, either
 * waited for or with a completion callback.
 */
#include "usb_target_device.h"

#include "pool.h"

namespace {

// Lives from SubmitUrb's asynchronous send until UsbAsyncUrbComplete frees it after calling the
// callback.
struct AsyncContext {
  UsbCompletionCallback callback;
  PVOID context;
  PDEVICE_OBJECT physicalDevice;
};

// Lives on SendAndWait's stack. The second wait after a timeout keeps it valid until the
// completion routine has run.
struct SyncContext {
  KEVENT event;
  NTSTATUS status;
};

NTSTATUS UsbSyncUrbComplete(PDEVICE_OBJECT, PIRP irp, PVOID context) {
  auto* sync = static_cast<SyncContext*>(context);
  sync->status = irp->IoStatus.Status;
  KeSetEvent(&sync->event, IO_NO_INCREMENT, FALSE);
  // Returning more-processing-required halts completion here, so SendAndWait's caller still holds
  // the request and frees or completes it.
  return STATUS_MORE_PROCESSING_REQUIRED;
}

NTSTATUS UsbAsyncUrbComplete(PDEVICE_OBJECT, PIRP irp, PVOID context) {
  auto* async = static_cast<AsyncContext*>(context);
  // SubmitUrb allocated this request, so the request and the context are freed here once the
  // callback has seen the result.
  async->callback(async->physicalDevice, irp, async->context);
  IoFreeIrp(irp);
  PoolDelete(async);
  return STATUS_MORE_PROCESSING_REQUIRED;
}

// The descriptor after `from` within the configuration, stepping by each
// descriptor's own length; null at the end or at a damaged descriptor.
PUSB_COMMON_DESCRIPTOR NextDescriptor(PUSB_CONFIGURATION_DESCRIPTOR configuration, PVOID from) {
  return USBD_ParseDescriptors(configuration, configuration->wTotalLength, from, -1);
}

// Returns the byte just past a descriptor, going by its own bLength; the walks start their next
// search there.
PVOID After(PVOID descriptor) {
  return static_cast<PUCHAR>(descriptor) + static_cast<PUSB_COMMON_DESCRIPTOR>(descriptor)->bLength;
}

}  // namespace

UsbTargetDevice::UsbTargetDevice()
    : configurationHandle_(nullptr), interfaceList_(nullptr), entries_(FIELD_OFFSET(InterfaceEntry, link)),
      configurationDescriptor_(nullptr) {}

UsbTargetDevice::~UsbTargetDevice() {
  ReleaseConfiguration();
  pipes_.Free();
  interfaces_.Free();
  Release();
}

NTSTATUS UsbTargetDevice::Initialize(PDEVICE_OBJECT device, PDEVICE_OBJECT physicalDevice) {
  interfaces_.Initialize(0, 3, NonPagedPool);
  pipes_.Initialize(0, 3, NonPagedPool);
  PDEVICE_OBJECT lower = IoAttachDeviceToDeviceStack(device, physicalDevice);
  // The attach result decides the status given to Set along with the lower and physical device,
  // and the method returns status_.
  Set(lower != nullptr ? STATUS_SUCCESS : STATUS_NO_SUCH_DEVICE, lower, physicalDevice);
  file_ = nullptr;
  return status_;
}

NTSTATUS UsbTargetDevice::AddInterface(UsbInterfaceObject* usbInterface) {
  // An array with neither storage nor a grow step cannot take an entry, so registration fails
  // before Append.
  if (!interfaces_.HasStorage() && interfaces_.GrowStep() == 0) return STATUS_UNSUCCESSFUL;
  return interfaces_.Append(usbInterface, nullptr);
}

NTSTATUS UsbTargetDevice::AddPipe(UsbPipeObject* pipe) {
  if (!pipes_.HasStorage() && pipes_.GrowStep() == 0) return STATUS_UNSUCCESSFUL;
  return pipes_.Append(pipe, nullptr);
}

// ---------------------------------------------------------------------------
// Descriptors

NTSTATUS UsbTargetDevice::ReadDescriptor(UCHAR type, UCHAR index, PVOID buffer, ULONG length, ULONG* received) {
  // The request block can live on the stack because SubmitUrb without a callback waits for
  // completion, here with no time limit.
  URB urb;
  RtlZeroMemory(&urb, sizeof(urb));
  UsbBuildGetDescriptorRequest(&urb, sizeof(struct _URB_CONTROL_DESCRIPTOR_REQUEST), type, index, 0, buffer, nullptr,
                               length, nullptr);
  const NTSTATUS status = SubmitUrb(&urb, nullptr, nullptr, 0);
  // The stack reports the bytes it moved; never trust more than were asked for.
  const ULONG moved = urb.UrbControlDescriptorRequest.TransferBufferLength;
  *received = NT_SUCCESS(status) ? (moved < length ? moved : length) : 0;
  return status;
}

NTSTATUS UsbTargetDevice::GetDeviceDescriptor(PUSB_DEVICE_DESCRIPTOR descriptor) {
  // Zeroed first, so a failed or short read leaves no stale bytes. Only all 18 bytes count as
  // success.
  RtlZeroMemory(descriptor, sizeof(USB_DEVICE_DESCRIPTOR));
  ULONG received;
  const NTSTATUS status =
      ReadDescriptor(USB_DEVICE_DESCRIPTOR_TYPE, 0, descriptor, sizeof(USB_DEVICE_DESCRIPTOR), &received);
  if (!NT_SUCCESS(status)) return status;
  return received == sizeof(USB_DEVICE_DESCRIPTOR) ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

NTSTATUS UsbTargetDevice::GetConfigurationDescriptor(UCHAR index, ULONG size) {
  // The previous descriptor is freed first, so no descriptor is held after any failure.
  PoolDelete(configurationDescriptor_);
  configurationDescriptor_ = nullptr;
  if (size < sizeof(USB_CONFIGURATION_DESCRIPTOR)) size = sizeof(USB_CONFIGURATION_DESCRIPTOR);
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto* buffer = static_cast<PUSB_CONFIGURATION_DESCRIPTOR>(PoolNew(size));
    if (buffer == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
    ULONG received;
    const NTSTATUS status = ReadDescriptor(USB_CONFIGURATION_DESCRIPTOR_TYPE, index, buffer, size, &received);
    if (!NT_SUCCESS(status) || received < sizeof(USB_CONFIGURATION_DESCRIPTOR)) {
      PoolDelete(buffer);
      return NT_SUCCESS(status) ? STATUS_UNSUCCESSFUL : status;
    }
    // A configuration longer than the buffer is read again whole.
    const ULONG total = buffer->wTotalLength;
    // A first read of 9 bytes that reports wTotalLength 32 fills the buffer, so the second attempt
    // asks for 32. The second attempt never grows the buffer again.
    if (attempt == 0 && total > size && received == size) {
      PoolDelete(buffer);
      size = total;
      continue;
    }
    // Every walk of the descriptor goes by its total length: never past
    // the bytes that arrived.
    if (total > received) buffer->wTotalLength = USHORT(received);
    configurationDescriptor_ = buffer;
    return STATUS_SUCCESS;
  }
  return STATUS_UNSUCCESSFUL;
}

PUSB_INTERFACE_DESCRIPTOR UsbTargetDevice::LocateInterface(PVOID* searchStart, PUSB_ENDPOINT_DESCRIPTOR* firstEndpoint,
                                                           LONG interfaceNumber, LONG alternateSetting,
                                                           LONG interfaceClass, LONG interfaceSubClass,
                                                           LONG interfaceProtocol) {
  *firstEndpoint = nullptr;
  PUSB_CONFIGURATION_DESCRIPTOR configuration = configurationDescriptor_;
  if (configuration == nullptr) return nullptr;
  // searchStart carries the position across calls. Null starts at the configuration, and each hit
  // moves it past the found interface, so repeated calls find successive matches.
  PVOID start = *searchStart != nullptr ? *searchStart : configuration;
  PUSB_INTERFACE_DESCRIPTOR found = USBD_ParseConfigurationDescriptorEx(
      configuration, start, interfaceNumber, alternateSetting, interfaceClass, interfaceSubClass, interfaceProtocol);
  if (found == nullptr) return nullptr;
  *searchStart = After(found);
  // An interface without endpoints leaves firstEndpoint null.
  if (found->bNumEndpoints == 0) return found;
  // The first endpoint of this interface: descriptors of other kinds in
  // between are skipped, the next interface ends the search.
  for (PUSB_COMMON_DESCRIPTOR d = NextDescriptor(configuration, After(found));
       d != nullptr && d->bDescriptorType != USB_INTERFACE_DESCRIPTOR_TYPE; d = NextDescriptor(configuration, After(d))) {
    if (d->bDescriptorType == USB_ENDPOINT_DESCRIPTOR_TYPE && d->bLength >= sizeof(USB_ENDPOINT_DESCRIPTOR)) {
      *firstEndpoint = reinterpret_cast<PUSB_ENDPOINT_DESCRIPTOR>(d);
      break;
    }
  }
  return found;
}

// ---------------------------------------------------------------------------
// Configuration

NTSTATUS UsbTargetDevice::PreconfigureInterface(PUSB_INTERFACE_DESCRIPTOR descriptor) {
  // With 2 endpoints the entry's information block holds 2 pipe records. With none it still gets a
  // whole USBD_INTERFACE_INFORMATION, and SelectConfiguration uses that capacity as its copy
  // limit.
  const UCHAR endpoints = descriptor->bNumEndpoints;
  const ULONG length = ULONG(GET_USBD_INTERFACE_SIZE(endpoints));
  const ULONG capacity = length > sizeof(USBD_INTERFACE_INFORMATION) ? length : ULONG(sizeof(USBD_INTERFACE_INFORMATION));
  const SIZE_T size = FIELD_OFFSET(InterfaceEntry, information) + capacity;
  auto* entry = static_cast<InterfaceEntry*>(PoolNew(size));
  if (entry == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  RtlZeroMemory(entry, size);
  entry->descriptor = descriptor;
  entry->capacity = capacity;
  // Length is the size the stack is told, while capacity is what the entry can hold; the two
  // differ when there are no endpoints.
  entry->information.Length = USHORT(length);
  entry->information.InterfaceNumber = descriptor->bInterfaceNumber;
  entry->information.AlternateSetting = descriptor->bAlternateSetting;
  entry->information.NumberOfPipes = endpoints;
  entries_.InsertTail(entry);
  return STATUS_SUCCESS;
}

// Runs after the request is created, when the list's Interface pointers lead into the request, so
// the sizes written here go down with it.
VOID UsbTargetDevice::RequestTransferSizes(PointerArray* pipes, PUSBD_INTERFACE_LIST_ENTRY entry) {
  PUSB_CONFIGURATION_DESCRIPTOR configuration = configurationDescriptor_;
  PUSBD_INTERFACE_INFORMATION information = entry->Interface;
  ULONG j = 0;
  // Endpoint descriptors after the interface descriptor are matched in order to Pipes[0], Pipes[1]
  // and so on. The walk ends at the next interface or once every pipe slot is filled.
  for (PUSB_COMMON_DESCRIPTOR d = NextDescriptor(configuration, After(entry->InterfaceDescriptor));
       d != nullptr && d->bDescriptorType != USB_INTERFACE_DESCRIPTOR_TYPE && j < information->NumberOfPipes;
       d = NextDescriptor(configuration, After(d))) {
    if (d->bDescriptorType != USB_ENDPOINT_DESCRIPTOR_TYPE || d->bLength < sizeof(USB_ENDPOINT_DESCRIPTOR)) continue;
    const UCHAR address = reinterpret_cast<PUSB_ENDPOINT_DESCRIPTOR>(d)->bEndpointAddress;
    for (LONG k = 0; k <= pipes->Highest(); ++k) {
      auto* pipe = static_cast<UsbPipeObject*>(pipes->At(ULONG(k)));
      if (pipe->EndpointAddress() != address) continue;
      // The first pipe object with the address decides. A requested size of 0 keeps the stack's
      // default.
      if (pipe->RequestedTransferSize() != 0) information->Pipes[j].MaximumTransferSize = pipe->RequestedTransferSize();
      break;
    }
    ++j;
  }
}

NTSTATUS UsbTargetDevice::SelectConfiguration(PointerArray* pipes, PUSB_ENDPOINT_DESCRIPTOR firstEndpoint) {
  const ULONG n = entries_.Count();
  FreeInterfaceList();
  // The list has one more entry than there are interfaces, and the zeroed last entry ends it for
  // USBD_CreateConfigurationRequestEx.
  const SIZE_T listSize = SIZE_T(n + 1) * sizeof(USBD_INTERFACE_LIST_ENTRY);
  auto* list = static_cast<PUSBD_INTERFACE_LIST_ENTRY>(PoolNew(listSize));
  if (list == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  RtlZeroMemory(list, listSize);
  ULONG i = 0;
  for (PVOID e = entries_.First(); e != nullptr; e = entries_.Next(e), ++i) {
    list[i].InterfaceDescriptor = static_cast<InterfaceEntry*>(e)->descriptor;
    list[i].Interface = &static_cast<InterfaceEntry*>(e)->information;
  }
  interfaceList_ = list;

  // Creating the request points each list entry's Interface into the request itself, which is why
  // the list is pointed back below.
  PURB urb = USBD_CreateConfigurationRequestEx(configurationDescriptor_, list);
  if (urb == nullptr) {
    FreeInterfaceList();
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  // Sizes are requested only when an endpoint was found and the pipe array can hold entries.
  if (firstEndpoint != nullptr && (pipes->HasStorage() || pipes->GrowStep() != 0))
    for (i = 0; i < n; ++i) RequestTransferSizes(pipes, &list[i]);

  const NTSTATUS status = SubmitUrb(urb, nullptr, nullptr, 0);
  if (NT_SUCCESS(status)) configurationHandle_ = urb->UrbSelectConfiguration.ConfigurationHandle;
  // The list points at the entries again, never into the freed request.
  i = 0;
  for (PVOID e = entries_.First(); e != nullptr; e = entries_.Next(e), ++i) {
    auto* entry = static_cast<InterfaceEntry*>(e);
    if (NT_SUCCESS(status)) {
      const ULONG header = FIELD_OFFSET(USBD_INTERFACE_INFORMATION, Pipes);
      ULONG length = list[i].Interface->Length;
      // Copies are clipped to the entry's capacity, and NumberOfPipes to the records that fit. An
      // entry with room for 2 pipes that the stack reports with 3 keeps 2.
      if (length > entry->capacity) length = entry->capacity;
      RtlCopyMemory(&entry->information, list[i].Interface, length);
      const ULONG room = (entry->capacity - header) / sizeof(USBD_PIPE_INFORMATION);
      if (entry->information.NumberOfPipes > room) entry->information.NumberOfPipes = room;
    }
    list[i].Interface = &entry->information;
  }
  // USBD_CreateConfigurationRequestEx allocated the request, so it is freed with ExFreePool rather
  // than PoolDelete.
  ExFreePool(urb);
  return status;
}

ULONG UsbTargetDevice::ActivateConfiguration(UCHAR configurationValue, ULONG descriptorSize) {
  // A retried activation starts from nothing: no entries, list, handle or
  // bindings of an earlier attempt survive into this one.
  FreeEntries();
  FreeInterfaceList();
  configurationHandle_ = nullptr;
  UnbindAll(TRUE, 0);

  USB_DEVICE_DESCRIPTOR device;
  if (!NT_SUCCESS(GetDeviceDescriptor(&device))) return kNoDeviceDescriptor;
  BOOLEAN found = FALSE;
  // Each index replaces the previous descriptor until one has the wanted value; for value 2 at
  // index 1, indexes 0 and 1 are read. A device with no configurations gives kNoConfiguration.
  for (UCHAR index = 0; index < device.bNumConfigurations && !found; ++index) {
    if (!NT_SUCCESS(GetConfigurationDescriptor(index, descriptorSize))) return kNoConfiguration;
    found = configurationDescriptor_->bConfigurationValue == configurationValue;
  }
  if (!found) return kNoConfiguration;

  // All interface objects of this configuration share one search position, so they must be
  // registered in the order their descriptors appear.
  PVOID searchStart = nullptr;
  PUSB_ENDPOINT_DESCRIPTOR firstEndpoint = nullptr;
  for (LONG k = 0; k <= interfaces_.Highest(); ++k) {
    auto* usbInterface = static_cast<UsbInterfaceObject*>(interfaces_.At(ULONG(k)));
    if (usbInterface->ConfigurationValue() != configurationValue) continue;
    PUSB_INTERFACE_DESCRIPTOR descriptor = LocateInterface(&searchStart, &firstEndpoint, usbInterface->InterfaceNumber(),
                                                           usbInterface->AlternateSetting(), -1, -1, -1);
    if (descriptor == nullptr) return kInterfaceNotFound;
    if (!NT_SUCCESS(PreconfigureInterface(descriptor))) return kNoInterfaceMemory;
  }
  if (!NT_SUCCESS(SelectConfiguration(&pipes_, firstEndpoint))) return kSelectFailed;

  // Every pipe starts unbound, so the Interface() test below lets each pipe object bind only to
  // the first interface that has its address.
  for (LONG k = 0; k <= pipes_.Highest(); ++k) static_cast<UsbPipeObject*>(pipes_.At(ULONG(k)))->Unbind();
  ULONG result = kConfigured;
  for (LONG k = 0; k <= interfaces_.Highest(); ++k) {
    auto* usbInterface = static_cast<UsbInterfaceObject*>(interfaces_.At(ULONG(k)));
    if (usbInterface->ConfigurationValue() != configurationValue) continue;
    // InitializeFromConfiguration fails only with STATUS_NO_SUCH_DEVICE, so this test catches
    // every failure.
    if (usbInterface->InitializeFromConfiguration() == STATUS_NO_SUCH_DEVICE) {
      usbInterface->Clear();
      return kInterfaceNotConfigured;
    }
    ULONG bound = 0;
    for (LONG p = 0; p <= pipes_.Highest(); ++p) {
      auto* pipe = static_cast<UsbPipeObject*>(pipes_.At(ULONG(p)));
      if (pipe->Interface() == nullptr && NT_SUCCESS(pipe->BindToInterface(usbInterface))) ++bound;
    }
    // A mismatch is remembered, but binding goes on for the other interfaces, and kPipesDiffer
    // becomes the result.
    if (bound != usbInterface->Information()->NumberOfPipes) result = kPipesDiffer;
  }
  return result;
}

VOID UsbTargetDevice::UnbindAll(BOOLEAN everyConfiguration, UCHAR configurationValue) {
  // HasStorage guards walks after ReleaseConfiguration has freed the arrays. Pipes are unbound
  // whatever their configuration.
  for (LONG k = 0; k <= interfaces_.Highest() && interfaces_.HasStorage(); ++k) {
    auto* usbInterface = static_cast<UsbInterfaceObject*>(interfaces_.At(ULONG(k)));
    if (everyConfiguration || usbInterface->ConfigurationValue() == configurationValue) usbInterface->Clear();
  }
  for (LONG k = 0; k <= pipes_.Highest() && pipes_.HasStorage(); ++k)
    static_cast<UsbPipeObject*>(pipes_.At(ULONG(k)))->Unbind();
}

NTSTATUS UsbTargetDevice::DeActivateConfiguration(UsbCompletionCallback callback, PVOID context) {
  // Without a descriptor (no activation got that far) every interface
  // object counts as one of the configuration.
  const BOOLEAN known = configurationDescriptor_ != nullptr;
  const UCHAR value = known ? configurationDescriptor_->bConfigurationValue : 0;
  const NTSTATUS status = Deconfigure(callback, context);
  // The interface entries are gone whatever the device answered: so are
  // the bindings into them.
  UnbindAll(!known, value);
  // Any success code becomes STATUS_SUCCESS, so STATUS_PENDING from an asynchronous send is
  // reported as success.
  return NT_SUCCESS(status) ? STATUS_SUCCESS : status;
}

NTSTATUS UsbTargetDevice::Deconfigure(UsbCompletionCallback callback, PVOID context) {
  auto* urb = static_cast<PURB>(PoolNew(sizeof(struct _URB_SELECT_CONFIGURATION)));
  if (urb == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  RtlZeroMemory(urb, sizeof(struct _URB_SELECT_CONFIGURATION));
  // A select-configuration request with no descriptor puts the device into the unconfigured state.
  UsbBuildSelectConfigurationRequest(urb, sizeof(struct _URB_SELECT_CONFIGURATION), nullptr);
  const NTSTATUS status = SubmitUrb(urb, callback, context, 0);
  // With a callback the request may still be in flight, so it is not freed here.
  if (callback == nullptr) PoolDelete(urb);
  // The entries and the list are freed whether or not the request succeeded.
  FreeEntries();
  FreeInterfaceList();
  configurationHandle_ = nullptr;
  return status;
}

VOID UsbTargetDevice::ReleaseConfiguration() {
  // Bindings are dropped before the arrays are freed, because UnbindAll walks the arrays.
  UnbindAll(TRUE, 0);
  pipes_.Free();
  interfaces_.Free();
  PoolDelete(configurationDescriptor_);
  configurationDescriptor_ = nullptr;
  FreeInterfaceList();
  FreeEntries();
  configurationHandle_ = nullptr;
}

VOID UsbTargetDevice::FreeEntries() {
  while (PVOID entry = entries_.RemoveHead()) PoolDelete(entry);
}

VOID UsbTargetDevice::FreeInterfaceList() {
  PoolDelete(interfaceList_);
  interfaceList_ = nullptr;
}

// ---------------------------------------------------------------------------
// Submission

VOID UsbTargetDevice::FillNextStack(PIRP irp, PURB urb) {
  PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
  // The lower stack reads the URB from Argument1 of an internal device control with
  // IOCTL_INTERNAL_USB_SUBMIT_URB.
  next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
  next->MinorFunction = 0;
  next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
  next->Parameters.Others.Argument1 = urb;
}

NTSTATUS UsbTargetDevice::SendAndWait(PIRP irp, PURB urb, LONG timeoutMs) {
  SyncContext sync;
  KeInitializeEvent(&sync.event, NotificationEvent, FALSE);
  sync.status = STATUS_SUCCESS;
  FillNextStack(irp, urb);
  // The routine runs on success, error and cancel alike, so the event is always set.
  IoSetCompletionRoutine(irp, UsbSyncUrbComplete, &sync, TRUE, TRUE, TRUE);
  const NTSTATUS status = IoCallDriver(device_, irp);
  // When the stack finishes at once, the call's own status is returned without waiting.
  if (status != STATUS_PENDING) return status;
  LARGE_INTEGER timeout;
  PLARGE_INTEGER limit = nullptr;
  if (timeoutMs != 0) {
    // The sign of timeoutMs is ignored, and 0 waits without limit. 500 ms becomes -5,000,000, a
    // relative time in 100-nanosecond units.
    const LONGLONG ms = timeoutMs < 0 ? -LONGLONG(timeoutMs) : LONGLONG(timeoutMs);
    timeout.QuadPart = -ms * 10000;
    limit = &timeout;
  }
  if (KeWaitForSingleObject(&sync.event, Executive, KernelMode, FALSE, limit) == STATUS_TIMEOUT) {
    // The request is the stack's until it comes back: cancel and wait.
    IoCancelIrp(irp);
    KeWaitForSingleObject(&sync.event, Executive, KernelMode, FALSE, nullptr);
    return STATUS_TIMEOUT;
  }
  return sync.status;
}

NTSTATUS UsbTargetDevice::SubmitUrb(PURB urb, UsbCompletionCallback callback, PVOID context, LONG timeoutMs) {
  // The request is sized for the lower device's stack. With no lower device none is made, and the
  // failure is STATUS_NO_SUCH_DEVICE.
  PIRP irp = device_ != nullptr ? IoAllocateIrp(device_->StackSize, FALSE) : nullptr;
  const NTSTATUS failure = device_ != nullptr ? STATUS_INSUFFICIENT_RESOURCES : STATUS_NO_SUCH_DEVICE;
  if (irp == nullptr) {
    if (callback != nullptr) {
      // A callback runs even when no request could be made: it gets a zeroed request on the stack
      // whose status holds the failure.
      IRP image;
      RtlZeroMemory(&image, sizeof(image));
      image.IoStatus.Status = failure;
      callback(physicalDevice_, &image, context);
    }
    return failure;
  }
  if (callback == nullptr) {
    const NTSTATUS status = SendAndWait(irp, urb, timeoutMs);
    // The completion routine left the request with this method, so it is freed after the wait.
    IoFreeIrp(irp);
    return status;
  }
  auto* async = static_cast<AsyncContext*>(PoolNew(sizeof(AsyncContext)));
  if (async == nullptr) {
    irp->IoStatus.Status = STATUS_INSUFFICIENT_RESOURCES;
    // The callback sees the real request carrying the failure before that request is freed.
    callback(physicalDevice_, irp, context);
    IoFreeIrp(irp);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  async->callback = callback;
  async->context = context;
  async->physicalDevice = physicalDevice_;
  FillNextStack(irp, urb);
  IoSetCompletionRoutine(irp, UsbAsyncUrbComplete, async, TRUE, TRUE, TRUE);
  // From here UsbAsyncUrbComplete owns the request and the context, and the status returned is the
  // lower driver's.
  return IoCallDriver(device_, irp);
}

NTSTATUS UsbTargetDevice::SubmitUrbOnIrp(PIRP irp, PURB urb, PIO_COMPLETION_ROUTINE completion, PVOID context,
                                         LONG timeoutMs) {
  if (device_ == nullptr) {
    // No device below: the request ends here, through the caller's
    // completion routine when there is one.
    irp->IoStatus.Status = STATUS_NO_SUCH_DEVICE;
    irp->IoStatus.Information = 0;
    if (completion != nullptr) {
      FillNextStack(irp, urb);
      IoSetCompletionRoutine(irp, completion, context, TRUE, TRUE, TRUE);
      // Moving to the location that holds the routine lets IoCompleteRequest run it, as it would
      // after a lower driver completed the request.
      IoSetNextIrpStackLocation(irp);
    }
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_NO_SUCH_DEVICE;
  }
  if (completion != nullptr) {
    FillNextStack(irp, urb);
    IoSetCompletionRoutine(irp, completion, context, TRUE, TRUE, TRUE);
    return IoCallDriver(device_, irp);
  }
  // Without a routine, the caller's request is sent and waited for, then completed here with the
  // wait's result.
  const NTSTATUS status = SendAndWait(irp, urb, timeoutMs);
  irp->IoStatus.Status = status;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}
