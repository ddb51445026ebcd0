// The power half of PnpPowerDevice: the IRP_MJ_POWER handler, the device's
// power policy, the device state that follows a system state, the device
// power requests the driver asks for (power-up on demand, power-down at the
// last close, the device request of a system request, wait-wake) and the
// completion routines that finish them.
//
// Every power request is handed to PoStartNextPowerIrp once: before it is
// passed on or completed, or in its completion.
#include "pnp_power_device.h"

#include "pool.h"

namespace {

// The device request of a system request.
struct SystemPowerContext {
  // The device whose member finishes the request; the static callback finds it here.
  PnpPowerDevice* device;
  // The system set-power request, left pending until the callback of the device request passes it
  // down or completes it.
  PIRP systemIrp;
  SYSTEM_POWER_STATE previousSystemState;  // restored when a power-down fails
};

// A power request the driver asks for itself.
struct OwnPowerContext {
  // The device whose member the static callback calls.
  PnpPowerDevice* device;
  PKEVENT event;                   // set when the request is done, or null
  NTSTATUS* result;                // receives the request's status, or null
  PowerRequestCallback callback;   // the caller's, or null
  PVOID context;                   // the caller's
};

// Marks a wait-wake request that is being asked for and not yet known.
PIRP const kWaitWakeRequesting = reinterpret_cast<PIRP>(~ULONG_PTR(0));

// Two seconds: long enough for outstanding requests to finish, short enough
// that a request which never ends cannot hold up a sleep.
constexpr ULONGLONG kPowerIdleTimeout = 2 * 10 * 1000 * 1000;

BOOLEAN IsD1OrD2(DEVICE_POWER_STATE state) { return state == PowerDeviceD1 || state == PowerDeviceD2; }

}  // namespace

// ---------------------------------------------------------------------------
// Policy and hooks

VOID PnpPowerDevice::SetDefaultPowerPolicy(BOOLEAN waitWake) {
  // With waitWake set, general gains kPowerWaitWakeEnabled, minor gains the bit that OnWaitWake
  // tests, and the wait-wake policy becomes non-zero. Without it the wait-wake policy is zero, so
  // nothing is armed through that policy.
  powerPolicy_.general = 0xA9 | (waitWake ? ULONG(kPowerWaitWakeEnabled) : 0UL);
  powerPolicy_.lastCloseState = PowerDeviceD3;
  powerPolicy_.queryPower = 0x7F;
  // Both waits for power-idle, at a query and at a system power-down, are bounded by
  // kPowerIdleTimeout: 20,000,000 units of 100 ns, which is two seconds.
  powerPolicy_.queryPowerTimeout = kPowerIdleTimeout;
  powerPolicy_.hold = 0x63;
  powerPolicy_.setPowerTimeout = kPowerIdleTimeout;
  powerPolicy_.minor = 0x03 | (waitWake ? 0x04 : 0);
  powerPolicy_.setPower = 0x7F;
  powerPolicy_.waitWake = waitWake ? 0x3B : 0;
}

// Each minor hook returns STATUS_SUCCESS and leaves the request to the framework when its minor
// bit is set. Otherwise the hook passes the request down itself, and the caller must not touch the
// request again.
NTSTATUS PnpPowerDevice::OnWaitWake(PIRP irp) { return (powerPolicy_.minor & 0x04) ? STATUS_SUCCESS : DefaultPower(irp); }
NTSTATUS PnpPowerDevice::OnPowerSequence(PIRP irp) {
  if (!(powerPolicy_.minor & 0x08)) return DefaultPower(irp);
  // The hook answers the request itself: it ends here.
  PoStartNextPowerIrp(irp);
  return Complete(irp, STATUS_SUCCESS);
}
NTSTATUS PnpPowerDevice::OnSetPower(PIRP irp) { return (powerPolicy_.minor & 0x01) ? STATUS_SUCCESS : DefaultPower(irp); }
NTSTATUS PnpPowerDevice::OnQueryPower(PIRP irp) { return (powerPolicy_.minor & 0x02) ? STATUS_SUCCESS : DefaultPower(irp); }
// The transition hooks do nothing by default, and their return values are ignored where they are
// called.
NTSTATUS PnpPowerDevice::OnDevicePowerUp(PIRP) { return STATUS_SUCCESS; }
NTSTATUS PnpPowerDevice::OnDeviceSleep(PIRP) { return STATUS_SUCCESS; }
NTSTATUS PnpPowerDevice::OnSystemPowerUp(PIRP) { return STATUS_SUCCESS; }
NTSTATUS PnpPowerDevice::OnSystemSleep(PIRP) { return STATUS_SUCCESS; }

// Starts the next power request, then passes the request down with its count given back.
NTSTATUS PnpPowerDevice::DefaultPower(PIRP irp) { return PassPowerDown(irp, TRUE, TRUE); }

DEVICE_POWER_STATE PnpPowerDevice::DeviceStateForSystemState(SYSTEM_POWER_STATE state) {
  // Example: before capabilities are filled, every table entry is PowerDeviceUnspecified, which
  // lies outside D0 to D3, so the current device state is returned. An out-of-range system state
  // does the same.
  if (state > PowerSystemUnspecified && state < PowerSystemMaximum) {
    const DEVICE_POWER_STATE device = capabilities_.DeviceState[state];
    if (device >= PowerDeviceD0 && device <= PowerDeviceD3) return device;
  }
  return devicePowerState_;
}

VOID PnpPowerDevice::SetDevicePowerState(DEVICE_POWER_STATE state) {
  POWER_STATE power;
  power.DeviceState = state;
  // The power manager is told first, and then the state is recorded for Ready, MustHold and the
  // power paths.
  PoSetPowerState(deviceObject_, DevicePowerState, power);
  devicePowerState_ = state;
}

// ---------------------------------------------------------------------------
// Helpers

NTSTATUS PnpPowerDevice::PassPowerDown(PIRP irp, BOOLEAN startNext, BOOLEAN counted) {
  // Without a device below, the request is completed with the status it already carries. The
  // counted flag picks PoCallDriverAndRelease, which gives back this device's count, or a plain
  // PoCallDriver for a request that is already uncounted.
  if (startNext) PoStartNextPowerIrp(irp);
  if (!HasLower()) return Complete(irp, irp->IoStatus.Status, counted);
  IoCopyCurrentIrpStackLocationToNext(irp);
  if (counted) return lower_->PoCallDriverAndRelease(this, irp);
  return PoCallDriver(lower_->Device(), irp);
}

VOID PnpPowerDevice::MarkTransition(DEVICE_POWER_STATE state) {
  // The marks make Ready false and feed the hold rules of MustHold; D0 sets no mark.
  if (state == PowerDeviceD3) SetPowerStateBits(kPowerToD3);
  if (IsD1OrD2(state)) SetPowerStateBits(kPowerToD1D2);
}

VOID PnpPowerDevice::CancelAllWaiting() {
  // Held requests go first, then the system device queue, then the current request.
  CancelHeldIrpsOfFile(nullptr);
  CancelDeviceQueue();
  CancelCurrentIrp();
}

VOID PnpPowerDevice::WaitForPowerIdleWithoutCount(ULONGLONG timeout, BOOLEAN cancelOnTimeout) {
  // The request's own count must go first. With level 1 and this request alone, the count is 2 and
  // could never reach 1 while this request waits; after the decrement it is 1 and power-idle is
  // set. The caller then either takes the count back or treats the request as uncounted.
  DecrementIoCount();
  if (WaitForPowerIdle(timeout) == STATUS_TIMEOUT && cancelOnTimeout) CancelAllWaiting();
}

NTSTATUS PnpPowerDevice::WaitForPowerIdle(ULONGLONG timeout) {
  if (KeGetCurrentIrql() >= DISPATCH_LEVEL) return STATUS_UNSUCCESSFUL;
  return powerIdle_.Wait(timeout);
}

// ---------------------------------------------------------------------------
// The IRP_MJ_POWER handler

NTSTATUS PnpPowerDevice::Power(PIRP irp) {
  // A removed device fails every power request, and PoStartNextPowerIrp comes before the
  // completion.
  if (IsRemoved()) {
    PoStartNextPowerIrp(irp);
    irp->IoStatus.Information = 0;
    return Complete(irp, STATUS_DELETE_PENDING);
  }
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  const BOOLEAN framework = (powerPolicy_.general & kPowerProcessMinors) != 0;
  switch (stack->MinorFunction) {
    case IRP_MN_WAIT_WAKE:
      return PowerWaitWake(irp);
    case IRP_MN_POWER_SEQUENCE:
      return OnPowerSequence(irp);
    case IRP_MN_SET_POWER: {
      const NTSTATUS status = OnSetPower(irp);
      // SET_POWER is processed here only when both kPowerProcessMinors and the minor bit that
      // OnSetPower tests are set; the power type then selects device or system handling.
      if (!framework || !(powerPolicy_.minor & 0x01)) return status;
      if (stack->Parameters.Power.Type == DevicePowerState)
        return PowerSetDevice(irp, stack->Parameters.Power.State.DeviceState);
      return PowerSetSystem(irp, stack->Parameters.Power.State.SystemState);
    }
    case IRP_MN_QUERY_POWER:
      return PowerQuery(irp);
    default:
      return DefaultPower(irp);
  }
}

NTSTATUS PnpPowerDevice::PowerWaitWake(PIRP irp) {
  const NTSTATUS status = OnWaitWake(irp);
  // Without framework processing, the wait-wake minor bit or a device below, the hook's answer
  // stands.
  if (!(powerPolicy_.general & kPowerProcessMinors) || !(powerPolicy_.minor & 0x04) || !HasLower()) return status;
  NTSTATUS refusal = STATUS_SUCCESS;
  const SYSTEM_POWER_STATE wake = IoGetCurrentIrpStackLocation(irp)->Parameters.WaitWake.PowerState;
  // The deepest device state that can wake the system from the requested system state comes from
  // the capabilities table. An out-of-range system state yields PowerDeviceUnspecified, so any
  // device state from D0 to D3 is then refused.
  const DEVICE_POWER_STATE deepest =
      wake > PowerSystemUnspecified && wake < PowerSystemMaximum ? capabilities_.DeviceState[wake] : PowerDeviceUnspecified;
  // Refusals are checked in this order: wait-wake not enabled, one already armed, or the device
  // now deeper than the table or DeviceWake allows. For example, in D3 with DeviceWake D2 the
  // answer is STATUS_INVALID_DEVICE_STATE.
  if (!(powerPolicy_.general & kPowerWaitWakeEnabled))
    refusal = STATUS_NOT_SUPPORTED;
  else if (PowerStateBits() & kPowerWaitWakeArmed)
    refusal = STATUS_DEVICE_BUSY;
  else if (devicePowerState_ > deepest || devicePowerState_ > capabilities_.DeviceWake)
    refusal = STATUS_INVALID_DEVICE_STATE;
  if (refusal != STATUS_SUCCESS) {
    PoStartNextPowerIrp(irp);
    irp->IoStatus.Information = 0;
    return Complete(irp, refusal);
  }
  // Armed before it goes down: the completion, whenever it runs, disarms.
  // The request keeps its count while it is armed.
  SetPowerStateBits(kPowerWaitWakeArmed);
  IoCopyCurrentIrpStackLocationToNext(irp);
  // The completion routine runs on success, error and cancel, so the armed mark is cleared and the
  // count given back in every outcome.
  IoSetCompletionRoutine(irp, WaitWakePassedThunk, this, TRUE, TRUE, TRUE);
  // Once started and sent down, the request is left to the lower drivers to finish, and their
  // status is returned as is.
  PoStartNextPowerIrp(irp);
  return PoCallDriver(lower_->Device(), irp);
}

NTSTATUS PnpPowerDevice::PowerSetDevice(PIRP irp, DEVICE_POWER_STATE state) {
  // Asking for the same state cancels any queried transition, and the request passes down
  // unchanged.
  if (state == devicePowerState_) {
    ClearPowerStateBits(kPowerToD3 | kPowerToD1D2);
    return PassPowerDown(irp, TRUE, TRUE);
  }
  if (state < devicePowerState_) {
    // Power-up: the device is up only when the devices below are.
    if (!HasLower()) {
      // With no device below, the completion routine is run directly: it records the state, starts
      // the next power request and gives back the count. The request is therefore completed
      // uncounted.
      irp->IoStatus.Status = STATUS_SUCCESS;
      DevicePowerUpComplete(irp);
      return Complete(irp, STATUS_SUCCESS, FALSE);
    }
    IoCopyCurrentIrpStackLocationToNext(irp);
    // The new state is recorded only in the completion routine, after the devices below have
    // succeeded.
    IoSetCompletionRoutine(irp, DevicePowerUpThunk, this, TRUE, TRUE, TRUE);
    return PoCallDriver(lower_->Device(), irp);
  }
  // Power-down: recorded and reported before the devices below power down.
  SetDevicePowerState(state);
  ClearPowerStateBits(kPowerToD3 | kPowerToD1D2);
  OnDeviceSleep(irp);
  // QueryPowerSequence sends its own request to the device below and waits for the answer, so
  // above APC_LEVEL it returns STATUS_NOT_SUPPORTED without querying.
  if (powerPolicy_.general & kPowerQuerySequence) QueryPowerSequence(&powerSequence_);
  if (state == PowerDeviceD3 && (powerPolicy_.hold & kPowerHoldCancelAtD3)) CancelHeldIrpsOfFile(nullptr);
  const BOOLEAN waitWake = (powerPolicy_.general & kPowerWaitWakeEnabled) != 0;
  // Wait-wake is cancelled when the new state is deeper than DeviceWake, for example D3 with
  // DeviceWake D2.
  if (waitWake && state > capabilities_.DeviceWake && (powerPolicy_.waitWake & kWaitWakeCancelBeyondDeviceWake))
    CancelWaitWake();
  // The setPower bits choose whether the current request and the system device queue are cancelled
  // before the device powers down.
  if (powerPolicy_.setPower & 0x08) CancelCurrentIrp();
  if (powerPolicy_.setPower & 0x04) CancelDeviceQueue();
  // A wait-wake is asked for only when none is recorded or being asked for and the new state still
  // allows waking. The state passed is empty because RequestPowerIrp puts SystemWake into it.
  if (waitWake && (powerPolicy_.waitWake & kWaitWakeArmAtDevicePowerDown) && waitWakeIrp_ == nullptr &&
      state <= capabilities_.DeviceWake) {
    POWER_STATE none{};
    RequestPowerIrp(IRP_MN_WAIT_WAKE, none, nullptr, nullptr);
  }
  return PassPowerDown(irp, TRUE, TRUE);
}

NTSTATUS PnpPowerDevice::PowerSetSystem(PIRP irp, SYSTEM_POWER_STATE state) {
  if (state == systemPowerState_) {
    if (state == PowerSystemWorking && devicePowerState_ == PowerDeviceD0 &&
        (PowerStateBits() & (kPowerToD3 | kPowerToD1D2))) {
      // A sleep that was queried and did not come.
      ClearPowerStateBits(kPowerToD3 | kPowerToD1D2);
      // Requests held for the transition that did not come are dispatched again.
      if (powerPolicy_.hold & (kPowerHoldToD3 | kPowerHoldToD1D2)) ReleaseHeldIrps(FALSE);
    }
    ClearPowerStateBits(kPowerToD3 | kPowerToD1D2);
    return PassPowerDown(irp, TRUE, TRUE);
  }
  // A lower system state value is a wake. The request goes down first, and its completion records
  // the new state and asks for the device power-up.
  if (state < systemPowerState_) {
    OnSystemPowerUp(irp);
    if (!HasLower()) return PassPowerDown(irp, TRUE, TRUE);
    IoCopyCurrentIrpStackLocationToNext(irp);
    IoSetCompletionRoutine(irp, SystemSetPowerThunk, this, TRUE, TRUE, TRUE);
    // The request is marked pending and STATUS_PENDING is returned whatever PoCallDriver answers,
    // since the completion routine can keep the request until a device power-up finishes it.
    IoMarkIrpPending(irp);
    PoCallDriver(lower_->Device(), irp);
    return STATUS_PENDING;
  }

  // System power-down.
  OnSystemSleep(irp);
  // The new system state is recorded before the device request, so MustHold holds requests outside
  // D0 from now on; the previous state is kept for restoring on failure.
  const SYSTEM_POWER_STATE previous = systemPowerState_;
  systemPowerState_ = state;
  const DEVICE_POWER_STATE device = DeviceStateForSystemState(state);
  // If the system state maps to the current device state, no device request is needed.
  if (device == devicePowerState_) return PassPowerDown(irp, TRUE, TRUE);
  // Marking the transition makes Ready false, so new requests go through MustHold while the device
  // powers down.
  MarkTransition(device);
  if (powerPolicy_.setPower & 0x08) CancelCurrentIrp();
  if (powerPolicy_.setPower & 0x04) CancelDeviceQueue();
  // The wait for power-idle is made only from D0 and gives up this request's count. The count is
  // taken back below, so the callback of the device request can give it back through
  // PassPowerDown.
  const BOOLEAN waitForIdle = (powerPolicy_.setPower & 0x10) && devicePowerState_ == PowerDeviceD0;
  if (waitForIdle) WaitForPowerIdleWithoutCount(powerPolicy_.setPowerTimeout, (powerPolicy_.setPower & 0x40) != 0);
  // Wait-wake is armed if the new system state still allows waking, and cancelled if that state is
  // deeper than SystemWake.
  if (powerPolicy_.general & kPowerWaitWakeEnabled) {
    if ((powerPolicy_.waitWake & kWaitWakeArmAtSystemPowerDown) && waitWakeIrp_ == nullptr &&
        state <= capabilities_.SystemWake) {
      POWER_STATE none{};
      RequestPowerIrp(IRP_MN_WAIT_WAKE, none, nullptr, nullptr);
    }
    if (state > capabilities_.SystemWake) CancelWaitWake();
  }
  if (waitForIdle) IncrementIoCount();

  NTSTATUS status = STATUS_INSUFFICIENT_RESOURCES;
  // The context keeps the previous system state so the callback can restore it when the device
  // refuses to power down.
  auto* context = static_cast<SystemPowerContext*>(PoolNew(sizeof(SystemPowerContext)));
  if (context != nullptr) {
    *context = SystemPowerContext{this, irp, previous};
    IoMarkIrpPending(irp);
    POWER_STATE power;
    power.DeviceState = device;
    // The request is sent to the physical device object, so the device request travels the whole
    // stack and SystemPowerDownDeviceThunk runs when it ends.
    status = PoRequestPowerIrp(physicalDevice_, IRP_MN_SET_POWER, power, SystemPowerDownDeviceThunk, context, nullptr);
    // The callback finishes the system request.
    if (NT_SUCCESS(status)) return STATUS_PENDING;
    PoolDelete(context);
    // Not pending after all: the request ends here with the failure.
    IoGetCurrentIrpStackLocation(irp)->Control &= ~UCHAR(SL_PENDING_RETURNED);
  }
  // On failure the old system state and the marks come back, the next power request is started,
  // and the system request fails with its count given back.
  systemPowerState_ = previous;
  ClearPowerStateBits(kPowerToD3 | kPowerToD1D2);
  PoStartNextPowerIrp(irp);
  return Complete(irp, status);
}

NTSTATUS PnpPowerDevice::PowerQuery(PIRP irp) {
  NTSTATUS status = OnQueryPower(irp);
  if (!(powerPolicy_.general & kPowerProcessMinors) || !(powerPolicy_.minor & 0x02)) return status;
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  BOOLEAN counted = TRUE;
  // A device query only marks a deeper transition, or clears the marks for a shallower one, and
  // then passes down.
  if (stack->Parameters.Power.Type == DevicePowerState) {
    const DEVICE_POWER_STATE state = stack->Parameters.Power.State.DeviceState;
    if (state > devicePowerState_)
      MarkTransition(state);
    else if (state < devicePowerState_)
      ClearPowerStateBits(kPowerToD3 | kPowerToD1D2);
  } else if (stack->Parameters.Power.State.SystemState > systemPowerState_) {
    const SYSTEM_POWER_STATE state = stack->Parameters.Power.State.SystemState;
    const ULONG policy = powerPolicy_.queryPower;
    // The query is refused when a recorded wait-wake could not wake from that system state. It is
    // also refused, as queryPower asks, while handles are open or while more than two counts
    // exist: the device's own count and this query's make two, so any third means something else
    // is outstanding.
    if ((powerPolicy_.general & kPowerWaitWakeEnabled) && waitWakeIrp_ != nullptr && state > capabilities_.SystemWake) {
      status = STATUS_INVALID_DEVICE_STATE;
    } else if (((policy & 0x01) && openHandles_ > 0) || ((policy & 0x02) && IoCount() > 2)) {
      status = STATUS_DEVICE_BUSY;
    } else {
      const DEVICE_POWER_STATE device = DeviceStateForSystemState(state);
      if (device > devicePowerState_) MarkTransition(device);
      // The wait gives up the query's count, so the query is then completed or passed down
      // uncounted.
      if ((policy & 0x10) && devicePowerState_ == PowerDeviceD0) {
        WaitForPowerIdleWithoutCount(powerPolicy_.queryPowerTimeout, (policy & 0x40) != 0);
        counted = FALSE;
      }
    }
  }
  // The next power request is started here once, so PassPowerDown is told not to start it again.
  PoStartNextPowerIrp(irp);
  if (status != STATUS_SUCCESS) return Complete(irp, status, counted);
  return PassPowerDown(irp, FALSE, counted);
}

// ---------------------------------------------------------------------------
// Completion routines of power requests passed down

NTSTATUS NTAPI PnpPowerDevice::DevicePowerUpThunk(PDEVICE_OBJECT, PIRP irp, PVOID context) {
  return static_cast<PnpPowerDevice*>(context)->DevicePowerUpComplete(irp);
}

NTSTATUS PnpPowerDevice::DevicePowerUpComplete(PIRP irp) {
  // Propagates the pending flag up, as a completion routine that does not stop completion must.
  if (irp->PendingReturned) IoMarkIrpPending(irp);
  if (NT_SUCCESS(irp->IoStatus.Status)) {
    const DEVICE_POWER_STATE state = IoGetCurrentIrpStackLocation(irp)->Parameters.Power.State.DeviceState;
    // Only a successful power-up calls the hook and records the state taken from the request. Held
    // requests are dispatched again on reaching D0 when the policy asks.
    OnDevicePowerUp(irp);
    SetDevicePowerState(state);
    ClearPowerStateBits(kPowerToD3 | kPowerToD1D2);
    if ((powerPolicy_.hold & kPowerHoldReleaseAtD0) && state == PowerDeviceD0) ReleaseHeldIrps(FALSE);
  }
  // A power-up that failed below leaves the device in its old state.
  PoStartNextPowerIrp(irp);
  // The power-up's count is given back here, and STATUS_SUCCESS lets completion continue upward.
  DecrementIoCount();
  return STATUS_SUCCESS;
}

NTSTATUS NTAPI PnpPowerDevice::SystemSetPowerThunk(PDEVICE_OBJECT, PIRP irp, PVOID context) {
  return static_cast<PnpPowerDevice*>(context)->SystemSetPowerPassedComplete(irp);
}

NTSTATUS PnpPowerDevice::SystemSetPowerPassedComplete(PIRP irp) {
  NTSTATUS status = irp->IoStatus.Status;
  if (NT_SUCCESS(status)) {
    systemPowerState_ = IoGetCurrentIrpStackLocation(irp)->Parameters.Power.State.SystemState;
    // A device power-up is asked for when the policy wants one after the system wakes, or when
    // requests are waiting in held_.
    if ((powerPolicy_.general & kPowerUpAfterSystemPowerUp) || !held_.IsEmpty()) {
      auto* context = static_cast<SystemPowerContext*>(PoolNew(sizeof(SystemPowerContext)));
      if (context == nullptr) {
        status = STATUS_INSUFFICIENT_RESOURCES;
      } else {
        *context = SystemPowerContext{this, irp, systemPowerState_};
        POWER_STATE power;
        // The device state is the capabilities entry for the working system state, or the current
        // state when that entry is not D0 to D3.
        power.DeviceState = DeviceStateForSystemState(PowerSystemWorking);
        status = PoRequestPowerIrp(physicalDevice_, IRP_MN_SET_POWER, power, SystemPowerUpDeviceThunk, context, nullptr);
        // The callback finishes the system request.
        if (NT_SUCCESS(status)) return STATUS_MORE_PROCESSING_REQUIRED;
        PoolDelete(context);
      }
    }
  }
  // Without a device request the system request finishes here. A failed allocation or request
  // replaces its success with that failure.
  PoStartNextPowerIrp(irp);
  irp->IoStatus.Status = status;
  DecrementIoCount();
  return STATUS_SUCCESS;
}

NTSTATUS NTAPI PnpPowerDevice::WaitWakePassedThunk(PDEVICE_OBJECT, PIRP irp, PVOID context) {
  return static_cast<PnpPowerDevice*>(context)->WaitWakePassedComplete(irp);
}

NTSTATUS PnpPowerDevice::WaitWakePassedComplete(PIRP irp) {
  if (irp->PendingReturned) IoMarkIrpPending(irp);
  // Runs for every outcome of the wait-wake request and gives back the count that request kept
  // while armed.
  ClearPowerStateBits(kPowerWaitWakeArmed);
  DecrementIoCount();
  return STATUS_SUCCESS;
}

// ---------------------------------------------------------------------------
// Device requests of system requests

VOID NTAPI PnpPowerDevice::SystemPowerUpDeviceThunk(PDEVICE_OBJECT, UCHAR, POWER_STATE state, PVOID context,
                                                    PIO_STATUS_BLOCK status) {
  static_cast<SystemPowerContext*>(context)->device->SystemPowerUpDeviceDone(context, state.DeviceState, status);
}

VOID PnpPowerDevice::SystemPowerUpDeviceDone(PVOID context, DEVICE_POWER_STATE state, PIO_STATUS_BLOCK status) {
  // The context is freed before the system request is completed with the device request's status.
  // The marks are cleared only when the device reached D0.
  PIRP systemIrp = static_cast<SystemPowerContext*>(context)->systemIrp;
  PoolDelete(context);
  if (state == PowerDeviceD0) ClearPowerStateBits(kPowerToD3 | kPowerToD1D2);
  PoStartNextPowerIrp(systemIrp);
  Complete(systemIrp, status->Status);
}

VOID NTAPI PnpPowerDevice::SystemPowerDownDeviceThunk(PDEVICE_OBJECT, UCHAR, POWER_STATE, PVOID context,
                                                      PIO_STATUS_BLOCK status) {
  static_cast<SystemPowerContext*>(context)->device->SystemPowerDownDeviceDone(context, status);
}

VOID PnpPowerDevice::SystemPowerDownDeviceDone(PVOID context, PIO_STATUS_BLOCK status) {
  // The context is copied before it is freed. On success the system request passes down counted,
  // without starting the next power request again.
  const SystemPowerContext request = *static_cast<SystemPowerContext*>(context);
  PoolDelete(context);
  PoStartNextPowerIrp(request.systemIrp);
  if (NT_SUCCESS(status->Status)) {
    PassPowerDown(request.systemIrp, FALSE, TRUE);
    return;
  }
  // The device did not go down, so neither does the system as far as this
  // device knows.
  systemPowerState_ = request.previousSystemState;
  ClearPowerStateBits(kPowerToD3 | kPowerToD1D2);
  Complete(request.systemIrp, status->Status);
}

// ---------------------------------------------------------------------------
// Power requests of the driver

NTSTATUS PnpPowerDevice::RequestPowerIrpAndWait(UCHAR minor, POWER_STATE state, ::PowerRequestCallback callback) {
  // The wait on a stack event needs IRQL at most APC_LEVEL.
  if (KeGetCurrentIrql() > APC_LEVEL) return STATUS_UNSUCCESSFUL;
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  NTSTATUS result = STATUS_UNSUCCESSFUL;
  auto* context = static_cast<OwnPowerContext*>(PoolNew(sizeof(OwnPowerContext)));
  if (context == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  *context = OwnPowerContext{this, &event, &result, callback, nullptr};
  const NTSTATUS status = PoRequestPowerIrp(physicalDevice_, minor, state, PowerRequestCallback, context, nullptr);
  // PoRequestPowerIrp returns STATUS_PENDING when the request was sent and the callback will run.
  // Any other status means the callback will not run, so the context is freed here and that status
  // returned.
  if (status != STATUS_PENDING) {
    PoolDelete(context);
    return status;
  }
  KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
  // The request's own status, not the wait's.
  return result;
}

NTSTATUS PnpPowerDevice::RequestPowerIrp(UCHAR minor, POWER_STATE state, ::PowerRequestCallback callback,
                                         PVOID callerContext) {
  auto* context = static_cast<OwnPowerContext*>(PoolNew(sizeof(OwnPowerContext)));
  if (context == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  *context = OwnPowerContext{this, nullptr, nullptr, callback, callerContext};
  // For other minors the context is freed only when the request could not be sent, since otherwise
  // the callback frees it.
  if (minor != IRP_MN_WAIT_WAKE) {
    const NTSTATUS status = PoRequestPowerIrp(physicalDevice_, minor, state, PowerRequestCallback, context, nullptr);
    if (!NT_SUCCESS(status)) PoolDelete(context);
    return status;
  }
  // The marker claims waitWakeIrp_ atomically, so only one wait-wake is requested at a time and a
  // second caller gets STATUS_DEVICE_BUSY.
  if (InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&waitWakeIrp_), kWaitWakeRequesting,
                                        nullptr) != nullptr) {
    PoolDelete(context);
    return STATUS_DEVICE_BUSY;
  }
  // The wake state is always the capabilities' SystemWake, whatever the caller passed.
  state.SystemState = capabilities_.SystemWake;
  PIRP irp = nullptr;
  const NTSTATUS status = PoRequestPowerIrp(physicalDevice_, minor, state, WaitWakeCallback, context, &irp);
  // Remembered unless its callback has already run (and forgotten it).
  InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&waitWakeIrp_),
                                    NT_SUCCESS(status) ? irp : nullptr, kWaitWakeRequesting);
  if (!NT_SUCCESS(status)) PoolDelete(context);
  return status;
}

VOID NTAPI PnpPowerDevice::PowerRequestCallback(PDEVICE_OBJECT device, UCHAR minor, POWER_STATE state, PVOID context,
                                                PIO_STATUS_BLOCK status) {
  static_cast<OwnPowerContext*>(context)->device->PowerRequestComplete(device, minor, state, context, status);
}

VOID PnpPowerDevice::PowerRequestComplete(PDEVICE_OBJECT device, UCHAR minor, POWER_STATE state, PVOID context,
                                          PIO_STATUS_BLOCK status) {
  // The context is copied before it is freed. The caller's callback runs first, then the status is
  // stored and the event set, so a waiter reads result only after it is written.
  const OwnPowerContext request = *static_cast<OwnPowerContext*>(context);
  PoolDelete(context);
  if (request.callback != nullptr) request.callback(device, minor, state, request.context, status);
  if (request.result != nullptr) *request.result = status->Status;
  if (request.event != nullptr) KeSetEvent(request.event, IO_NO_INCREMENT, FALSE);
}

VOID NTAPI PnpPowerDevice::WaitWakeCallback(PDEVICE_OBJECT device, UCHAR minor, POWER_STATE state, PVOID context,
                                            PIO_STATUS_BLOCK status) {
  static_cast<OwnPowerContext*>(context)->device->WaitWakeComplete(device, minor, state, context, status);
}

VOID PnpPowerDevice::WaitWakeComplete(PDEVICE_OBJECT device, UCHAR minor, POWER_STATE state, PVOID context,
                                      PIO_STATUS_BLOCK status) {
  const OwnPowerContext request = *static_cast<OwnPowerContext*>(context);
  PoolDelete(context);
  if (request.callback != nullptr) request.callback(device, minor, state, request.context, status);
  // The recorded request is forgotten before a successful wake asks for D0 without waiting, so a
  // new wait-wake can be requested.
  InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&waitWakeIrp_), nullptr);
  if (NT_SUCCESS(status->Status)) {
    POWER_STATE up;
    up.DeviceState = PowerDeviceD0;
    RequestPowerIrp(IRP_MN_SET_POWER, up, nullptr, nullptr);
  }
}

VOID PnpPowerDevice::CancelWaitWake() {
  PIRP irp = waitWakeIrp_;
  // Cancels only a recorded request while the armed mark is set; the marker means the request is
  // still being asked for and has no IRP yet.
  if ((PowerStateBits() & kPowerWaitWakeArmed) && irp != nullptr && irp != kWaitWakeRequesting) IoCancelIrp(irp);
}

// ---------------------------------------------------------------------------
// Power sequence

namespace {

struct SequenceWait {
  // Lives on the stack of QueryPowerSequence, whose wait keeps it alive until the completion
  // routine has written it.
  KEVENT event;
  NTSTATUS status;
};

NTSTATUS NTAPI SequenceAnswered(PDEVICE_OBJECT, PIRP irp, PVOID context) {
  auto* wait = static_cast<SequenceWait*>(context);
  wait->status = irp->IoStatus.Status;
  KeSetEvent(&wait->event, IO_NO_INCREMENT, FALSE);
  // Stops completion so the request, which this driver allocated, stays the driver's to free after
  // the wait.
  return STATUS_MORE_PROCESSING_REQUIRED;
}

}  // namespace

NTSTATUS PnpPowerDevice::QueryPowerSequence(PowerSequenceCounts* counts) {
  if (KeGetCurrentIrql() > APC_LEVEL) return STATUS_NOT_SUPPORTED;
  if (!HasLower()) return STATUS_NOT_SUPPORTED;
  PDEVICE_OBJECT below = lower_->Device();
  // The request is sized for the stack below only; it is built in the location the device below
  // reads, where the completion routine is set too.
  PIRP irp = IoAllocateIrp(below->StackSize, FALSE);
  if (irp == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  POWER_SEQUENCE sequence = {0, 0, 0};
  SequenceWait wait;
  KeInitializeEvent(&wait.event, NotificationEvent, FALSE);
  wait.status = STATUS_NOT_SUPPORTED;
  // Power requests a driver allocates start with STATUS_NOT_SUPPORTED.
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
  PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
  next->MajorFunction = IRP_MJ_POWER;
  next->MinorFunction = IRP_MN_POWER_SEQUENCE;
  next->Parameters.PowerSequence.PowerSequence = &sequence;
  IoSetCompletionRoutine(irp, SequenceAnswered, &wait, TRUE, TRUE, TRUE);
  PoCallDriver(below, irp);
  // Waits without a timeout until the completion routine sets the event.
  KeWaitForSingleObject(&wait.event, Executive, KernelMode, FALSE, nullptr);
  // The counts change only on success; otherwise they keep their earlier values.
  if (NT_SUCCESS(wait.status)) {
    counts->d1 = sequence.SequenceD1;
    counts->d2 = sequence.SequenceD2;
    counts->d3 = sequence.SequenceD3;
  }
  IoFreeIrp(irp);
  return wait.status;
}
