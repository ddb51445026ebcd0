/*
 * Drives one USB instrument as a raw byte channel. The constructor attaches to the physical
 * device's stack, registers interface 0 and four pipe objects, and marks construction failed when
 * any of this fails. Plug and Play start activates configuration 1, and stop and remove drop it.
 * Reads and writes each become one bulk transfer on the 0x82 or 0x02 pipe: Transfer checks the
 * pipe's binding and clamps the length, Submit builds the block and a per-transfer context and
 * sends it down, and TransferComplete, reached through the static thunk, reports the bytes moved
 * and frees what Submit allocated.
 */
#include "qavir6_serial_device.h"

#include "pool.h"
#include "qavir6_serial_driver.h"

QV_PAGED_CODE Qavir6_SerialDevice::Qavir6_SerialDevice(DeviceCreation* creation, PDEVICE_OBJECT physicalDevice,
                                                       ULONG unit)
    : PnpPowerDevice(creation, physicalDevice, &DeviceInterfaceGuid), unit_(0) {
  PAGED_CODE();
  *TheTrace << "Entering Stovik_4Device::Qavir6_SerialDevice (constructor)\n";
  // A failed base construction leaves constructionStatus_ carrying that failure, and nothing below
  // is attempted.
  if (!NT_SUCCESS(constructionStatus_)) return;
  unit_ = unit;
  const NTSTATUS attached = target_.Initialize(deviceObject_, physicalDevice);
  NTSTATUS registered = interface_.Initialize(&target_, 0, 1, 0);
  struct {
    UsbPipeObject* pipe;
    UCHAR address;
    ULONG size;
  } const pipes[] = {{&pipe81_, 0x81, 16}, {&pipe01_, 0x01, 16}, {&pipe82_, 0x82, 0x4000}, {&pipe02_, 0x02, 0x4000}};
  for (const auto& p : pipes) {
    const NTSTATUS status = p.pipe->Initialize(&target_, p.address, p.size);
    // registered keeps the first failure, whether it came from the interface or from one of the
    // pipes.
    if (NT_SUCCESS(registered)) registered = status;
  }
  // The lower link and the PnP and power policies are set even when a step above failed.
  SetLowerLink(&target_);
  SetDefaultPnpPolicy();
  SetDefaultPowerPolicy(FALSE);
  // A device that is not on the stack, or lacks its registrations, is not
  // made at all: it could never pass a request down or configure.
  if (!NT_SUCCESS(attached) || !NT_SUCCESS(registered)) {
    // Only a device that was attached is detached, and the target is cleared so nothing is passed
    // down later.
    if (target_.Device() != nullptr) IoDetachDevice(target_.Device());
    target_.Clear();
    // An attach failure takes precedence over a registration failure as the construction status.
    constructionStatus_ = NT_SUCCESS(attached) ? registered : attached;
  }
}

QV_PAGED_CODE Qavir6_SerialDevice::~Qavir6_SerialDevice() {
  PAGED_CODE();
  *TheTrace << "Entering Qavir6_SerialDevice::~Qavir6_SerialDevice() (destructor)\n";
}

// ---------------------------------------------------------------------------
// Plug and Play

NTSTATUS Qavir6_SerialDevice::OnStartDevice(PIRP irp) {
  *TheTrace << "Entering Qavir6_SerialDevice::OnStartDevice\n";
  irp->IoStatus.Information = 0;
  PCSTR line;
  NTSTATUS status = STATUS_UNSUCCESSFUL;
  // Each outcome of activating configuration 1 picks its own trace line; only kConfigured and
  // kPipesDiffer let the start succeed.
  switch (target_.ActivateConfiguration(1, kDescriptorBufferSize)) {
    case UsbTargetDevice::kConfigured: line = "USB Configuration OK\n"; status = STATUS_SUCCESS; break;
    case UsbTargetDevice::kInterfaceNotFound: line = "Could not locate interface\n"; break;
    case UsbTargetDevice::kNoInterfaceMemory: line = "Could not get configuration descriptor\n"; break;
    case UsbTargetDevice::kSelectFailed: line = "Board did not accept configuration URB\n"; break;
    case UsbTargetDevice::kInterfaceNotConfigured: line = "Failed to initialize interface object\n"; break;
    case UsbTargetDevice::kNoDeviceDescriptor: line = "Failed to get device descriptor\n"; break;
    case UsbTargetDevice::kPipesDiffer: line = "Failed to open pipe object\n"; status = STATUS_SUCCESS; break;
    default: line = "Unexpected error activating USB configuration\n"; break;
  }
  *TheTrace << line;
  return status;
}

NTSTATUS Qavir6_SerialDevice::OnStopDevice(PIRP) {
  *TheTrace << "Entering Qavir6_SerialDevice::OnStopDevice\n";
  // The configuration is only deactivated on stop; it is released on remove.
  target_.DeActivateConfiguration(nullptr, nullptr);
  return STATUS_SUCCESS;
}

NTSTATUS Qavir6_SerialDevice::OnRemoveDevice(PIRP) {
  *TheTrace << "Entering Stovik_4Device::OnRemoveDevice\n";
  target_.ReleaseConfiguration();
  return STATUS_SUCCESS;
}

NTSTATUS Qavir6_SerialDevice::DefaultPnp(PIRP irp) {
  // Minor codes above IRP_MN_QUERY_LEGACY_BUS_INFORMATION are traced as unknown instead of being
  // looked up.
  const UCHAR minor = IoGetCurrentIrpStackLocation(irp)->MinorFunction;
  *TheTrace << "Entering Qavir6_SerialDevice::DefaultPnp with IRP minor function="
            << (minor <= IRP_MN_QUERY_LEGACY_BUS_INFORMATION ? PnpMinorName(minor) : "<unknown minor function>") << "\n";
  return PassDown(irp, TRUE);
}

NTSTATUS Qavir6_SerialDevice::DefaultPower(PIRP irp) {
  *TheTrace << "Entering Qavir6_SerialDevice::DefaultPower\n";
  // The next power request is allowed before this one goes down or is completed.
  PoStartNextPowerIrp(irp);
  // With no lower device the request completes with the status it already carries.
  if (!HasLower()) return Complete(irp, irp->IoStatus.Status);
  IoCopyCurrentIrpStackLocationToNext(irp);
  return lower_->PoCallDriverAndRelease(this, irp);
}

NTSTATUS Qavir6_SerialDevice::OnDevicePowerUp(PIRP) {
  *TheTrace << "Entering Qavir6_SerialDevice::OnDevicePowerUp\n";
  return STATUS_SUCCESS;
}

NTSTATUS Qavir6_SerialDevice::OnDeviceSleep(PIRP) {
  *TheTrace << "Entering Qavir6_SerialDevice::OnDeviceSleep\n";
  return STATUS_SUCCESS;
}

NTSTATUS Qavir6_SerialDevice::SystemControl(PIRP irp) {
  *TheTrace << "Entering Qavir6_SerialDevice::SystemControl\n";
  return PassDown(irp, TRUE);
}

// ---------------------------------------------------------------------------
// Handles

NTSTATUS Qavir6_SerialDevice::Create(PIRP irp) {
  *TheTrace << "Entering Qavir6_SerialDevice::Create, " << irp << "\n";
  // Opens, closes and cleanups all complete at once with success and do no device work.
  const NTSTATUS status = CompleteIrpAndRelease(irp, this, STATUS_SUCCESS, IO_NO_INCREMENT);
  *TheTrace << "Qavir6_SerialDevice::Create Status " << status << "\n";
  return status;
}

NTSTATUS Qavir6_SerialDevice::Close(PIRP irp) {
  *TheTrace << "Entering Qavir6_SerialDevice::Close, " << irp << "\n";
  const NTSTATUS status = CompleteIrpAndRelease(irp, this, STATUS_SUCCESS, IO_NO_INCREMENT);
  *TheTrace << "Qavir6_SerialDevice::Close Status " << status << "\n";
  return status;
}

NTSTATUS Qavir6_SerialDevice::CleanUp(PIRP irp) {
  *TheTrace << "Entering CleanUp, " << irp << "\n";
  return CompleteIrpAndRelease(irp, this, STATUS_SUCCESS, IO_NO_INCREMENT);
}

NTSTATUS Qavir6_SerialDevice::DeviceControl(PIRP irp) {
  *TheTrace << "Entering Qavir6_SerialDevice::Device Control, " << irp << "\n";
  // Any code other than kControlCode is refused with STATUS_INVALID_PARAMETER; a match completes
  // with nothing transferred.
  const ULONG code = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.IoControlCode;
  // The one code moves nothing and succeeds.
  return Finish(irp, code == kControlCode ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER);
}

// ---------------------------------------------------------------------------
// Reads and writes

NTSTATUS Qavir6_SerialDevice::Finish(PIRP irp, NTSTATUS status) {
  // Every early exit of the read and write path goes through here, so a request that moved nothing
  // reports zero bytes.
  irp->IoStatus.Information = 0;
  return CompleteIrpAndRelease(irp, this, status, IO_NO_INCREMENT);
}

NTSTATUS Qavir6_SerialDevice::Read(PIRP irp) {
  const ULONG length = IoGetCurrentIrpStackLocation(irp)->Parameters.Read.Length;
  // A zero-length read or write completes at once without reaching the device.
  if (length == 0) return Finish(irp, STATUS_SUCCESS);
  return Transfer(irp, pipe82_, length, TRUE);
}

NTSTATUS Qavir6_SerialDevice::Write(PIRP irp) {
  const ULONG length = IoGetCurrentIrpStackLocation(irp)->Parameters.Write.Length;
  if (length == 0) return Finish(irp, STATUS_SUCCESS);
  return Transfer(irp, pipe02_, length, FALSE);
}

NTSTATUS Qavir6_SerialDevice::Transfer(PIRP irp, UsbPipeObject& pipe, ULONG length, BOOLEAN in) {
  // The binding is read from the pipe object, never from the pipe
  // information, which a stop racing this request may free. A pipe the
  // device does not have refuses the request and sends nothing.
  const ULONG maximum = pipe.BoundTransferSize();
  if (pipe.BoundHandle() == nullptr || maximum == 0) return Finish(irp, STATUS_INVALID_DEVICE_STATE);
  // A larger request is clamped, not split: 0x5000 bytes on a pipe bound at 0x4000 sends one block
  // of 0x4000, and Information later reports what the block carried.
  if (length > maximum) length = maximum;
  PVOID buffer = irp->AssociatedIrp.SystemBuffer;
  // A read hands the system buffer itself to the block.
  if (in) return Submit(irp, pipe, nullptr, buffer, length);
  // A write is described by an MDL over the system buffer: no copy.
  MdlBuffer mdl(buffer, length, FALSE, FALSE, nullptr);
  if (mdl.Mdl() == nullptr) return Finish(irp, STATUS_INSUFFICIENT_RESOURCES);
  // The buffered-I/O system buffer lies in nonpaged pool, so the MDL is built over it directly.
  mdl.BuildForNonPagedPool();
  return Submit(irp, pipe, &mdl, buffer, length);
}

NTSTATUS Qavir6_SerialDevice::Submit(PIRP irp, UsbPipeObject& pipe, MdlBuffer* mdl, PVOID buffer, ULONG length) {
  // The context carries the block and the device to the completion routine.
  auto* context = static_cast<TransferContext*>(PoolNew(sizeof(TransferContext)));
  if (context == nullptr) return Finish(irp, STATUS_INSUFFICIENT_RESOURCES);
  PURB urb = mdl == nullptr ? pipe.BuildTransferUrb(buffer, length, TRUE, nullptr, TRUE, nullptr)
                            : pipe.BuildTransferUrbMdl(mdl, length, FALSE, nullptr, FALSE, nullptr);
  if (urb == nullptr) {
    PoolDelete(context);
    // A null block while the pipe is no longer bound means a stop came in between; otherwise it is
    // taken as lack of memory.
    return Finish(irp, pipe.BoundHandle() == nullptr ? STATUS_INVALID_DEVICE_STATE : STATUS_INSUFFICIENT_RESOURCES);
  }
  if (mdl != nullptr) mdl->Detach();  // the block's now: freed with it at completion
  context->urb = urb;
  context->device = this;
  // The request goes down with TransferCompleteThunk and the context as its completion routine,
  // and the returned status is what the dispatch routine returns.
  return target_.SubmitUrbOnIrp(irp, urb, TransferCompleteThunk, context, 0);
}

NTSTATUS NTAPI Qavir6_SerialDevice::TransferCompleteThunk(PDEVICE_OBJECT, PIRP irp, PVOID context) {
  auto* transfer = static_cast<TransferContext*>(context);
  // The static thunk fits the completion routine signature and forwards to the device recorded in
  // the context.
  return transfer->device->TransferComplete(irp, transfer);
}

NTSTATUS Qavir6_SerialDevice::TransferComplete(PIRP irp, TransferContext* context) {
  // Pending is propagated up the stack, as a completion routine must do when the lower driver
  // returned pending.
  if (irp->PendingReturned) IoMarkIrpPending(irp);
  PURB urb = context->urb;
  // On success the block's buffer length gives the bytes moved; on failure the count is zero.
  irp->IoStatus.Information = NT_SUCCESS(irp->IoStatus.Status) ? urb->UrbBulkOrInterruptTransfer.TransferBufferLength : 0;
  if (urb->UrbBulkOrInterruptTransfer.TransferBufferMDL != nullptr) IoFreeMdl(urb->UrbBulkOrInterruptTransfer.TransferBufferMDL);
  // The block, a write's MDL and the context are all freed here, once for each transfer.
  PoolDelete(urb);
  PoolDelete(context);
  // The I/O count drops only after everything the transfer owned has been freed.
  DecrementIoCount();
  // Returning STATUS_SUCCESS lets completion go on to the drivers above.
  return STATUS_SUCCESS;
}
