// The test bench's view of the user-mode kernel layer: what a debugger, the
// Plug-and-Play manager, an application and a pool tracker would see or do.
// Nothing in the driver uses this header.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nt_api.h"

namespace qvk {

// Builds a pool tag from its four characters as written, e.g. PoolTag("Wdm ").
constexpr ULONG PoolTag(const char (&t)[5]) {
  return ULONG(UCHAR(t[0])) | ULONG(UCHAR(t[1])) << 8 | ULONG(UCHAR(t[2])) << 16 | ULONG(UCHAR(t[3])) << 24;
}
std::string TagText(ULONG tag);

// ---------------------------------------------------------------------------
// Pool

enum class PoolKind { NonPaged, Paged };
PoolKind KindOf(POOL_TYPE type);

struct PoolBlock {
  ULONG tag;
  POOL_TYPE type;
  size_t size;
};

// Blocks allocated and not yet freed, with their tags and pool types.
std::vector<PoolBlock> OutstandingBlocks();
// Number of outstanding blocks with this tag (and, when given, this kind of pool).
size_t OutstandingCount(ULONG tag);
size_t OutstandingCount(ULONG tag, PoolKind kind);
// Every allocation made since the start, in order: tag, pool type and size.
std::vector<PoolBlock> AllocationHistory();
void ClearAllocationHistory();

// Makes the nth allocation from now (1 = the next) that carries the tag fail;
// tag 0 counts every allocation. One-shot.
void FailPoolAllocation(unsigned nth, ULONG tag = 0);
void ClearPoolFailure();
bool PoolFailurePending();

// ---------------------------------------------------------------------------
// Debugger

// Everything DbgPrint has written so far.
std::string DebuggerOutput();
void ClearDebuggerOutput();
// Called with each DbgPrint text, in the printing thread, after it is recorded.
using DebugPrintHook = std::function<void(const std::string&)>;
void SetDebugPrintHook(DebugPrintHook hook);
unsigned BreakpointCount();

// ---------------------------------------------------------------------------
// Registry

void RegistryCreateKey(const std::u16string& path);  // with its parents
void RegistryDeleteKey(const std::u16string& path);  // with its subkeys
bool RegistryKeyExists(const std::u16string& path);
std::vector<std::u16string> RegistryOpenedPaths();  // every path ZwOpenKey/ZwCreateKey was asked for
size_t OpenHandleCount();

// ---------------------------------------------------------------------------
// Object namespace

PDEVICE_OBJECT FindDevice(const std::u16string& name);
std::u16string DeviceName(PDEVICE_OBJECT device);  // "" when unnamed
std::vector<std::u16string> SymbolicLinks();       // link names, in creation order
std::vector<PDEVICE_OBJECT> DriverDevices(PDRIVER_OBJECT driver);  // the driver's device list, in list order

// ---------------------------------------------------------------------------
// Plug-and-Play and power manager

// Creates the driver object, the service key "...\Services\<serviceName>",
// and calls the entry at PASSIVE_LEVEL with that registry path, which the
// kernel frees again once the entry has returned. On failure no driver object
// is left and *driver is null.
NTSTATUS LoadDriver(PDRIVER_INITIALIZE entry, const std::u16string& serviceName, PDRIVER_OBJECT* driver);
// Calls the driver's unload routine and frees the driver object. Returns
// false (and keeps the driver object) when the driver has no unload routine
// or still has device objects after unloading.
bool UnloadDriver(PDRIVER_OBJECT driver);

// A physical device object of the bus below a function driver: named by the
// kernel, initialised, with a default handler that answers Plug-and-Play and
// power requests with success and fails every other request.
PDEVICE_OBJECT CreatePhysicalDevice();
void DeletePhysicalDevice(PDEVICE_OBJECT pdo);
// Replaces the bus's answer for this physical device object. The handler owns
// the request: it completes it or leaves it pending.
using PhysicalDeviceHandler = std::function<NTSTATUS(PDEVICE_OBJECT, PIRP)>;
void SetPhysicalDeviceHandler(PDEVICE_OBJECT pdo, PhysicalDeviceHandler handler);
// The bus's default answer, for a handler that serves only some requests.
NTSTATUS AnswerAsBus(PDEVICE_OBJECT pdo, PIRP irp);

// Calls the driver's AddDevice routine for the physical device object.
NTSTATUS AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo);
// Sends a Plug-and-Play request to the top of the physical device object's
// stack, as the Plug-and-Play manager does, and waits for its status.
NTSTATUS SendPnp(PDEVICE_OBJECT pdo, UCHAR minor);

// ---------------------------------------------------------------------------
// Power manager

// The device power state a driver last reported with PoSetPowerState
// (PowerDeviceUnspecified when none was reported).
DEVICE_POWER_STATE ReportedDevicePowerState(PDEVICE_OBJECT device);
// PoStartNextPowerIrp calls since the last reset, on any request.
unsigned StartNextPowerIrpCount();

// What the power manager saw, in order.
struct PowerEvent {
  enum Kind {
    Reported,   // a driver called PoSetPowerState (device: the reporting device)
    Requested,  // a driver asked for a device request with PoRequestPowerIrp (device: the target)
    System,     // the bench sent a system request (device: the physical device object)
    Lower,      // the bus answered a power request at a physical device object (status: its answer)
    Finished,   // a request of the power manager completed at the top of its stack
  };
  Kind kind;
  PDEVICE_OBJECT device;
  UCHAR minor;                // IRP_MN_SET_POWER, ...
  POWER_STATE_TYPE type;      // SystemPowerState for wait-wake (its system state)
  ULONG state;                // DEVICE_POWER_STATE or SYSTEM_POWER_STATE
  NTSTATUS status;            // Lower: the bus's answer; Finished: the final status
  // Finished: how often each driver of the stack called PoStartNextPowerIrp
  // for the request, by the device object of its stack location.
  std::vector<std::pair<PDEVICE_OBJECT, unsigned>> startNext;
  // Lower: the power state the device directly above had reported by then.
  DEVICE_POWER_STATE reportedAbove = PowerDeviceUnspecified;
  // Finished: whether the top driver had marked the request pending.
  bool pendingReturned = false;

  // "report D3", "request SET_POWER D0", "system QUERY_POWER S3",
  // "lower SET_POWER D3 0x00000000", "lower WAIT_WAKE S3 pending",
  // "done SET_POWER S3 0x00000000" (S0 is the working state, S5 shutdown).
  std::string Text() const;
  unsigned StartNextBy(PDEVICE_OBJECT device) const;
};
std::vector<PowerEvent> PowerJournal();
std::vector<std::string> PowerJournalText();
void ClearPowerJournal();

// Sends a system power request (IRP_MN_QUERY_POWER or IRP_MN_SET_POWER) to
// the top of the physical device's stack and waits until it completes;
// returns its final status.
NTSTATUS SendSystemPowerRequest(PDEVICE_OBJECT pdo, UCHAR minor, SYSTEM_POWER_STATE state,
                                POWER_ACTION action = PowerActionSleep);

// The bus's answer to power requests at a physical device object: it starts
// the next power request, answers set-power and query-power with success,
// power-sequence with the times the device entered D1, D2 and D3, keeps one
// wait-wake pending until SignalWake or its cancellation, and completes any
// other minor with the status it carries. A handler set with
// SetPhysicalDeviceHandler can hand power requests to it.
NTSTATUS BusPowerAnswer(PDEVICE_OBJECT pdo, PIRP irp);
// From now on the bus fails the requests of this minor, type and state (a
// DEVICE_POWER_STATE or SYSTEM_POWER_STATE) with the status.
void FailLowerPowerRequests(PDEVICE_OBJECT pdo, UCHAR minor, POWER_STATE_TYPE type, ULONG state, NTSTATUS status);
void ClearLowerPowerFailures(PDEVICE_OBJECT pdo);
// Completes the pending wait-wake with success; false when none is pending.
bool SignalWake(PDEVICE_OBJECT pdo);
bool WaitWakePending(PDEVICE_OBJECT pdo);

// ---------------------------------------------------------------------------
// The bus's answers to Plug-and-Play requests

// The bus answers IRP_MN_START_DEVICE with this status (success at first).
void SetStartStatus(PDEVICE_OBJECT pdo, NTSTATUS status);
// The bus answers IRP_MN_QUERY_CAPABILITIES with these capabilities (Size,
// Version, Address and UINumber stay as the asker set them).
void SetCapabilities(PDEVICE_OBJECT pdo, const DEVICE_CAPABILITIES& capabilities);
// Plug-and-Play requests of this minor code that reached the physical device
// object since it was made.
unsigned PnpRequestCount(PDEVICE_OBJECT pdo, UCHAR minor);
// Reads, writes and device controls that reach the physical device object
// are left pending and completed with success (Information 0) a moment
// later on the completion thread; without it they fail at once with
// STATUS_INVALID_DEVICE_REQUEST.
void SetTransfersCompleteLater(PDEVICE_OBJECT pdo, bool later);

// ---------------------------------------------------------------------------
// The completion thread: runs work items one after another at DISPATCH_LEVEL.

void RunOnCompletionThread(std::function<void()> work);
// Returns once every item queued so far has run.
void WaitForCompletionThread();

struct DeviceInterface {
  PDEVICE_OBJECT pdo;
  GUID guid;
  std::u16string link;
  bool enabled;
};
std::vector<DeviceInterface> DeviceInterfaces();

// ---------------------------------------------------------------------------
// Applications: handles and requests as the I/O manager builds them.

// Opens a handle on the named device's stack (IRP_MJ_CREATE to the top of the
// stack). Returns null with the status when the create fails.
PFILE_OBJECT OpenHandle(PDEVICE_OBJECT device, NTSTATUS* status = nullptr);
// Closes the handle: IRP_MJ_CLEANUP, then IRP_MJ_CLOSE once the last
// reference to the file object is gone.
void CloseHandle(PFILE_OBJECT file);

// One request of an application, sent to the top of the file's stack from
// the calling thread. The request's memory stays valid until this object is
// destroyed, so it can be cancelled at any time.
class AppRequest {
 public:
  static std::unique_ptr<AppRequest> Read(PFILE_OBJECT file, ULONG length);
  static std::unique_ptr<AppRequest> Write(PFILE_OBJECT file, const std::vector<UCHAR>& data);
  static std::unique_ptr<AppRequest> DeviceControl(PFILE_OBJECT file, ULONG code, const std::vector<UCHAR>& input,
                                                   ULONG outputLength);
  // Any major function with no buffer (flush, ...).
  static std::unique_ptr<AppRequest> Other(PFILE_OBJECT file, UCHAR major, UCHAR minor = 0);
  ~AppRequest();

  NTSTATUS DispatchStatus() const { return dispatchStatus_; }  // what IoCallDriver returned
  bool Completed() const;
  IO_STATUS_BLOCK Wait();  // until the request completes
  BOOLEAN Cancel();        // IoCancelIrp, when not yet completed
  const std::vector<UCHAR>& Data() const { return data_; }  // bytes read / output returned
  PIRP Irp() const { return irp_; }

  struct State;

 private:
  AppRequest() = default;
  PIO_STACK_LOCATION Prepare(PFILE_OBJECT file, UCHAR major, UCHAR minor = 0);
  void Send();
  PDEVICE_OBJECT top_ = nullptr;
  PIRP irp_ = nullptr;
  NTSTATUS dispatchStatus_ = STATUS_PENDING;
  std::vector<UCHAR> data_;
  std::shared_ptr<State> state_;
};

// ---------------------------------------------------------------------------
// Between tests

// Clears the debugger log, breakpoints, pool failure, allocation history and
// the registry (back to its standard keys). Objects still allocated stay.
void ResetKernel();

// Text helpers.
std::u16string Wide(const std::string& text);
std::string Narrow(const std::u16string& text);
std::string Narrow(PCUNICODE_STRING text);

}  // namespace qvk
