/*
 * PnpPowerDevice's dispatch core counts every request that enters through DispatchIrp in ioCount_,
 * and the crossings of that count set or clear three events (power-idle, stop-idle, remove-idle)
 * that stop, removal and power code wait on. DispatchIrp then serves a request at once, holds it,
 * or fails it, judging by the device state bits and the Plug-and-Play and power policies. Held
 * requests wait in held_, which is changed only under the global cancel spin lock while a cancel
 * routine is set. They stay there until ReleaseHeldIrps dispatches or fails them, or a cleanup,
 * cancel or power path completes them as cancelled. Registered device interfaces live in
 * interfaces_ and are switched on or off together or one at a time.
 */
#include "pnp_power_device.h"

#include "pool.h"
#include "requests.h"

namespace {

// Two casts recover the device: the extension is taken as a NamedDevice and then narrowed, which
// holds only for device objects whose extension belongs to a PnpPowerDevice.
PnpPowerDevice* DeviceOf(PDEVICE_OBJECT deviceObject) {
  return static_cast<PnpPowerDevice*>(static_cast<NamedDevice*>(deviceObject->DeviceExtension));
}

// A request taken out of the hold queue travels on this list (through the
// same list entry) until it is dispatched or completed.
class IrpList {
 public:
  IrpList() { list_.Init(FIELD_OFFSET(IRP, Tail.Overlay.ListEntry)); }
  VOID Add(PIRP irp) { list_.InsertTail(irp); }
  // Returns null on an empty list, which is what ends each draining loop below.
  PIRP Take() { return static_cast<PIRP>(list_.RemoveHead()); }

 private:
  ListHead list_;
};

}  // namespace

// Every wait object starts as a non-signalled synchronization event, and the state and power bits
// start at zero. The system is taken as working while the device power state is unspecified.
QV_PAGED_CODE PnpPowerDevice::PnpPowerDevice(DeviceCreation* creation, PDEVICE_OBJECT physicalDevice, const GUID* interfaceGuid)
    : NamedDevice(creation),
      lower_(nullptr),
      physicalDevice_(physicalDevice),
      ioCount_(0),
      openHandles_(0),
      mutex_(1),
      stopIdle_(SynchronizationEvent, FALSE),
      removeIdle_(SynchronizationEvent, FALSE),
      deviceState_(0),
      powerStateBits_(0),
      devicePowerState_(PowerDeviceUnspecified),
      systemPowerState_(PowerSystemWorking),
      waitWakeIrp_(nullptr),
      powerIdle_(SynchronizationEvent, FALSE),
      interfaces_(FIELD_OFFSET(InterfaceRecord, link)) {
  PAGED_CODE();
  // The policies, power-sequence counts and capabilities start zeroed, so no policy bit is set
  // until a device class or the SetDefault methods fill them. Every capabilities DeviceState entry
  // reads PowerDeviceUnspecified until then.
  RtlZeroMemory(&pnpPolicy_, sizeof pnpPolicy_);
  RtlZeroMemory(&powerPolicy_, sizeof powerPolicy_);
  RtlZeroMemory(&powerSequence_, sizeof powerSequence_);
  RtlZeroMemory(&capabilities_, sizeof capabilities_);
  if (NT_SUCCESS(constructionStatus_)) {
    // A null Object() means that wait object could not be created; construction then fails even
    // though the base device succeeded.
    if (mutex_.Object() == nullptr || stopIdle_.Object() == nullptr || removeIdle_.Object() == nullptr ||
        powerIdle_.Object() == nullptr) {
      constructionStatus_ = STATUS_INSUFFICIENT_RESOURCES;
    } else {
      initialized_ = 1;
      // The count starts at 1, the device's own. IncrementIoCount from 1 to 2 clears stop-idle and
      // a decrement back to 1 sets it; remove-idle is set only when this base count itself is
      // dropped to 0.
      InterlockedExchange(&ioCount_, 1);
    }
  }
  // Registration runs only after the checks above succeed, and any failure of it, whatever
  // IoRegisterDeviceInterface returned, becomes STATUS_INSUFFICIENT_RESOURCES.
  if (interfaceGuid != nullptr && NT_SUCCESS(constructionStatus_) && RegisterInterface(interfaceGuid, nullptr) == nullptr)
    constructionStatus_ = STATUS_INSUFFICIENT_RESOURCES;
}

QV_PAGED_CODE PnpPowerDevice::~PnpPowerDevice() {
  PAGED_CODE();
  // Each record owns the link string the I/O manager filled at registration; that string is freed
  // only when a buffer was set, and then the record goes back to the pool.
  while (auto* record = static_cast<InterfaceRecord*>(interfaces_.RemoveHead())) {
    if (record->symbolicLink.Buffer != nullptr) RtlFreeUnicodeString(&record->symbolicLink);
    PoolDelete(record);
  }
}

VOID PnpPowerDevice::SetDefaultPnpPolicy() {
  // The general policy here fails requests after removal and while not started, and at removal
  // deletes, waits, detaches, keeps the device object pointer and switches interfaces. A timeout
  // of zero means no limit.
  pnpPolicy_.general = kPnpFailAfterRemoval | kPnpFailWhenNotStarted | kPnpDeleteAtRemoval | kPnpWaitAtRemoval |
                       kPnpDetachAtRemoval | kPnpKeepDeviceObject | kPnpSwitchInterfaces;
  pnpPolicy_.generalTimeout = 0;
  pnpPolicy_.queryStop = kQueryBusyWithHandle | kQueryBusyWithRequests;
  pnpPolicy_.queryStopTimeout = 0;
  pnpPolicy_.queryRemove = kQueryBusyWithHandle | kQueryWaitForIdle | kQueryCancelDeviceQueue;
  pnpPolicy_.queryRemoveTimeout = 0;
  pnpPolicy_.hold = 0xDF;
  pnpPolicy_.forward = 0x1FF;
  pnpPolicy_.complete = 0x1FF;
}

// ---------------------------------------------------------------------------
// Counting

LONG PnpPowerDevice::PowerIdleLevel() const {
  // Example: with wait-wake enabled, the armed bit set and waitWakeIrp_ non-null, the level is 3.
  // waitWakeIrp_ counts even while it holds the requesting marker, since only null is tested.
  LONG level = 1;
  if (powerPolicy_.general & kPowerWaitWakeEnabled) {
    if (PowerStateBits() & kPowerWaitWakeArmed) ++level;
    if (__atomic_load_n(&waitWakeIrp_, __ATOMIC_SEQ_CST) != nullptr) ++level;
  }
  return level;
}

LONG PnpPowerDevice::IncrementIoCount() {
  // Events change only on crossings: with level 1, the increment from 1 to 2 clears both
  // power-idle and stop-idle, and later increments leave them as they are.
  const LONG count = InterlockedIncrement(&ioCount_);
  if (count == PowerIdleLevel() + 1) powerIdle_.Clear();
  if (count == 2) stopIdle_.Clear();
  return count;
}

LONG PnpPowerDevice::DecrementIoCount() {
  // The level is read before the count drops. Example with level 1: going from 3 to 2 changes
  // nothing, from 2 to 1 sets power-idle and stop-idle, and from 1 to 0 sets remove-idle.
  const LONG level = PowerIdleLevel();
  const LONG count = InterlockedDecrement(&ioCount_);
  if (count == level) powerIdle_.Set();
  if (count == 1) stopIdle_.Set();
  if (count == 0) removeIdle_.Set();
  return count;
}

NTSTATUS PnpPowerDevice::WaitForStopIdle(ULONGLONG timeout) {
  // A kernel wait is allowed only below DISPATCH_LEVEL, so at or above it the call fails at once
  // instead of waiting.
  if (KeGetCurrentIrql() >= DISPATCH_LEVEL) return STATUS_UNSUCCESSFUL;
  return stopIdle_.Wait(timeout);
}

NTSTATUS PnpPowerDevice::WaitForRemoveIdle(ULONGLONG timeout) {
  if (KeGetCurrentIrql() >= DISPATCH_LEVEL) return STATUS_UNSUCCESSFUL;
  return removeIdle_.Wait(timeout);
}

// ---------------------------------------------------------------------------
// The counted dispatch

BOOLEAN PnpPowerDevice::Ready() const {
  // A request is served at once only when the device is started, has no stop or removal pending,
  // is in D0, and has no queried transition to D3, D1 or D2 marked.
  const ULONG state = DeviceState();
  return (state & kStarted) && !(state & (kStopPending | kRemovePending)) && devicePowerState_ == PowerDeviceD0 &&
         !(PowerStateBits() & (kPowerToD3 | kPowerToD1D2));
}

BOOLEAN PnpPowerDevice::MustHold() const {
  const ULONG state = DeviceState();
  const ULONG hold = pnpPolicy_.hold;
  const ULONG power = PowerStateBits();
  // Each rule pairs a present condition with a hold bit. The last rule holds any request outside
  // D0 when the power hold policy asks, and holds it regardless of that policy while the system is
  // not working.
  if ((state & kStopPending) && (hold & kHoldWhileStopPending)) return TRUE;
  if ((state & kRemovePending) && (hold & kHoldWhileRemovePending)) return TRUE;
  if (!(state & kStarted) && (hold & kHoldWhileNotStarted)) return TRUE;
  if ((power & kPowerToD3) && (powerPolicy_.hold & kPowerHoldToD3)) return TRUE;
  if ((power & kPowerToD1D2) && (powerPolicy_.hold & kPowerHoldToD1D2)) return TRUE;
  if (devicePowerState_ != PowerDeviceD0 &&
      ((powerPolicy_.hold & kPowerHoldOutsideD0) || systemPowerState_ != PowerSystemWorking))
    return TRUE;
  return FALSE;
}

NTSTATUS PnpPowerDevice::DispatchIrp(PIRP irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  const UCHAR major = stack->MajorFunction;
  // The handler is a member-function pointer taken from MajorFunctionTable by the major code and
  // called on this object.
  const MajorHandler handler = MajorFunctionTable[major];
  // The count is taken first. Each path below then either hands the request, with its count, to
  // the handler, or completes it through CompleteIrpAndRelease, which gives the count back.
  IncrementIoCount();

  switch (major) {
    case IRP_MJ_CREATE: {
      // Create runs under mutex_, as close does, so the removed check, the handler and the
      // open-handle count change as one step.
      mutex_.Lock();
      if (IsRemoved()) {
        irp->IoStatus.Information = 0;
        CompleteIrpAndRelease(irp, this, STATUS_DELETE_PENDING, IO_NO_INCREMENT);
        mutex_.Unlock();
        return STATUS_DELETE_PENDING;
      }
      const NTSTATUS status = (this->*handler)(irp);
      if (NT_SUCCESS(status)) {
        // Only a successful create opens a handle. With power-up-on-create, a device outside D0 is
        // powered to D0 before the mutex is released, so the create blocks until then.
        ++openHandles_;
        if (devicePowerState_ != PowerDeviceD0 && (powerPolicy_.general & kPowerUpOnCreate)) PowerUpForRequest();
      }
      mutex_.Unlock();
      return status;
    }

    case IRP_MJ_CLOSE: {
      mutex_.Lock();
      const NTSTATUS status = (this->*handler)(irp);
      if (NT_SUCCESS(status)) --openHandles_;
      // At the last close, a removed device with delete-at-removal and no removal in progress
      // deletes itself. The mutex is released first, and nothing of the object is used after
      // DeleteThis.
      if (openHandles_ == 0) {
        const ULONG state = DeviceState();
        if ((state & kRemoved) && (pnpPolicy_.general & kPnpDeleteAtRemoval) && !(state & kRemoveInProgress)) {
          mutex_.Unlock();
          DeleteThis();
          return status;
        }
        // Otherwise, with power-down-at-last-close, a set-power to lastCloseState is requested and
        // waited for while the mutex is still held, so a create waits for it.
        if (devicePowerState_ != powerPolicy_.lastCloseState && (powerPolicy_.general & kPowerDownAtLastClose)) {
          POWER_STATE state;
          state.DeviceState = powerPolicy_.lastCloseState;
          RequestPowerIrpAndWait(IRP_MN_SET_POWER, state, nullptr);
        }
      }
      mutex_.Unlock();
      return status;
    }

    case IRP_MJ_CLEANUP:
    case IRP_MJ_SHUTDOWN:
      // A request with no file object passes null here, which cancels every held request; the
      // handler is reached either way.
      if (pnpPolicy_.hold & kHoldCancelAtCleanup) CancelHeldIrpsOfFile(stack->FileObject);
      return (this->*handler)(irp);

    case IRP_MJ_POWER:
    case IRP_MJ_SYSTEM_CONTROL:
    case IRP_MJ_PNP: {
      const ULONG state = DeviceState();
      const BOOLEAN removal = major == IRP_MJ_PNP && stack->MinorFunction == IRP_MN_REMOVE_DEVICE;
      // Power, WMI and Plug-and-Play requests skip the hold logic. They fail with
      // STATUS_DELETE_PENDING once the device is removed, and after surprise removal only
      // IRP_MN_REMOVE_DEVICE still reaches the handler.
      if (!(state & kRemoved) && (!(state & kSurpriseRemoved) || removal)) return (this->*handler)(irp);
      // A power request must be handed to PoStartNextPowerIrp before it is completed.
      if (major == IRP_MJ_POWER) PoStartNextPowerIrp(irp);
      irp->IoStatus.Information = 0;
      return CompleteIrpAndRelease(irp, this, STATUS_DELETE_PENDING, IO_NO_INCREMENT);
    }

    default:
      break;
  }

  // Each pass fails the request after removal, serves it when ready, or queues it when it must be
  // held. HoldIrp answers STATUS_MORE_PROCESSING_REQUIRED when holding stopped between the
  // MustHold call here and its own check under the lock, and the loop then decides afresh.
  for (;;) {
    if (IsRemoved() && (pnpPolicy_.general & kPnpFailAfterRemoval)) {
      irp->IoStatus.Information = 0;
      return CompleteIrpAndRelease(irp, this, STATUS_DELETE_PENDING, IO_NO_INCREMENT);
    }
    if (Ready()) return (this->*handler)(irp);
    if (!MustHold()) break;
    // The request keeps its count until it is in the queue, so that a
    // removal waiting for the device's requests cannot pass it by.
    const NTSTATUS status = HoldIrp(irp);
    if (status != STATUS_MORE_PROCESSING_REQUIRED) {
      // Any other answer means the request is queued or already completed, so its count is given
      // back. ReleaseHeldIrps later dispatches it again, and a new count is taken then.
      DecrementIoCount();
      return status;
    }
    // The device stopped holding meanwhile: decide again.
  }
  // The request was neither served nor held. A device that is not started fails it under
  // fail-when-not-started. Otherwise a device outside D0 with power-up-on-request is powered up
  // first, and a failed power-up fails the request with that status.
  if (!(DeviceState() & kStarted) && (pnpPolicy_.general & kPnpFailWhenNotStarted)) {
    irp->IoStatus.Information = 0;
    return CompleteIrpAndRelease(irp, this, STATUS_UNSUCCESSFUL, IO_NO_INCREMENT);
  }
  if (devicePowerState_ != PowerDeviceD0 && (powerPolicy_.general & kPowerUpOnRequest)) {
    const NTSTATUS status = PowerUpForRequest();
    if (!NT_SUCCESS(status)) {
      irp->IoStatus.Information = 0;
      return CompleteIrpAndRelease(irp, this, status, IO_NO_INCREMENT);
    }
  }
  return (this->*handler)(irp);
}

NTSTATUS PnpPowerDevice::UnhandledIrp(PIRP irp) {
  return CompleteIrpAndRelease(irp, this, STATUS_NOT_IMPLEMENTED, IO_NO_INCREMENT);
}

NTSTATUS PnpPowerDevice::PowerUpForRequest() {
  // RequestPowerIrpAndWait blocks until the set-power to D0 ends and returns that request's
  // status; it fails above APC_LEVEL.
  if (devicePowerState_ == PowerDeviceD0) return STATUS_SUCCESS;
  POWER_STATE state;
  state.DeviceState = PowerDeviceD0;
  return RequestPowerIrpAndWait(IRP_MN_SET_POWER, state, nullptr);
}

// ---------------------------------------------------------------------------
// The hold queue. Whatever puts a request in or takes one out holds the
// global cancel spin lock, so a held request's cancel routine is set exactly
// while the request is in the queue.

VOID PnpPowerDevice::CompleteCancelled(PIRP irp) {
  irp->IoStatus.Information = 0;
  irp->IoStatus.Status = STATUS_CANCELLED;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
}

NTSTATUS PnpPowerDevice::HoldIrp(PIRP irp) {
  // Every check runs under the global cancel spin lock, so the removed and hold decisions and the
  // insert cannot interleave with a release, a file cancel or the cancel routine.
  AcquireGlobalCancelSpinLock();
  if (IsRemoved()) {
    // A removal has failed the held requests already, or is about to.
    ReleaseGlobalCancelSpinLock();
    irp->IoStatus.Information = 0;
    irp->IoStatus.Status = STATUS_DELETE_PENDING;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_DELETE_PENDING;
  }
  if (!MustHold()) {
    ReleaseGlobalCancelSpinLock();
    return STATUS_MORE_PROCESSING_REQUIRED;
  }
  // A request flagged Cancel before it reached the queue is completed here as cancelled instead of
  // being queued.
  if (irp->Cancel) {
    IoSetCancelRoutine(irp, nullptr);
    ReleaseGlobalCancelSpinLock();
    CompleteCancelled(irp);
    return STATUS_CANCELLED;
  }
  // The request is marked pending before it becomes visible in the queue, because once the lock is
  // released a cancel or release may complete it. The cancel routine is set after the insert, and
  // both happen under the lock.
  IoMarkIrpPending(irp);
  held_.InsertTail(irp);
  IoSetCancelRoutine(irp, CancelHeldIrpThunk);
  ReleaseGlobalCancelSpinLock();
  return STATUS_PENDING;
}

// The I/O manager calls this with the cancel spin lock held and its IRQL saved in CancelIrql. The
// request leaves held_ before the lock is released and is completed only afterwards, with no count
// to give back, since DispatchIrp gave it back when the request was queued.
VOID NTAPI PnpPowerDevice::CancelHeldIrpThunk(PDEVICE_OBJECT deviceObject, PIRP irp) {
  // Called with the cancel spin lock held.
  PnpPowerDevice* device = DeviceOf(deviceObject);
  irp->IoStatus.Information = 0;
  irp->IoStatus.Status = STATUS_CANCELLED;
  device->held_.Remove(irp);
  IoReleaseCancelSpinLock(irp->CancelIrql);
  IoCompleteRequest(irp, IO_NO_INCREMENT);
}

VOID PnpPowerDevice::ReleaseHeldIrps(BOOLEAN fail) {
  // The queue is taken out whole first, so each request is dispatched once;
  // one that is held again waits for the next release.
  IrpList cancelled;
  IrpList released;
  AcquireGlobalCancelSpinLock();
  while (PIRP irp = held_.RemoveHead()) {
    // Clearing the cancel routine under the lock means no cancel routine runs for these requests
    // afterwards. Those already flagged Cancel are completed as cancelled rather than dispatched.
    IoSetCancelRoutine(irp, nullptr);
    if (irp->Cancel)
      cancelled.Add(irp);
    else
      released.Add(irp);
  }
  // Completion and dispatch happen only after the lock is released.
  ReleaseGlobalCancelSpinLock();
  while (PIRP irp = cancelled.Take()) CompleteCancelled(irp);
  while (PIRP irp = released.Take()) {
    if (fail) {
      irp->IoStatus.Information = 0;
      irp->IoStatus.Status = STATUS_DELETE_PENDING;
      IoCompleteRequest(irp, IO_NO_INCREMENT);
    } else {
      // DispatchIrp takes a new count and may serve, hold again or fail the request. Its status is
      // not needed because the request was marked pending when it was held.
      DispatchIrp(irp);
    }
  }
}

VOID PnpPowerDevice::CancelHeldIrpsOfFile(PFILE_OBJECT file) {
  IrpList cancel;
  IrpList keep;
  AcquireGlobalCancelSpinLock();
  while (PIRP irp = held_.RemoveHead()) {
    // A null file matches every held request, which is how CancelAllWaiting empties the queue.
    if (file == nullptr || IoGetCurrentIrpStackLocation(irp)->FileObject == file) {
      IoSetCancelRoutine(irp, nullptr);
      cancel.Add(irp);
    } else {
      keep.Add(irp);
    }
  }
  // Back into the queue before the lock goes: their cancel routines are
  // still set, and a cancel must find them there.
  while (PIRP irp = keep.Take()) held_.InsertTail(irp);
  ReleaseGlobalCancelSpinLock();
  while (PIRP irp = cancel.Take()) CompleteCancelled(irp);
}

VOID PnpPowerDevice::CancelDeviceQueue() {
  if (deviceObject_ == nullptr) return;
  DeviceQueueView queue(deviceObject_);
  queue.CancelIrps(deviceObject_, nullptr);
}

VOID PnpPowerDevice::CancelCurrentIrp() {
  if (deviceObject_ == nullptr) return;
  // The current request is swapped out atomically, so only one caller of this method takes it. Its
  // cancel routine is cleared under the lock before it is completed and its count released.
  auto* current = static_cast<PIRP>(
      InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&deviceObject_->CurrentIrp), nullptr));
  if (current == nullptr) return;
  AcquireGlobalCancelSpinLock();
  IoSetCancelRoutine(current, nullptr);
  ReleaseGlobalCancelSpinLock();
  current->IoStatus.Information = 0;
  CompleteIrpAndRelease(current, this, STATUS_CANCELLED, IO_NO_INCREMENT);
}

// ---------------------------------------------------------------------------
// Device interfaces

QV_PAGED_CODE PUNICODE_STRING PnpPowerDevice::RegisterInterface(const GUID* guid, PUNICODE_STRING referenceString) {
  PAGED_CODE();
  // Records come from paged pool, and the method itself is paged code.
  auto* record = static_cast<InterfaceRecord*>(PoolNewTyped(sizeof(InterfaceRecord), PagedPool));
  if (record == nullptr) return nullptr;
  record->guid = guid;
  // The link string starts empty and null; on success the I/O manager allocates its buffer, which
  // the destructor frees.
  record->symbolicLink.Length = record->symbolicLink.MaximumLength = 0;
  record->symbolicLink.Buffer = nullptr;
  if (!NT_SUCCESS(IoRegisterDeviceInterface(physicalDevice_, guid, referenceString, &record->symbolicLink))) {
    PoolDelete(record);
    return nullptr;
  }
  // Only registered records enter the list, and the returned pointer stays valid until the
  // destructor frees the record.
  interfaces_.InsertTail(record);
  return &record->symbolicLink;
}

QV_PAGED_CODE VOID PnpPowerDevice::SetInterfaceState(PUNICODE_STRING link, BOOLEAN enable) {
  PAGED_CODE();
  if (link != nullptr) {
    IoSetDeviceInterfaceState(link, enable);
    return;
  }
  // A null link switches every registered interface, in registration order.
  for (PVOID e = interfaces_.First(); e != nullptr; e = interfaces_.Next(e))
    IoSetDeviceInterfaceState(&static_cast<InterfaceRecord*>(e)->symbolicLink, enable);
}

QV_PAGED_CODE VOID PnpPowerDevice::EnableInterfaces(PUNICODE_STRING link) {
  PAGED_CODE();
  SetInterfaceState(link, TRUE);
}

QV_PAGED_CODE VOID PnpPowerDevice::DisableInterfaces(PUNICODE_STRING link) {
  PAGED_CODE();
  SetInterfaceState(link, FALSE);
}
