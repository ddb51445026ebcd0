// The Plug-and-Play state machine of PnpPowerDevice: the IRP_MJ_PNP handler.
// The Plug-and-Play manager sends one request at a time, at PASSIVE_LEVEL.
#include "pnp_power_device.h"

#include "pool.h"

// ---------------------------------------------------------------------------
// Default hooks: success when the framework completes or forwards the
// request after the hook, otherwise the device class's DefaultPnp.

NTSTATUS PnpPowerDevice::OnStartDevice(PIRP irp) {
  // Start has no forward bit here because PnpStart has already sent the request down and waited
  // before this hook runs, so only the complete bit decides whether the framework finishes it.
  return (pnpPolicy_.complete & kCplStart) ? STATUS_SUCCESS : DefaultPnp(irp);
}
// For stop, both queries, removal, query-state and surprise removal, the hook succeeds whenever
// ForwardOrComplete says the framework still handles the request after the hook; otherwise
// DefaultPnp sends it down and its status becomes the hook's result.
NTSTATUS PnpPowerDevice::OnStopDevice(PIRP irp) {
  return ForwardOrComplete(kFwdStop, kCplStop) ? STATUS_SUCCESS : DefaultPnp(irp);
}
NTSTATUS PnpPowerDevice::OnQueryRemoveDevice(PIRP irp) {
  return ForwardOrComplete(kFwdQueryRemove, kCplQueryRemove) ? STATUS_SUCCESS : DefaultPnp(irp);
}
NTSTATUS PnpPowerDevice::OnRemoveDevice(PIRP irp) {
  return ForwardOrComplete(kFwdRemove, kCplRemove) ? STATUS_SUCCESS : DefaultPnp(irp);
}
NTSTATUS PnpPowerDevice::OnCancelRemoveDevice(PIRP irp) {
  // Cancel-remove and cancel-stop, like start, are sent down first by PnpCancelQuery, so only the
  // complete bit is tested here.
  return (pnpPolicy_.complete & kCplCancelRemove) ? STATUS_SUCCESS : DefaultPnp(irp);
}
NTSTATUS PnpPowerDevice::OnQueryStopDevice(PIRP irp) {
  return ForwardOrComplete(kFwdQueryStop, kCplQueryStop) ? STATUS_SUCCESS : DefaultPnp(irp);
}
NTSTATUS PnpPowerDevice::OnCancelStopDevice(PIRP irp) {
  return (pnpPolicy_.complete & kCplCancelStop) ? STATUS_SUCCESS : DefaultPnp(irp);
}
NTSTATUS PnpPowerDevice::OnQueryPnpDeviceState(PIRP irp) {
  return ForwardOrComplete(kFwdQueryPnpState, kCplQueryPnpState) ? STATUS_SUCCESS : DefaultPnp(irp);
}
NTSTATUS PnpPowerDevice::OnSurpriseRemoval(PIRP irp) {
  return ForwardOrComplete(kFwdSurpriseRemoval, kCplSurpriseRemoval) ? STATUS_SUCCESS : DefaultPnp(irp);
}

// DefaultPnp passes counted as TRUE, so PassDown hands this device to CallDriverAndRelease, or to
// CompleteIrpAndRelease when there is no device below.
NTSTATUS PnpPowerDevice::DefaultPnp(PIRP irp) { return PassDown(irp, TRUE); }

// ---------------------------------------------------------------------------
// Sending down

BOOLEAN PnpPowerDevice::HasLower() const { return lower_ != nullptr && lower_->Device() != nullptr; }

// With counted FALSE a null device goes to CompleteIrpAndRelease, so no count is tied to this
// completion; IO_NO_INCREMENT gives the waiting thread no priority boost.
NTSTATUS PnpPowerDevice::Complete(PIRP irp, NTSTATUS status, BOOLEAN counted) {
  return CompleteIrpAndRelease(irp, counted ? this : nullptr, status, IO_NO_INCREMENT);
}

NTSTATUS PnpPowerDevice::PassDown(PIRP irp, BOOLEAN counted) {
  // Without a device below the request ends here, with the status it carries.
  if (!HasLower()) return Complete(irp, irp->IoStatus.Status, counted);
  // Skipping reuses this stack location for the lower driver, so nothing of ours runs when the
  // request completes, and the caller must not touch the request after it is sent.
  IoSkipCurrentIrpStackLocation(irp);
  if (counted) return lower_->CallDriverAndRelease(this, irp);
  return IoCallDriver(lower_->Device(), irp);
}

NTSTATUS PnpPowerDevice::SendDownAndWait(PIRP irp) {
  // The location is copied rather than skipped, and any completion routine, context and control
  // bits copied from ours are cleared, so CallDriverAndWait alone waits for the lower driver;
  // callers still complete the request themselves afterwards.
  IoCopyCurrentIrpStackLocationToNext(irp);
  PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
  next->CompletionRoutine = nullptr;
  next->Context = nullptr;
  next->Control = 0;
  return lower_->CallDriverAndWait(irp, TRUE, nullptr);
}

// ---------------------------------------------------------------------------

NTSTATUS PnpPowerDevice::Pnp(PIRP irp) {
  // The first nine cases go through Pnp* handlers that keep the state bits; the rest go straight
  // to their hooks, and unknown minor codes are passed down counted.
  switch (IoGetCurrentIrpStackLocation(irp)->MinorFunction) {
    case IRP_MN_START_DEVICE: return PnpStart(irp);
    case IRP_MN_STOP_DEVICE: return PnpStop(irp);
    case IRP_MN_QUERY_STOP_DEVICE: return PnpQuery(irp, FALSE);
    case IRP_MN_CANCEL_STOP_DEVICE: return PnpCancelQuery(irp, FALSE);
    case IRP_MN_QUERY_REMOVE_DEVICE: return PnpQuery(irp, TRUE);
    case IRP_MN_CANCEL_REMOVE_DEVICE: return PnpCancelQuery(irp, TRUE);
    case IRP_MN_REMOVE_DEVICE: return PnpRemove(irp);
    case IRP_MN_SURPRISE_REMOVAL: return PnpSurpriseRemoval(irp);
    case IRP_MN_QUERY_PNP_DEVICE_STATE: return PnpQueryState(irp);
    case IRP_MN_QUERY_DEVICE_RELATIONS: return OnQueryDeviceRelations(irp);
    case IRP_MN_QUERY_INTERFACE: return OnQueryInterface(irp);
    case IRP_MN_QUERY_CAPABILITIES: return OnQueryCapabilities(irp);
    case IRP_MN_QUERY_RESOURCES: return OnQueryResources(irp);
    case IRP_MN_QUERY_RESOURCE_REQUIREMENTS: return OnQueryResourceRequirements(irp);
    case IRP_MN_READ_CONFIG: return OnReadConfig(irp);
    case IRP_MN_WRITE_CONFIG: return OnWriteConfig(irp);
    case IRP_MN_EJECT: return OnEject(irp);
    case IRP_MN_SET_LOCK: return OnSetLock(irp);
    case IRP_MN_QUERY_ID: return OnQueryId(irp);
    case IRP_MN_QUERY_BUS_INFORMATION: return OnQueryBusInformation(irp);
    case IRP_MN_QUERY_DEVICE_TEXT: return OnQueryDeviceText(irp);
    case IRP_MN_FILTER_RESOURCE_REQUIREMENTS: return OnFilterResourceRequirements(irp);
    case IRP_MN_DEVICE_USAGE_NOTIFICATION: return OnDeviceUsageNotification(irp);
    case kPnpMinor87: return OnPnpMinor87(irp);
    default: return DefaultPnp(irp);
  }
}

NTSTATUS PnpPowerDevice::PnpStart(PIRP irp) {
  // Lower drivers start first; a failure below completes the request with that status, and neither
  // the hook nor any state change runs.
  if ((pnpPolicy_.forward & kFwdStart) && HasLower()) {
    const NTSTATUS below = SendDownAndWait(irp);
    if (!NT_SUCCESS(below)) return Complete(irp, below);
  }
  const NTSTATUS status = OnStartDevice(irp);
  if (NT_SUCCESS(status)) {
    // The wait-wake request uses whatever capabilities_ holds at this point, since
    // QueryCapabilities below runs only after it is made.
    if ((powerPolicy_.general & kPowerWaitWakeEnabled) && (powerPolicy_.waitWake & kWaitWakeArmAtStart)) {
      POWER_STATE state;
      state.SystemState = capabilities_.SystemWake;
      RequestPowerIrp(IRP_MN_WAIT_WAKE, state, nullptr, nullptr);
    }
    if (powerPolicy_.general & kPowerQueryCapabilities) QueryCapabilities();
    // kStarted follows the hook's result only, so a failed start leaves stop and query-state
    // treating the device as never started.
    SetStateBits(kStarted);
  } else {
    ClearStateBits(kStarted);
  }
  // The start request is completed before interfaces are enabled and held requests released; the
  // hook's status is returned whether or not it was completed here.
  if (pnpPolicy_.complete & kCplStart) Complete(irp, status);
  if (NT_SUCCESS(status)) {
    if (pnpPolicy_.general & kPnpSwitchInterfaces) EnableInterfaces(nullptr);
    // Requests held while the device was not started (before the first
    // start, or since a stop) are served now.
    ReleaseHeldIrps(FALSE);
  }
  return status;
}

NTSTATUS PnpPowerDevice::PnpStop(PIRP irp) {
  // Held requests and the wait-wake request are cancelled first, whether or not the device was
  // ever started.
  if (pnpPolicy_.hold & kHoldCancelAtStop) CancelHeldIrpsOfFile(nullptr);
  if (waitWakeIrp_ != nullptr && (powerPolicy_.waitWake & kWaitWakeCancelAtStop)) CancelWaitWake();
  NTSTATUS status;
  // Only a started device runs the stop hook; its status is placed in the request before it goes
  // down counted.
  if (DeviceState() & kStarted) {
    status = OnStopDevice(irp);
    if (ForwardOrComplete(kFwdStop, kCplStop)) {
      ClearStateBits(kStarted);
      irp->IoStatus.Status = status;
      status = PassDown(irp, TRUE);
    }
  } else if (ForwardOrComplete(kFwdStop, kCplStop)) {
    // Never started: nothing to undo, and nothing goes down.
    status = Complete(irp, STATUS_SUCCESS);
  } else {
    status = DefaultPnp(irp);
  }
  // Every path ends with kStarted and kStopPending cleared, so a later query-stop starts from a
  // clean state.
  ClearStateBits(kStopPending | kStarted);
  if (pnpPolicy_.general & kPnpSwitchInterfaces) DisableInterfaces(nullptr);
  return status;
}

BOOLEAN PnpPowerDevice::QueryRefused(ULONG policy) const {
  // Example: with kQueryBusyWithRequests set, no open handles and IoCount() at 3, the query is
  // refused; at 2 it is not.
  return ((policy & kQueryBusyWithHandle) && openHandles_ > 0) || ((policy & kQueryBusyWithRequests) && IoCount() > 2);
}

NTSTATUS PnpPowerDevice::PnpQuery(PIRP irp, BOOLEAN removal) {
  const ULONG policy = removal ? pnpPolicy_.queryRemove : pnpPolicy_.queryStop;
  const ULONGLONG timeout = removal ? pnpPolicy_.queryRemoveTimeout : pnpPolicy_.queryStopTimeout;
  const ULONG pendingBit = removal ? kRemovePending : kStopPending;
  // A refused query is completed at once with STATUS_DEVICE_BUSY; the hook never runs and the
  // pending bits stay as they were.
  if (QueryRefused(policy)) return Complete(irp, STATUS_DEVICE_BUSY);

  NTSTATUS status = removal ? OnQueryRemoveDevice(irp) : OnQueryStopDevice(irp);
  // The pending bit tracks the hook's result, so a failed query also clears a bit left from an
  // earlier query.
  const BOOLEAN pending = NT_SUCCESS(status);
  if (pending)
    SetStateBits(pendingBit);
  else
    ClearStateBits(pendingBit);

  // Whether the request is still here after the hook (otherwise the hook
  // passed it on, with its count).
  const BOOLEAN ours = removal ? ForwardOrComplete(kFwdQueryRemove, kCplQueryRemove)
                               : ForwardOrComplete(kFwdQueryStop, kCplQueryStop);
  BOOLEAN counted = ours;
  if (pending) {
    if (policy & kQueryCancelCurrentIrp) CancelCurrentIrp();
    if (policy & kQueryCancelDeviceQueue) CancelDeviceQueue();
    if ((policy & kQueryWaitForIdle) && (DeviceState() & kStarted)) {
      // The query's own count is given up for the wait, and not given back
      // a second time when the request goes on.
      if (counted) DecrementIoCount();
      // Example: a started device with kQueryWaitForIdle drops the count before waiting, then
      // reaches PassDown with counted FALSE, so the count is given up exactly once.
      counted = FALSE;
      // Only a timeout with kQueryCancelOnTimeout cancels held requests; a removal query also
      // cancels the device queue and the current request.
      if (WaitForStopIdle(timeout) == STATUS_TIMEOUT && (policy & kQueryCancelOnTimeout)) {
        CancelHeldIrpsOfFile(nullptr);
        if (removal) {
          CancelDeviceQueue();
          CancelCurrentIrp();
        }
      }
    }
  }

  if (ours) {
    // A successful query goes down only if a lower device exists and it is a removal or the device
    // is started; a query-stop on a stopped device is completed here with the hook's status.
    if (pending && HasLower() && (removal || (DeviceState() & kStarted))) {
      // A request passed down after success must carry STATUS_SUCCESS in IoStatus, not the status
      // it arrived with.
      irp->IoStatus.Status = STATUS_SUCCESS;
      status = PassDown(irp, counted);
    } else {
      status = Complete(irp, status, counted);
    }
  }
  return status;
}

NTSTATUS PnpPowerDevice::PnpCancelQuery(PIRP irp, BOOLEAN removal) {
  const ULONG forwardBit = removal ? kFwdCancelRemove : kFwdCancelStop;
  // Cancels go down first and wait; a failure below completes the request and leaves the pending
  // bit set.
  if ((pnpPolicy_.forward & forwardBit) && HasLower()) {
    const NTSTATUS below = SendDownAndWait(irp);
    if (!NT_SUCCESS(below)) return Complete(irp, below);
  }
  const NTSTATUS status = removal ? OnCancelRemoveDevice(irp) : OnCancelStopDevice(irp);
  // The pending bit is cleared whatever the hook returned.
  ClearStateBits(removal ? kRemovePending : kStopPending);
  if (pnpPolicy_.hold & (removal ? kHoldReleaseAtCancelRemove : kHoldReleaseAtCancelStop)) ReleaseHeldIrps(FALSE);
  if (pnpPolicy_.complete & (removal ? kCplCancelRemove : kCplCancelStop)) Complete(irp, status);
  return status;
}

NTSTATUS PnpPowerDevice::PnpRemove(PIRP irp) {
  // mutex_ is held for the whole removal and released on both exits, before DeleteThis on the
  // deleting path.
  mutex_.Lock();
  SetStateBits(kRemoved | kRemoveInProgress);
  if (pnpPolicy_.hold & kHoldFailAtRemoval) ReleaseHeldIrps(TRUE);
  if (waitWakeIrp_ != nullptr && (powerPolicy_.waitWake & kWaitWakeCancelAtRemoval)) CancelWaitWake();
  if (pnpPolicy_.general & kPnpSwitchInterfaces) DisableInterfaces(nullptr);

  NTSTATUS status = OnRemoveDevice(irp);

  const BOOLEAN onwards = ForwardOrComplete(kFwdRemove, kCplRemove);
  // The removal request's count is given up before the stop-idle wait, so the wait does not count
  // it and PassDown below is told counted FALSE.
  if (onwards) DecrementIoCount();
  if (pnpPolicy_.general & kPnpWaitAtRemoval) WaitForStopIdle(pnpPolicy_.generalTimeout);
  if (onwards) {
    irp->IoStatus.Status = STATUS_SUCCESS;
    status = PassDown(irp, FALSE);
  }
  // Detaching after the removal has gone down clears lower_, so HasLower is false from here on and
  // later requests complete here.
  if ((pnpPolicy_.general & kPnpDetachAtRemoval) && HasLower()) {
    IoDetachDevice(lower_->Device());
    lower_->Clear();
    lower_ = nullptr;
  }

  // After this second decrement the remove-idle wait can finish once all other requests are done.
  DecrementIoCount();  // the device's own count
  if (pnpPolicy_.general & kPnpWaitAtRemoval) WaitForRemoveIdle(pnpPolicy_.generalTimeout);

  // The symbolic link is deleted only if a name was set; the name is released and the shutdown
  // flag cleared either way.
  if (deviceObject_ != nullptr) {
    if (linkName_.Length() != 0) IoDeleteSymbolicLink(linkName_.String());
    linkName_.Release();
    deviceObject_->Flags &= ~ULONG(DO_SHUTDOWN_REGISTERED);
  }
  if (!(pnpPolicy_.general & kPnpKeepDeviceObject)) deviceObject_ = nullptr;

  // With kPnpDeleteAtRemoval and no open handles the object deletes itself; the mutex is unlocked
  // first and only the local status is used afterwards, since no member may be touched after
  // DeleteThis.
  if ((pnpPolicy_.general & kPnpDeleteAtRemoval) && openHandles_ == 0) {
    mutex_.Unlock();
    DeleteThis();
    return status;
  }
  // Otherwise the object lives on with kRemoved still set while the pending, started and
  // in-progress bits are cleared.
  ClearStateBits(kStopPending | kRemovePending | kStarted | kRemoveInProgress);
  mutex_.Unlock();
  return status;
}

NTSTATUS PnpPowerDevice::PnpSurpriseRemoval(PIRP irp) {
  // kSurpriseRemoved stays set after return; held requests are failed and interfaces disabled
  // before the hook runs, and the request goes down counted with the hook's status.
  SetStateBits(kSurpriseRemoved);
  if (pnpPolicy_.hold & kHoldFailAtRemoval) ReleaseHeldIrps(TRUE);
  // Applications stop finding the device at once.
  if (pnpPolicy_.general & kPnpSwitchInterfaces) DisableInterfaces(nullptr);
  NTSTATUS status = OnSurpriseRemoval(irp);
  if (ForwardOrComplete(kFwdSurpriseRemoval, kCplSurpriseRemoval)) {
    irp->IoStatus.Status = status;
    status = PassDown(irp, TRUE);
  }
  ClearStateBits(kStopPending | kRemovePending | kStarted);
  return status;
}

NTSTATUS PnpPowerDevice::PnpQueryState(PIRP irp) {
  NTSTATUS status = OnQueryPnpDeviceState(irp);
  if (!NT_SUCCESS(status)) return status;
  if (ForwardOrComplete(kFwdQueryPnpState, kCplQueryPnpState)) {
    const ULONG state = DeviceState();
    // Query-state goes down only for a started device with no stop pending and a lower device;
    // otherwise it is completed here with the hook's status.
    if (!(state & kStopPending) && HasLower() && (state & kStarted)) {
      irp->IoStatus.Status = status;
      status = PassDown(irp, TRUE);
    } else {
      status = Complete(irp, status);
    }
  }
  return status;
}

QV_PAGED_CODE NTSTATUS PnpPowerDevice::QueryCapabilities() {
  // Paged code and paged pool tie this method to PASSIVE_LEVEL.
  PAGED_CODE();
  if (!HasLower()) return STATUS_NO_SUCH_DEVICE;
  auto* caps = static_cast<PDEVICE_CAPABILITIES>(PoolNewTyped(sizeof(DEVICE_CAPABILITIES), PagedPool));
  if (caps == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  RtlZeroMemory(caps, sizeof(DEVICE_CAPABILITIES));
  caps->Size = sizeof(DEVICE_CAPABILITIES);
  caps->Version = 1;
  // Address and UINumber start as all ones so a lower driver that does not fill them leaves them
  // marked unknown.
  caps->Address = 0xFFFFFFFF;
  caps->UINumber = 0xFFFFFFFF;
  // The new request gets one stack location per lower-stack level and none for this device, so its
  // first location is the next one, filled directly here.
  PIRP irp = IoAllocateIrp(lower_->Device()->StackSize, FALSE);
  if (irp == nullptr) {
    PoolDelete(caps);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
  next->MajorFunction = IRP_MJ_PNP;
  next->MinorFunction = IRP_MN_QUERY_CAPABILITIES;
  next->Parameters.DeviceCapabilities.Capabilities = caps;
  // Driver-sent PnP requests start as STATUS_NOT_SUPPORTED so an unhandled query is reported as
  // such.
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
  const NTSTATUS status = lower_->CallDriverAndWait(irp, TRUE, nullptr);
  // capabilities_ changes only on success; the request and buffer are freed here on both outcomes
  // once the wait returns.
  if (NT_SUCCESS(status)) RtlCopyMemory(&capabilities_, caps, sizeof(DEVICE_CAPABILITIES));
  IoFreeIrp(irp);
  PoolDelete(caps);
  return status;
}
