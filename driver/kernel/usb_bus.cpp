// The USB bus below the instrument's driver: its physical device object
// answers IRP_MJ_INTERNAL_DEVICE_CONTROL / IOCTL_INTERNAL_USB_SUBMIT_URB as
// the instrument would. Completions run at DISPATCH_LEVEL, as the USB stack's
// do; held requests can be cancelled at any time.
#include <algorithm>

#include "kernel_internal.h"
#include "usb_control.h"

namespace qvk {

using namespace internal;

// ---------------------------------------------------------------------------
// Descriptor bytes

std::vector<UCHAR> DeviceDescriptorBytes(UCHAR numConfigurations, USHORT vendor, USHORT product) {
  // Eighteen bytes in the field order of USB_DEVICE_DESCRIPTOR; vendor and product are split low
  // byte first, as USB sends multi-byte fields.
  return {18,   USB_DEVICE_DESCRIPTOR_TYPE, 0x00, 0x02, 0xFF, 0, 0, 64, UCHAR(vendor), UCHAR(vendor >> 8), UCHAR(product),
          UCHAR(product >> 8), 0x00, 0x01, 1, 2, 3, numConfigurations};
}

// Records where this interface descriptor starts in body_, so that later endpoints can raise its
// endpoint count, which starts at 0.
ConfigurationBuilder& ConfigurationBuilder::Interface(UCHAR number, UCHAR alternate, UCHAR cls) {
  interfaces_.push_back(body_.size());
  body_.insert(body_.end(), {9, USB_INTERFACE_DESCRIPTOR_TYPE, number, alternate, 0, cls, 0, 0, 0});
  return *this;
}

ConfigurationBuilder& ConfigurationBuilder::Endpoint(UCHAR address, UCHAR type, USHORT maxPacket) {
  // Byte 4 of an interface descriptor is bNumEndpoints; endpoints added before any interface are
  // counted nowhere.
  if (!interfaces_.empty()) ++body_[interfaces_.back() + 4];
  body_.insert(body_.end(), {7, USB_ENDPOINT_DESCRIPTOR_TYPE, address, type, UCHAR(maxPacket), UCHAR(maxPacket >> 8), 0});
  return *this;
}

// Bytes are appended unchecked, so malformed descriptors can be built; no endpoint count changes.
ConfigurationBuilder& ConfigurationBuilder::Raw(const std::vector<UCHAR>& bytes) {
  body_.insert(body_.end(), bytes.begin(), bytes.end());
  return *this;
}

// Overrides wTotalLength in Bytes, so it can disagree with the real size.
ConfigurationBuilder& ConfigurationBuilder::ForceTotalLength(USHORT length) {
  forcedTotal_ = length;
  return *this;
}

ConfigurationBuilder& ConfigurationBuilder::ForceEndpointCount(UCHAR count) {
  // Applies to the last interface added and needs one to exist. The real count in body_ is kept,
  // and only the output is overwritten.
  forcedEndpoints_[interfaces_.back()] = count;
  return *this;
}

// Builds a fresh copy on each call, with the configuration descriptor in front. Example: one
// interface with two endpoints gives 9 + 9 + 7 + 7 = 32 bytes and a wTotalLength of 32.
std::vector<UCHAR> ConfigurationBuilder::Bytes() const {
  std::vector<UCHAR> bytes = body_;
  for (const auto& [offset, count] : forcedEndpoints_) bytes[offset + 4] = count;
  const size_t total = forcedTotal_ >= 0 ? size_t(forcedTotal_) : 9 + bytes.size();
  bytes.insert(bytes.begin(), {9, USB_CONFIGURATION_DESCRIPTOR_TYPE, UCHAR(total), UCHAR(total >> 8),
                               UCHAR(interfaces_.size()), value_, 0, 0x80, 50});
  return bytes;
}

// ---------------------------------------------------------------------------

namespace {

// A handle holds the generation in the bits from 16 up and a code below them. Example: generation
// 3 and the pipe of endpoint 0x81 give 0x30181.
PVOID MakeHandle(ULONG generation, ULONG code) { return reinterpret_cast<PVOID>((ULONG_PTR(generation) << 16) | code); }
// Pipe handles carry 0x100 in bits 8 to 15. Interface handles (0x40 | number) and configuration
// handles (0xC0) do not, so EndpointOf rejects them.
constexpr ULONG kPipeCode = 0x100;

// The bytes a transfer moves: its buffer, or the memory its MDL describes.
PUCHAR TransferBytes(PVOID buffer, PMDL mdl) {
  return static_cast<PUCHAR>(buffer != nullptr ? buffer : mdl != nullptr ? MmGetMdlVirtualAddress(mdl) : nullptr);
}

}  // namespace

SimulatedInstrument::SimulatedInstrument(PDEVICE_OBJECT pdo, std::vector<UCHAR> deviceDescriptor,
                                         std::vector<std::vector<UCHAR>> configurations)
    : pdo_(pdo), device_(std::move(deviceDescriptor)), configurations_(std::move(configurations)) {
  // From here on every IRP sent to pdo_ comes to Dispatch; the destructor removes the handler
  // before doing anything else.
  SetPhysicalDeviceHandler(pdo_, [this](PDEVICE_OBJECT, PIRP irp) { return Dispatch(irp); });
}

SimulatedInstrument::~SimulatedInstrument() {
  SetPhysicalDeviceHandler(pdo_, nullptr);
  std::vector<Completion> done;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Every request still held is completed as cancelled, so none keeps a pointer into this
    // object.
    EndHeld([](const Pending&) { return true; }, STATUS_CANCELLED, USBD_STATUS_CANCELED, done);
  }
  // Completions run only after lock_ is released, because completion routines may submit new
  // requests, which take lock_ in Dispatch.
  Finish(done);
}

void SimulatedInstrument::AddFault(const Fault& fault) {
  std::lock_guard<std::mutex> guard(lock_);
  faults_.push_back(fault);
}

void SimulatedInstrument::ClearFaults() {
  std::lock_guard<std::mutex> guard(lock_);
  faults_.clear();
}

void SimulatedInstrument::SetResponder(Responder responder) {
  std::lock_guard<std::mutex> guard(lock_);
  responder_ = std::move(responder);
}

void SimulatedInstrument::SetStartStatus(NTSTATUS status) {
  std::lock_guard<std::mutex> guard(lock_);
  startStatus_ = status;
}

void SimulatedInstrument::Stall(UCHAR endpoint) {
  std::vector<Completion> done;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // New transfers to the endpoint fail with a stall until a reset pipe request clears it; held
    // transfers on it end at once.
    stalled_[endpoint] = true;
    EndHeld([endpoint](const Pending& p) { return p.endpoint == endpoint; }, STATUS_UNSUCCESSFUL, USBD_STATUS_STALL_PID,
            done);
  }
  Finish(done);
}

void SimulatedInstrument::Unplug() {
  std::vector<Completion> done;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // From now on every request fails with STATUS_DEVICE_NOT_CONNECTED before any other check.
    gone_ = true;
    EndHeld([](const Pending&) { return true; }, STATUS_DEVICE_NOT_CONNECTED, USBD_STATUS_DEVICE_GONE, done);
  }
  Finish(done);
}

// Lengths of held IN transfers in the order they were held; a position in this list is the index
// that CompleteRead takes.
std::vector<ULONG> SimulatedInstrument::PendingReads() {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<ULONG> lengths;
  for (const Pending& p : held_)
    if (p.endpoint & USB_ENDPOINT_DIRECTION_MASK) lengths.push_back(p.urb->UrbBulkOrInterruptTransfer.TransferBufferLength);
  return lengths;
}

size_t SimulatedInstrument::PendingCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return held_.size();
}

bool SimulatedInstrument::CompleteRead(size_t index, const std::vector<UCHAR>& data) {
  std::vector<Completion> done;
  {
    std::lock_guard<std::mutex> guard(lock_);
    size_t at = 0;
    // index counts only IN transfers: index 1 selects the second held read, skipping writes and
    // faults held on endpoint 0.
    for (; at < held_.size(); ++at) {
      if (!(held_[at].endpoint & USB_ENDPOINT_DIRECTION_MASK)) continue;
      if (index-- == 0) break;
    }
    Pending p;
    // Fails when no such read exists or when its cancel routine has already claimed it.
    if (at == held_.size() || !Take(at, &p)) return false;
    done.push_back(Deliver(p, data.data(), data.size()));
  }
  Finish(done);
  return true;
}

void SimulatedInstrument::Send(const std::vector<UCHAR>& data) {
  std::vector<Completion> done;
  {
    std::lock_guard<std::mutex> guard(lock_);
    toSend_.insert(toSend_.end(), data.begin(), data.end());
    // Queued bytes go to held reads at once; any left over wait for later reads.
    ServeReads(done);
  }
  Finish(done);
}

std::vector<std::vector<UCHAR>> SimulatedInstrument::Written() {
  std::lock_guard<std::mutex> guard(lock_);
  return written_;
}

// Counts every request of that function, including those refused or faulted.
unsigned SimulatedInstrument::UrbCount(USHORT function) {
  std::lock_guard<std::mutex> guard(lock_);
  return urbCounts_[function];
}

UCHAR SimulatedInstrument::ConfigurationValue() {
  std::lock_guard<std::mutex> guard(lock_);
  return configuration_;
}

std::map<UCHAR, ULONG> SimulatedInstrument::ConfiguredTransferSizes() {
  std::lock_guard<std::mutex> guard(lock_);
  return transferSizes_;
}

// ---------------------------------------------------------------------------

NTSTATUS SimulatedInstrument::Dispatch(PIRP irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  // A failing start status completes the start IRP here. A successful start, like every other IRP
  // that is not an internal device control, goes on to AnswerAsBus.
  if (stack->MajorFunction == IRP_MJ_PNP && stack->MinorFunction == IRP_MN_START_DEVICE) {
    NTSTATUS status;
    {
      std::lock_guard<std::mutex> guard(lock_);
      status = startStatus_;
    }
    if (!NT_SUCCESS(status)) {
      irp->IoStatus.Status = status;
      IoCompleteRequest(irp, IO_NO_INCREMENT);
      return status;
    }
  }
  if (stack->MajorFunction != IRP_MJ_INTERNAL_DEVICE_CONTROL) return AnswerAsBus(pdo_, irp);
  std::vector<Completion> done;
  NTSTATUS status;
  const ULONG code = stack->Parameters.DeviceIoControl.IoControlCode;
  if (code == IOCTL_INTERNAL_USB_SUBMIT_URB) {
    auto* urb = static_cast<PURB>(stack->Parameters.Others.Argument1);
    std::lock_guard<std::mutex> guard(lock_);
    status = Serve(irp, urb, done);
  } else {
    // A port reset is accepted and does nothing else, and other codes are refused; both complete
    // at once at DISPATCH_LEVEL.
    status = code == IOCTL_INTERNAL_USB_RESET_PORT ? STATUS_SUCCESS : STATUS_INVALID_DEVICE_REQUEST;
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = 0;
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    KeLowerIrql(old);
    return status;
  }
  Finish(done);
  return status;
}

// Decides the outcome of one URB under lock_. Immediate outcomes are added to done and their
// status is returned, while held transfers return STATUS_PENDING. Nothing is completed here; the
// caller completes everything through Finish.
NTSTATUS SimulatedInstrument::Serve(PIRP irp, PURB urb, std::vector<Completion>& done) {
  const USHORT function = urb->UrbHeader.Function;
  ++urbCounts_[function];
  auto answer = [&](NTSTATUS status, USBD_STATUS usbdStatus) {
    done.push_back({irp, status, usbdStatus});
    return status;
  };
  // If Hold finds the IRP already cancelled, the IRP is completed as cancelled, but the caller
  // still sees STATUS_PENDING because IoMarkIrpPending was already called.
  auto hold = [&](UCHAR endpoint) {
    if (!Hold(irp, urb, endpoint)) done.push_back({irp, STATUS_CANCELLED, USBD_STATUS_CANCELED});
    return STATUS_PENDING;
  };
  if (gone_) return answer(STATUS_DEVICE_NOT_CONNECTED, USBD_STATUS_DEVICE_GONE);
  // Faults are checked before the URB itself, so a fault applies even to requests that would
  // otherwise fail.
  if (const Fault* fault = FaultFor(urb)) {
    // Held on endpoint 0, which a select configuration does not end.
    if (fault->noAnswer) return hold(0);
    return answer(fault->status, fault->usbdStatus);
  }
  switch (function) {
    case URB_FUNCTION_SELECT_CONFIGURATION: {
      const NTSTATUS status = SelectConfiguration(urb);
      // A new configuration (or none) ends the transfers of the old one.
      if (NT_SUCCESS(status))
        EndHeld([](const Pending& p) { return p.endpoint != 0; }, STATUS_CANCELLED, USBD_STATUS_CANCELED, done);
      // On refusal SelectConfiguration has put its reason in the URB header, and that reason is
      // passed on.
      return answer(status, NT_SUCCESS(status) ? USBD_STATUS_SUCCESS : urb->UrbHeader.Status);
    }
    case URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE: {
      const NTSTATUS status = GetDescriptor(urb);
      return answer(status, NT_SUCCESS(status) ? USBD_STATUS_SUCCESS : USBD_STATUS_STALL_PID);
    }
    case URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER: {
      auto& transfer = urb->UrbBulkOrInterruptTransfer;
      UCHAR endpoint;
      if (!EndpointOf(transfer.PipeHandle, &endpoint))
        return answer(STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PIPE_HANDLE);
      // The transfer's direction flag must match bit 7 of the pipe's endpoint address.
      if (bool(endpoint & USB_ENDPOINT_DIRECTION_MASK) != bool(transfer.TransferFlags & USBD_TRANSFER_DIRECTION_IN))
        return answer(STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PARAMETER);
      PUCHAR bytes = TransferBytes(transfer.TransferBuffer, transfer.TransferBufferMDL);
      // A nonzero length needs memory, and an MDL must describe at least that many bytes.
      if (transfer.TransferBufferLength != 0 &&
          (bytes == nullptr ||
           (transfer.TransferBufferMDL != nullptr && MmGetMdlByteCount(transfer.TransferBufferMDL) < transfer.TransferBufferLength)))
        return answer(STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PARAMETER);
      if (stalled_[endpoint]) return answer(STATUS_UNSUCCESSFUL, USBD_STATUS_STALL_PID);
      // A read is held and then offered any queued bytes, so data sent earlier completes it within
      // this call.
      if (endpoint & USB_ENDPOINT_DIRECTION_MASK) {
        const NTSTATUS status = hold(endpoint);
        ServeReads(done);
        return status;
      }
      // A write completes at once. Its bytes are recorded and the responder's reply is queued as
      // if the instrument had sent it, which may complete held reads.
      std::vector<UCHAR> data(bytes, bytes + transfer.TransferBufferLength);
      written_.push_back(data);
      if (responder_) {
        const std::vector<UCHAR> reply = responder_(data);
        toSend_.insert(toSend_.end(), reply.begin(), reply.end());
      }
      answer(STATUS_SUCCESS, USBD_STATUS_SUCCESS);
      ServeReads(done);
      return STATUS_SUCCESS;
    }
    case URB_FUNCTION_ABORT_PIPE:
    case URB_FUNCTION_RESET_PIPE: {
      UCHAR endpoint;
      if (!EndpointOf(urb->UrbPipeRequest.PipeHandle, &endpoint))
        return answer(STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PIPE_HANDLE);
      if (function == URB_FUNCTION_RESET_PIPE) stalled_[endpoint] = false;
      if (function == URB_FUNCTION_ABORT_PIPE)
        EndHeld([endpoint](const Pending& p) { return p.endpoint == endpoint; }, STATUS_CANCELLED, USBD_STATUS_CANCELED,
                done);
      return answer(STATUS_SUCCESS, USBD_STATUS_SUCCESS);
    }
    default:
      return answer(STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_URB_FUNCTION);
  }
}

// The first matching fault in list order wins. A count of 0 means used up, and a negative count
// never decreases, so that fault matches forever. A descriptorType of -1 and an endpoint of 0
// match anything.
const SimulatedInstrument::Fault* SimulatedInstrument::FaultFor(const URB* urb) {
  for (Fault& fault : faults_) {
    if (fault.count == 0 || fault.function != urb->UrbHeader.Function) continue;
    if (fault.descriptorType != -1 && (urb->UrbHeader.Function != URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE ||
                                       urb->UrbControlDescriptorRequest.DescriptorType != fault.descriptorType))
      continue;
    if (fault.endpoint != 0) {
      UCHAR endpoint;
      if (urb->UrbHeader.Function != URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER ||
          !EndpointOf(urb->UrbBulkOrInterruptTransfer.PipeHandle, &endpoint) || endpoint != fault.endpoint)
        continue;
    }
    if (fault.count > 0) --fault.count;
    return &fault;
  }
  return nullptr;
}

bool SimulatedInstrument::EndpointOf(USBD_PIPE_HANDLE handle, UCHAR* endpoint) {
  const auto value = reinterpret_cast<ULONG_PTR>(handle);
  // A handle from an earlier configuration carries an older generation and is refused, as is any
  // handle while unconfigured.
  if (configuration_ == 0 || (value >> 16) != generation_ || (value & 0xFF00) != kPipeCode) return false;
  *endpoint = UCHAR(value);
  // The endpoint must also belong to the current configuration.
  return std::find(endpoints_.begin(), endpoints_.end(), *endpoint) != endpoints_.end();
}

// Index selects a configuration by its position in configurations_, not by bConfigurationValue.
// Example: Index 0 with a 32-byte configuration and a TransferBufferLength of 9 copies 9 bytes and
// sets the length to 9.
NTSTATUS SimulatedInstrument::GetDescriptor(PURB urb) {
  auto& request = urb->UrbControlDescriptorRequest;
  const std::vector<UCHAR>* source = nullptr;
  if (request.DescriptorType == USB_DEVICE_DESCRIPTOR_TYPE) source = &device_;
  if (request.DescriptorType == USB_CONFIGURATION_DESCRIPTOR_TYPE && request.Index < configurations_.size())
    source = &configurations_[request.Index];
  PUCHAR bytes = TransferBytes(request.TransferBuffer, request.TransferBufferMDL);
  if (source == nullptr || (bytes == nullptr && request.TransferBufferLength != 0)) {
    request.TransferBufferLength = 0;
    return STATUS_UNSUCCESSFUL;
  }
  const ULONG n = ULONG(std::min<size_t>(request.TransferBufferLength, source->size()));
  memcpy(bytes, source->data(), n);
  request.TransferBufferLength = n;
  return STATUS_SUCCESS;
}

// Applies a select-configuration request, filling its interface records with pipe data and
// handles. On refusal the URB header gets the reason and the current configuration stays in
// effect, though records already processed may have been filled.
NTSTATUS SimulatedInstrument::SelectConfiguration(PURB urb) {
  auto& select = urb->UrbSelectConfiguration;
  auto refuse = [&](USBD_STATUS usbdStatus) {
    urb->UrbHeader.Status = usbdStatus;
    return STATUS_INVALID_PARAMETER;
  };
  // Unconfigures: the generation moves on, so every old pipe handle stops working.
  if (select.ConfigurationDescriptor == nullptr) {  // back to the unconfigured state
    configuration_ = 0;
    ++generation_;
    endpoints_.clear();
    transferSizes_.clear();
    stalled_.clear();
    return STATUS_SUCCESS;
  }
  const UCHAR value = select.ConfigurationDescriptor->bConfigurationValue;
  std::vector<UCHAR> own;
  for (const auto& c : configurations_)
    if (c.size() >= sizeof(USB_CONFIGURATION_DESCRIPTOR) && c[5] == value) own = c;
  if (own.empty()) return refuse(USBD_STATUS_INAVLID_CONFIGURATION_DESCRIPTOR);
  auto* config = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(own.data());
  // Parsing uses this copy with wTotalLength clamped to its real size, so a forced larger length
  // cannot make the parser read past it.
  config->wTotalLength = USHORT(std::min<size_t>(config->wTotalLength, own.size()));
  const ULONG total = config->wTotalLength;

  // Committed only at the end, so a refused request leaves the current handles valid.
  const ULONG generation = generation_ + 1;
  std::vector<UCHAR> endpoints;
  std::map<UCHAR, ULONG> sizes;
  const size_t header = offsetof(USBD_INTERFACE_INFORMATION, Pipes);
  auto* p = reinterpret_cast<PUCHAR>(&select.Interface);
  PUCHAR end = reinterpret_cast<PUCHAR>(urb) + urb->UrbHeader.Length;
  // Walks the caller's interface records, each Length bytes long, until a zero Length or the end
  // given by the header's Length.
  while (p + header <= end) {
    auto* info = reinterpret_cast<PUSBD_INTERFACE_INFORMATION>(p);
    if (info->Length == 0) break;
    // A record must hold its header, fit inside the request and have room for NumberOfPipes
    // entries.
    if (info->Length < header || info->Length > end - p ||
        info->NumberOfPipes > (info->Length - header) / sizeof(USBD_PIPE_INFORMATION))
      return refuse(USBD_STATUS_INVALID_PARAMETER);
    PUSB_INTERFACE_DESCRIPTOR found = USBD_ParseConfigurationDescriptorEx(config, config, info->InterfaceNumber,
                                                                          info->AlternateSetting, -1, -1, -1);
    if (found == nullptr) return refuse(USBD_STATUS_INTERFACE_NOT_FOUND);
    std::vector<PUSB_ENDPOINT_DESCRIPTOR> own_endpoints;
    // An interface's endpoints run up to the next interface descriptor; endpoint descriptors that
    // are too short are skipped.
    for (auto* d = USBD_ParseDescriptors(config, total, reinterpret_cast<PUCHAR>(found) + found->bLength, -1);
         d != nullptr && d->bDescriptorType != USB_INTERFACE_DESCRIPTOR_TYPE;
         d = USBD_ParseDescriptors(config, total, reinterpret_cast<PUCHAR>(d) + d->bLength, -1))
      if (d->bDescriptorType == USB_ENDPOINT_DESCRIPTOR_TYPE && d->bLength >= sizeof(USB_ENDPOINT_DESCRIPTOR))
        own_endpoints.push_back(reinterpret_cast<PUSB_ENDPOINT_DESCRIPTOR>(d));
    // The caller's NumberOfPipes must equal the number of endpoint descriptors actually found.
    if (own_endpoints.size() != info->NumberOfPipes) return refuse(USBD_STATUS_BAD_NUMBER_OF_ENDPOINTS);
    info->Class = found->bInterfaceClass;
    info->SubClass = found->bInterfaceSubClass;
    info->Protocol = found->bInterfaceProtocol;
    info->InterfaceHandle = MakeHandle(generation, 0x40 | found->bInterfaceNumber);
    for (ULONG j = 0; j < info->NumberOfPipes; ++j) {
      PUSB_ENDPOINT_DESCRIPTOR e = own_endpoints[j];
      USBD_PIPE_INFORMATION& pipe = info->Pipes[j];
      pipe.MaximumPacketSize = e->wMaxPacketSize;
      pipe.EndpointAddress = e->bEndpointAddress;
      pipe.Interval = e->bInterval;
      pipe.PipeType = USBD_PIPE_TYPE(e->bmAttributes & USB_ENDPOINT_TYPE_MASK);
      pipe.PipeHandle = MakeHandle(generation, kPipeCode | e->bEndpointAddress);
      endpoints.push_back(e->bEndpointAddress);
      // Keeps the caller's requested MaximumTransferSize for each endpoint, for
      // ConfiguredTransferSizes.
      sizes[e->bEndpointAddress] = pipe.MaximumTransferSize;
    }
    p += info->Length;
  }
  select.ConfigurationHandle = MakeHandle(generation, 0xC0);
  // Only now does the new configuration replace the old one; stalls from before are forgotten.
  generation_ = generation;
  configuration_ = value;
  endpoints_ = std::move(endpoints);
  transferSizes_ = std::move(sizes);
  stalled_.clear();
  return STATUS_SUCCESS;
}

// ---------------------------------------------------------------------------
// Held requests

bool SimulatedInstrument::Hold(PIRP irp, PURB urb, UCHAR endpoint) {
  // The IRP is marked pending and linked to this object before the cancel routine is set, because
  // CancelHeld may run as soon as the routine is set.
  IoMarkIrpPending(irp);
  irp->Tail.Overlay.DriverContext[0] = this;
  held_.push_back({irp, urb, endpoint});
  IoSetCancelRoutine(irp, CancelHeld);
  // Cancel was set before the routine was installed. If this call gets the routine back,
  // CancelHeld will not run, so the request is removed and the caller completes it; if it gets
  // null, CancelHeld owns the request.
  if (__atomic_load_n(&irp->Cancel, __ATOMIC_SEQ_CST) && IoSetCancelRoutine(irp, nullptr) != nullptr) {
    held_.pop_back();
    return false;
  }
  return true;
}

// Claims a held request by clearing its cancel routine. Only the side that clears a non-null
// routine completes the IRP, which keeps CancelHeld and this path from both completing it.
bool SimulatedInstrument::Take(size_t index, Pending* out) {
  if (index >= held_.size()) return false;
  // A request whose cancel routine is already on its way stays for it.
  if (IoSetCancelRoutine(held_[index].irp, nullptr) == nullptr) return false;
  *out = held_[index];
  held_.erase(held_.begin() + std::ptrdiff_t(index));
  return true;
}

void SimulatedInstrument::EndHeld(const std::function<bool(const Pending&)>& which, NTSTATUS status,
                                  USBD_STATUS usbdStatus, std::vector<Completion>& done) {
  // Advances only past requests it does not take, since erasing shifts the next request into
  // position i.
  for (size_t i = 0; i < held_.size();) {
    Pending p;
    if (which(held_[i]) && Take(i, &p))
      done.push_back({p.irp, status, usbdStatus});
    else
      ++i;
  }
}

void SimulatedInstrument::ServeReads(std::vector<Completion>& done) {
  // Serves held reads in order until the queue runs dry, skipping writes and requests that are
  // being cancelled.
  for (size_t i = 0; !toSend_.empty() && i < held_.size();) {
    Pending p;
    if (!(held_[i].endpoint & USB_ENDPOINT_DIRECTION_MASK) || !Take(i, &p)) {
      ++i;
      continue;
    }
    // Each read takes at most its buffer length. Example: 100 queued bytes and two reads of 64
    // give 64 and 36, and the second read is short.
    const size_t n = std::min<size_t>(toSend_.size(), p.urb->UrbBulkOrInterruptTransfer.TransferBufferLength);
    const std::vector<UCHAR> chunk(toSend_.begin(), toSend_.begin() + std::ptrdiff_t(n));
    toSend_.erase(toSend_.begin(), toSend_.begin() + std::ptrdiff_t(n));
    done.push_back(Deliver(p, chunk.data(), chunk.size()));
  }
}

// Copies into the transfer's memory and sets TransferBufferLength to the count. Example: 64 asked
// and 10 given without USBD_SHORT_TRANSFER_OK completes with USBD_STATUS_ERROR_SHORT_TRANSFER and
// a length of 10.
SimulatedInstrument::Completion SimulatedInstrument::Deliver(const Pending& p, const UCHAR* data, size_t length) {
  auto& transfer = p.urb->UrbBulkOrInterruptTransfer;
  const ULONG asked = transfer.TransferBufferLength;
  const ULONG n = ULONG(std::min<size_t>(length, asked));
  if (n != 0) memcpy(TransferBytes(transfer.TransferBuffer, transfer.TransferBufferMDL), data, n);
  transfer.TransferBufferLength = n;
  // A short packet ends the transfer; without USBD_SHORT_TRANSFER_OK that is an error.
  if (n < asked && !(transfer.TransferFlags & USBD_SHORT_TRANSFER_OK))
    return {p.irp, STATUS_UNSUCCESSFUL, USBD_STATUS_ERROR_SHORT_TRANSFER};
  return {p.irp, STATUS_SUCCESS, USBD_STATUS_SUCCESS};
}

void SimulatedInstrument::Complete(const Completion& c) {
  auto* urb = static_cast<PURB>(IoGetCurrentIrpStackLocation(c.irp)->Parameters.Others.Argument1);
  urb->UrbHeader.Status = c.usbdStatus;
  // Failed transfers report no bytes, except a short transfer, which keeps the count that Deliver
  // set.
  if (!NT_SUCCESS(c.status)) {
    if (urb->UrbHeader.Function == URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER &&
        c.usbdStatus != USBD_STATUS_ERROR_SHORT_TRANSFER)
      urb->UrbBulkOrInterruptTransfer.TransferBufferLength = 0;
    if (urb->UrbHeader.Function == URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE)
      urb->UrbControlDescriptorRequest.TransferBufferLength = 0;
  }
  c.irp->IoStatus.Status = c.status;
  c.irp->IoStatus.Information = 0;
  KIRQL old;
  // Completion runs at DISPATCH_LEVEL, and the caller's level is restored afterwards.
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  IoCompleteRequest(c.irp, IO_NO_INCREMENT);
  KeLowerIrql(old);
}

// Must be called without lock_ held, since completion routines may re-enter Dispatch.
void SimulatedInstrument::Finish(std::vector<Completion>& done) {
  for (const Completion& c : done) Complete(c);
  done.clear();
}

// Runs with the cancel spin lock held and releases it at once, before taking lock_. If another
// path has already taken the request, it is not found and nothing is completed.
VOID SimulatedInstrument::CancelHeld(PDEVICE_OBJECT, PIRP irp) {
  auto* self = static_cast<SimulatedInstrument*>(irp->Tail.Overlay.DriverContext[0]);
  IoReleaseCancelSpinLock(irp->CancelIrql);
  bool found = false;
  {
    std::lock_guard<std::mutex> guard(self->lock_);
    for (auto it = self->held_.begin(); it != self->held_.end(); ++it) {
      if (it->irp == irp) {
        self->held_.erase(it);
        found = true;
        break;
      }
    }
  }
  if (found) Complete({irp, STATUS_CANCELLED, USBD_STATUS_CANCELED});
}

}  // namespace qvk
