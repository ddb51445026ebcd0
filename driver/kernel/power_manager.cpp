// The power manager: device power states that drivers report, the power
// requests that it sends (system requests of the test bench, device requests
// that drivers ask for), how often each driver started the next power request
// for each of them, and the bus driver's answer to power requests at the
// physical device objects (success, a configured failure, or a wait-wake that
// stays pending until the device wakes or the request is cancelled).
#include <algorithm>
#include <map>

#include "kernel_internal.h"

namespace qvk {
namespace {

using namespace internal;

// A configured answer: a request at the PDO whose minor, type and state all match gets this status
// instead of the normal bus answer.
struct LowerFailure {
  UCHAR minor;
  POWER_STATE_TYPE type;
  ULONG state;
  NTSTATUS status;
};

// What the bus keeps per physical device object.
struct BusPowerData {
  std::vector<LowerFailure> failures;
  PIRP waitWake = nullptr;  // the pending wait-wake request
  // Indexed by state minus PowerDeviceD1, and counted only for device SET_POWER requests that no
  // failure rule caught.
  ULONG sequence[3] = {0, 0, 0};  // times the device entered D1, D2, D3
};

// A power request that the power manager built, while it is under way.
struct Tracked {
  UCHAR minor;
  POWER_STATE_TYPE type;
  ULONG state;
  // Per device object, the number of PoStartNextPowerIrp calls made while this request was at that
  // device's stack location.
  std::vector<std::pair<PDEVICE_OBJECT, unsigned>> startNext;
};

// Shared by every power call and guarded by lock. The journal keeps events in order, tracked holds
// the requests this file built until they complete, bus holds per-PDO data, and startNextTotal
// counts every PoStartNextPowerIrp call, tracked or not.
struct PowerState {
  std::mutex lock;
  std::vector<PowerEvent> journal;
  std::map<PIRP, Tracked> tracked;
  std::map<PDEVICE_OBJECT, BusPowerData> bus;
  unsigned startNextTotal = 0;
};

PowerState& Power() {
  static PowerState* state = new PowerState;
  return *state;
}

void Journal(PowerEvent event) {
  PowerState& p = Power();
  std::lock_guard<std::mutex> guard(p.lock);
  p.journal.push_back(std::move(event));
}

// Must run before the request is sent, so that PoStartNextPowerIrp calls made while drivers
// dispatch it find the entry.
void Track(PIRP irp, UCHAR minor, POWER_STATE_TYPE type, ULONG state) {
  PowerState& p = Power();
  std::lock_guard<std::mutex> guard(p.lock);
  p.tracked[irp] = Tracked{minor, type, state, {}};
}

// Ends the tracking of a request that completed at the top of its stack.
void Finish(PIRP irp) {
  // Requests that were never tracked are ignored. Status and PendingReturned are read from the IRP
  // here, so this must run before the IRP is freed.
  PowerState& p = Power();
  std::lock_guard<std::mutex> guard(p.lock);
  auto entry = p.tracked.find(irp);
  if (entry == p.tracked.end()) return;
  const Tracked& t = entry->second;
  PowerEvent event{PowerEvent::Finished, nullptr, t.minor, t.type, t.state, irp->IoStatus.Status, t.startNext};
  event.pendingReturned = irp->PendingReturned != FALSE;
  p.journal.push_back(std::move(event));
  p.tracked.erase(entry);
}

// Enum values start at 1 for D0 and S0, hence the minus one. Example: PowerDeviceD3 (4) gives "D3"
// and a device state of 0 gives "D?0"; system states run from PowerSystemWorking "S0" to
// PowerSystemShutdown "S5".
std::string StateName(POWER_STATE_TYPE type, ULONG state) {
  if (type == DevicePowerState)
    return state >= PowerDeviceD0 && state <= PowerDeviceD3 ? "D" + std::to_string(state - 1) : "D?" + std::to_string(state);
  return state >= PowerSystemWorking && state <= PowerSystemShutdown ? "S" + std::to_string(state - 1)
                                                                     : "S?" + std::to_string(state);
}

std::string MinorName(UCHAR minor) {
  switch (minor) {
    case IRP_MN_WAIT_WAKE: return "WAIT_WAKE";
    case IRP_MN_POWER_SEQUENCE: return "POWER_SEQUENCE";
    case IRP_MN_SET_POWER: return "SET_POWER";
    case IRP_MN_QUERY_POWER: return "QUERY_POWER";
    default: return "minor " + std::to_string(minor);
  }
}

// Eight upper-case hex digits, for example STATUS_PENDING becomes "0x00000103".
std::string StatusText(NTSTATUS status) {
  char text[16];
  snprintf(text, sizeof text, "0x%08X", unsigned(status));
  return text;
}

// Allocated from pool by PoRequestPowerIrp and released by PowerRequestDone once the caller's
// callback has run.
struct PowerRequestContext {
  PREQUEST_POWER_COMPLETE callback;
  PVOID context;
  PDEVICE_OBJECT target;
  UCHAR minor;
  POWER_STATE state;
};

// The power manager's completion routine of a device request it was asked for.
NTSTATUS PowerRequestDone(PDEVICE_OBJECT, PIRP Irp, PVOID Context) {
  // Finish runs first because it reads the IRP's status. The callback sees the IRP's IoStatus
  // while the IRP is still allocated, and the IRP is freed afterwards, so the completion routine
  // returns STATUS_MORE_PROCESSING_REQUIRED to stop completion from touching the freed IRP.
  auto* request = static_cast<PowerRequestContext*>(Context);
  Finish(Irp);
  if (request->callback != nullptr)
    request->callback(request->target, request->minor, request->state, request->context, &Irp->IoStatus);
  ExFreePool(request);
  IoFreeIrp(Irp);
  return STATUS_MORE_PROCESSING_REQUIRED;
}

// The completion of a system request that the test bench sent.
struct SystemRequestState {
  // Lives on SendSystemPowerRequest's stack, which stays valid because that function waits on
  // event until the completion routine signals it.
  KEVENT event;
  IO_STATUS_BLOCK iosb{};
};

NTSTATUS SystemRequestDone(PDEVICE_OBJECT, PIRP Irp, PVOID Context) {
  auto* state = static_cast<SystemRequestState*>(Context);
  Finish(Irp);
  {
    // Copied under DispatcherLock, the same lock the sender holds when it reads the status.
    std::lock_guard<std::mutex> guard(DispatcherLock());
    state->iosb = Irp->IoStatus;
  }
  IoFreeIrp(Irp);
  // Signalled last: once the event is set the waiting sender can return and its stack frame, which
  // holds state, is gone.
  KeSetEvent(&state->event, IO_NO_INCREMENT, FALSE);
  return STATUS_MORE_PROCESSING_REQUIRED;
}

// Cancel routines are entered holding the cancel spin lock, so it is released first. waitWake is
// cleared only if it still names this IRP.
VOID CancelWaitWake(PDEVICE_OBJECT device, PIRP Irp) {
  IoReleaseCancelSpinLock(Irp->CancelIrql);
  {
    PowerState& p = Power();
    std::lock_guard<std::mutex> guard(p.lock);
    auto data = p.bus.find(device);
    if (data != p.bus.end() && data->second.waitWake == Irp) data->second.waitWake = nullptr;
  }
  Irp->IoStatus.Status = STATUS_CANCELLED;
  Irp->IoStatus.Information = 0;
  IoCompleteRequest(Irp, IO_NO_INCREMENT);
}

}  // namespace

// Example: a Lower event for SET_POWER to PowerDeviceD3 with STATUS_SUCCESS reads "lower SET_POWER
// D3 0x00000000".
std::string PowerEvent::Text() const {
  switch (kind) {
    case Reported:
      return "report " + StateName(type, state);
    case Requested:
      return "request " + MinorName(minor) + " " + StateName(type, state);
    case System:
      return "system " + MinorName(minor) + " " + StateName(type, state);
    case Lower:
      return "lower " + MinorName(minor) + " " + StateName(type, state) +
             (status == STATUS_PENDING ? " pending" : " " + StatusText(status));
    case Finished:
      return "done " + MinorName(minor) + " " + StateName(type, state) + " " + StatusText(status);
  }
  return "?";
}

// Returns 0 for a device that never called PoStartNextPowerIrp for this request.
unsigned PowerEvent::StartNextBy(PDEVICE_OBJECT by) const {
  for (const auto& [d, n] : startNext)
    if (d == by) return n;
  return 0;
}

std::vector<PowerEvent> PowerJournal() {
  PowerState& p = Power();
  std::lock_guard<std::mutex> guard(p.lock);
  return p.journal;
}

// Formats a snapshot, so the power lock is not held while the text is built.
std::vector<std::string> PowerJournalText() {
  std::vector<std::string> text;
  for (const auto& e : PowerJournal()) text.push_back(e.Text());
  return text;
}

void ClearPowerJournal() {
  PowerState& p = Power();
  std::lock_guard<std::mutex> guard(p.lock);
  p.journal.clear();
}

DEVICE_POWER_STATE ReportedDevicePowerState(PDEVICE_OBJECT device) {
  std::lock_guard<std::mutex> guard(DispatcherLock());
  return DataOf(device)->reportedPower;
}

unsigned StartNextPowerIrpCount() {
  PowerState& p = Power();
  std::lock_guard<std::mutex> guard(p.lock);
  return p.startNextTotal;
}

NTSTATUS SendSystemPowerRequest(PDEVICE_OBJECT pdo, UCHAR minor, SYSTEM_POWER_STATE state, POWER_ACTION action) {
  // Passive level only, because the call blocks until the request completes.
  RequireIrqlAtMost(PASSIVE_LEVEL, "a system power request");
  PDEVICE_OBJECT top = IoGetAttachedDevice(pdo);
  PIRP irp = IoAllocateIrp(top->StackSize, FALSE);
  if (irp == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  SystemRequestState done;
  KeInitializeEvent(&done.event, NotificationEvent, FALSE);
  // The bus answer starts from this status and keeps it for minors it does not handle, so such a
  // request comes back STATUS_NOT_SUPPORTED unless a driver changes it.
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
  PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
  stack->MajorFunction = IRP_MJ_POWER;
  stack->MinorFunction = minor;
  stack->Parameters.Power.Type = SystemPowerState;
  stack->Parameters.Power.State.SystemState = state;
  stack->Parameters.Power.ShutdownType = action;
  // Set on the next stack location so that it runs when the top driver completes the request; the
  // IRP is then freed inside SystemRequestDone.
  IoSetCompletionRoutine(irp, SystemRequestDone, &done, TRUE, TRUE, TRUE);
  Journal(PowerEvent{PowerEvent::System, pdo, minor, SystemPowerState, ULONG(state), STATUS_PENDING, {}});
  Track(irp, minor, SystemPowerState, ULONG(state));
  PoCallDriver(top, irp);
  // PoCallDriver's return value is ignored; the result comes only from the status copied at
  // completion.
  KeWaitForSingleObject(&done.event, Executive, KernelMode, FALSE, nullptr);
  std::lock_guard<std::mutex> guard(DispatcherLock());
  return done.iosb.Status;
}

void FailLowerPowerRequests(PDEVICE_OBJECT pdo, UCHAR minor, POWER_STATE_TYPE type, ULONG state, NTSTATUS status) {
  PowerState& p = Power();
  std::lock_guard<std::mutex> guard(p.lock);
  // Adds a rule without removing earlier ones; operator[] creates the PDO's entry when it is
  // missing.
  p.bus[pdo].failures.push_back(LowerFailure{minor, type, state, status});
}

void ClearLowerPowerFailures(PDEVICE_OBJECT pdo) {
  PowerState& p = Power();
  std::lock_guard<std::mutex> guard(p.lock);
  p.bus[pdo].failures.clear();
}

// Completes the pending wait-wake with success. Returns false when none is pending or when its
// cancel routine has already been taken.
bool SignalWake(PDEVICE_OBJECT pdo) {
  PIRP irp = nullptr;
  {
    PowerState& p = Power();
    std::lock_guard<std::mutex> guard(p.lock);
    auto data = p.bus.find(pdo);
    if (data == p.bus.end() || data->second.waitWake == nullptr) return false;
    irp = data->second.waitWake;
    // A request whose cancel routine has already been taken is being cancelled.
    if (IoSetCancelRoutine(irp, nullptr) == nullptr) return false;
    data->second.waitWake = nullptr;
  }
  // Completed after the power lock is released, because completion can reach Finish, which takes
  // that same non-recursive lock.
  irp->IoStatus.Status = STATUS_SUCCESS;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return true;
}

bool WaitWakePending(PDEVICE_OBJECT pdo) {
  PowerState& p = Power();
  std::lock_guard<std::mutex> guard(p.lock);
  auto data = p.bus.find(pdo);
  return data != p.bus.end() && data->second.waitWake != nullptr;
}

// Answers as the bus driver at pdo. For minors other than SET_POWER, QUERY_POWER and WAIT_WAKE,
// type stays DevicePowerState with state 0, which is what failure rules and the journal see.
NTSTATUS BusPowerAnswer(PDEVICE_OBJECT pdo, PIRP Irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
  const UCHAR minor = stack->MinorFunction;
  POWER_STATE_TYPE type = DevicePowerState;
  ULONG state = 0;
  if (minor == IRP_MN_SET_POWER || minor == IRP_MN_QUERY_POWER) {
    type = stack->Parameters.Power.Type;
    state = type == DevicePowerState ? ULONG(stack->Parameters.Power.State.DeviceState)
                                     : ULONG(stack->Parameters.Power.State.SystemState);
  } else if (minor == IRP_MN_WAIT_WAKE) {
    type = SystemPowerState;
    state = ULONG(stack->Parameters.WaitWake.PowerState);
  }
  // Called while the request is at pdo's stack location, so the count goes to pdo.
  PoStartNextPowerIrp(Irp);
  NTSTATUS status = Irp->IoStatus.Status;
  PowerState& p = Power();
  std::unique_lock<std::mutex> guard(p.lock);
  BusPowerData& data = p.bus[pdo];
  bool failed = false;
  // Every rule is checked, so when several match, the last one added decides the status.
  for (const auto& f : data.failures) {
    if (f.minor == minor && f.type == type && f.state == state) {
      status = f.status;
      failed = true;
    }
  }
  if (!failed) {
    switch (minor) {
      case IRP_MN_SET_POWER:
        // Example: SET_POWER to PowerDeviceD2 increments sequence[1].
        if (type == DevicePowerState && state >= PowerDeviceD1 && state <= PowerDeviceD3) ++data.sequence[state - PowerDeviceD1];
        status = STATUS_SUCCESS;
        break;
      case IRP_MN_QUERY_POWER:
        status = STATUS_SUCCESS;
        break;
      case IRP_MN_POWER_SEQUENCE: {
        PPOWER_SEQUENCE sequence = stack->Parameters.PowerSequence.PowerSequence;
        sequence->SequenceD1 = data.sequence[0];
        sequence->SequenceD2 = data.sequence[1];
        sequence->SequenceD3 = data.sequence[2];
        status = STATUS_SUCCESS;
        break;
      }
      case IRP_MN_WAIT_WAKE:
        // A second wait-wake while one is pending is refused with STATUS_DEVICE_BUSY.
        if (data.waitWake != nullptr) {
          status = STATUS_DEVICE_BUSY;
          break;
        }
        status = STATUS_PENDING;
        break;
      default:
        break;
    }
  }
  // Records the device power state that the device attached directly above pdo reported, or
  // PowerDeviceUnspecified when nothing is attached.
  const DEVICE_POWER_STATE above =
      pdo->AttachedDevice != nullptr ? DataOf(pdo->AttachedDevice)->reportedPower : PowerDeviceUnspecified;
  p.journal.push_back(PowerEvent{PowerEvent::Lower, pdo, minor, type, state, status, {}, above});
  if (status == STATUS_PENDING) {
    // The wait-wake stays with the bus until the device wakes or it is cancelled.
    IoMarkIrpPending(Irp);
    data.waitWake = Irp;
    // The power lock is released before the cancel spin lock is taken, and before CancelWaitWake
    // can run, because that routine takes the power lock itself.
    guard.unlock();
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    IoSetCancelRoutine(Irp, CancelWaitWake);
    // When the IRP was cancelled before the routine was set and the routine is taken back here,
    // this code completes it; when taking it back yields null, CancelWaitWake already owns the
    // completion.
    const bool cancelled = Irp->Cancel && IoSetCancelRoutine(Irp, nullptr) != nullptr;
    IoReleaseCancelSpinLock(irql);
    if (cancelled) {
      {
        std::lock_guard<std::mutex> again(p.lock);
        p.bus[pdo].waitWake = nullptr;
      }
      Irp->IoStatus.Status = STATUS_CANCELLED;
      IoCompleteRequest(Irp, IO_NO_INCREMENT);
    }
    // STATUS_PENDING is returned in every case on this path, matching IoMarkIrpPending even when
    // the IRP was already completed as cancelled.
    return STATUS_PENDING;
  }
  guard.unlock();
  Irp->IoStatus.Status = status;
  IoCompleteRequest(Irp, IO_NO_INCREMENT);
  return status;
}

namespace internal {

void ResetPower() {
  PowerState& p = Power();
  std::lock_guard<std::mutex> guard(p.lock);
  p.journal.clear();
  p.startNextTotal = 0;
  // Entries that hold a pending wait-wake are kept, because SignalWake and CancelWaitWake still
  // reach that IRP through them; the other entries are dropped together with their D1 to D3
  // counts. Tracked requests are not touched.
  std::erase_if(p.bus, [](const auto& entry) { return entry.second.waitWake == nullptr; });
  for (auto& [pdo, data] : p.bus) data.failures.clear();
}

// Drops the PDO's failure rules, counts and any pending wait-wake pointer.
void ForgetPowerData(PDEVICE_OBJECT device) {
  PowerState& p = Power();
  std::lock_guard<std::mutex> guard(p.lock);
  p.bus.erase(device);
}

}  // namespace internal
}  // namespace qvk

using namespace qvk;
using namespace qvk::internal;

extern "C" {

// Only device states are stored and returned as the previous state; for a system state, previous
// stays zeroed and the report is only journalled.
POWER_STATE PoSetPowerState(PDEVICE_OBJECT DeviceObject, POWER_STATE_TYPE Type, POWER_STATE State) {
  RequireIrqlAtMost(DISPATCH_LEVEL, "PoSetPowerState");
  POWER_STATE previous{};
  {
    std::lock_guard<std::mutex> guard(DispatcherLock());
    if (Type == DevicePowerState) {
      previous.DeviceState = DataOf(DeviceObject)->reportedPower;
      DataOf(DeviceObject)->reportedPower = State.DeviceState;
    }
  }
  const ULONG value = Type == DevicePowerState ? ULONG(State.DeviceState) : ULONG(State.SystemState);
  Journal(PowerEvent{PowerEvent::Reported, DeviceObject, 0, Type, value, STATUS_SUCCESS, {}});
  return previous;
}

// Checks the next stack location because the caller fills that location in before the call.
NTSTATUS PoCallDriver(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
  if (IoGetNextIrpStackLocation(Irp)->MajorFunction != IRP_MJ_POWER)
    BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "PoCallDriver with a request that is not a power request");
  return IofCallDriver(DeviceObject, Irp);
}

VOID PoStartNextPowerIrp(PIRP Irp) {
  RequireIrqlAtMost(DISPATCH_LEVEL, "PoStartNextPowerIrp");
  // A CurrentLocation above StackCount means that no driver has been handed the IRP yet, as with
  // an IRP just allocated.
  if (Irp->Type != IO_TYPE_IRP || Irp->CurrentLocation > Irp->StackCount)
    BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "PoStartNextPowerIrp with a request that no driver holds",
             ULONG_PTR(Irp));
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
  if (stack->MajorFunction != IRP_MJ_POWER)
    BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "PoStartNextPowerIrp with a request that is not a power request",
             ULONG_PTR(Irp));
  PowerState& p = Power();
  std::lock_guard<std::mutex> guard(p.lock);
  ++p.startNextTotal;
  auto entry = p.tracked.find(Irp);
  if (entry == p.tracked.end()) return;
  auto& counts = entry->second.startNext;
  // The count is kept per device object of the current stack location, so two drivers in the same
  // stack are counted separately.
  auto by = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == stack->DeviceObject; });
  if (by == counts.end())
    counts.emplace_back(stack->DeviceObject, 1);
  else
    ++by->second;
}

NTSTATUS PoRequestPowerIrp(PDEVICE_OBJECT DeviceObject, UCHAR MinorFunction, POWER_STATE PowerState,
                           PREQUEST_POWER_COMPLETE CompletionFunction, PVOID Context, PIRP* Irp) {
  RequireIrqlAtMost(DISPATCH_LEVEL, "PoRequestPowerIrp");
  if (MinorFunction != IRP_MN_SET_POWER && MinorFunction != IRP_MN_QUERY_POWER && MinorFunction != IRP_MN_WAIT_WAKE)
    return STATUS_INVALID_PARAMETER_2;
  // Wait-wake accepts any system state; SET_POWER and QUERY_POWER need D0 to D3. Example:
  // QUERY_POWER with PowerDeviceUnspecified (0) returns STATUS_INVALID_PARAMETER_3.
  if (MinorFunction != IRP_MN_WAIT_WAKE &&
      (PowerState.DeviceState < PowerDeviceD0 || PowerState.DeviceState > PowerDeviceD3))
    return STATUS_INVALID_PARAMETER_3;
  PDEVICE_OBJECT top = IoGetAttachedDevice(DeviceObject);
  auto* request = static_cast<PowerRequestContext*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(PowerRequestContext), TagPower));
  if (request == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  PIRP irp = IoAllocateIrp(top->StackSize, FALSE);
  if (irp == nullptr) {
    // The context is allocated first, so an IRP allocation failure has to release it.
    ExFreePool(request);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  *request = PowerRequestContext{CompletionFunction, Context, DeviceObject, MinorFunction, PowerState};
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
  PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
  stack->MajorFunction = IRP_MJ_POWER;
  stack->MinorFunction = MinorFunction;
  POWER_STATE_TYPE type = DevicePowerState;
  ULONG value = ULONG(PowerState.DeviceState);
  if (MinorFunction == IRP_MN_WAIT_WAKE) {
    stack->Parameters.WaitWake.PowerState = PowerState.SystemState;
    type = SystemPowerState;
    value = ULONG(PowerState.SystemState);
  } else {
    stack->Parameters.Power.Type = DevicePowerState;
    stack->Parameters.Power.State = PowerState;
  }
  IoSetCompletionRoutine(irp, PowerRequestDone, request, TRUE, TRUE, TRUE);
  // Written before sending, because PowerRequestDone frees the IRP at completion, which can
  // already happen inside PoCallDriver.
  if (Irp != nullptr) *Irp = irp;
  Journal(PowerEvent{PowerEvent::Requested, DeviceObject, MinorFunction, type, value, STATUS_PENDING, {}});
  Track(irp, MinorFunction, type, value);
  PoCallDriver(top, irp);
  // The driver's result reaches the caller only through the completion callback.
  return STATUS_PENDING;
}

}  // extern "C"
