// PnpPowerDevice: the base of every Plug-and-Play device of the driver. It
// counts every request that enters the driver, decides whether a request is
// served, held or failed, holds requests while the device cannot serve them
// and releases or cancels them later, registers and switches the device
// interfaces, and passes requests to the device below.
//
// The Plug-and-Play requests are processed in pnp_requests.cpp, the power
// requests in pnp_power_device_power.cpp; the rest is in pnp_power_device.cpp.
#pragma once

#include "kernel_objects.h"
#include "lists.h"
#include "named_device.h"

// Bits of the device state word.
enum : ULONG {
  kStopPending = 0x01,
  kRemovePending = 0x02,
  kRemoved = 0x04,
  kStarted = 0x08,
  kRemoveInProgress = 0x10,
  kSurpriseRemoved = 0x20,
};

// General Plug-and-Play policy bits.
enum : ULONG {
  kPnpFailAfterRemoval = 0x01,      // fail new requests with STATUS_DELETE_PENDING once removed
  kPnpFailWhenNotStarted = 0x02,    // fail unserved, unheld requests while not started
  kPnpDeleteAtRemoval = 0x04,       // delete the device at removal, or at the last close after it
  kPnpWaitAtRemoval = 0x08,         // wait for outstanding requests at removal
  kPnpDetachAtRemoval = 0x10,       // detach from the device below at removal
  kPnpKeepDeviceObject = 0x20,      // keep the device object pointer after removal
  kPnpSwitchInterfaces = 0x40,      // enable interfaces after start, disable at stop and removal
};

// Hold policy bits.
enum : ULONG {
  kHoldWhileRemovePending = 0x01,
  kHoldWhileStopPending = 0x02,
  kHoldWhileNotStarted = 0x04,
  kHoldCancelAtCleanup = 0x08,
  kHoldFailAtRemoval = 0x10,
  kHoldCancelAtStop = 0x20,
  kHoldReleaseAtCancelStop = 0x40,
  kHoldReleaseAtCancelRemove = 0x80,
};

// Query-stop and query-remove policy bits.
enum : ULONG {
  kQueryBusyWithHandle = 0x01,
  kQueryBusyWithRequests = 0x02,
  kQueryCancelDeviceQueue = 0x04,
  kQueryCancelCurrentIrp = 0x08,
  kQueryWaitForIdle = 0x10,
  kQueryCancelOnTimeout = 0x40,
};

// Forward and complete policy bits, one per minor code (see pnp_requests.cpp).
enum : ULONG {
  kFwdStart = 0x001, kFwdCancelStop = 0x002, kFwdCancelRemove = 0x004, kFwdQueryStop = 0x008, kFwdStop = 0x010,
  kFwdQueryRemove = 0x020, kFwdRemove = 0x040, kFwdQueryPnpState = 0x080, kFwdSurpriseRemoval = 0x100,
  kCplStart = 0x001, kCplStop = 0x002, kCplQueryRemove = 0x004, kCplQueryStop = 0x008, kCplCancelRemove = 0x010,
  kCplCancelStop = 0x020, kCplRemove = 0x040, kCplQueryPnpState = 0x080, kCplSurpriseRemoval = 0x100,
};

// The Plug-and-Play minor code that has a hook of its own beyond the named ones.
constexpr UCHAR kPnpMinor87 = 0x87;

// Power state bits.
enum : ULONG {
  kPowerWaitWakeArmed = 0x01,
  kPowerToD3 = 0x02,
  kPowerToD1D2 = 0x04,
};

// General power policy bits.
enum : ULONG {
  kPowerProcessMinors = 0x01,
  kPowerQuerySequence = 0x02,
  kPowerWaitWakeEnabled = 0x04,
  kPowerUpOnRequest = 0x08,
  kPowerUpAfterSystemPowerUp = 0x10,
  kPowerUpOnCreate = 0x20,
  kPowerDownAtLastClose = 0x40,
  kPowerQueryCapabilities = 0x80,
};

// Power hold policy bits.
enum : ULONG {
  kPowerHoldToD3 = 0x01,
  kPowerHoldToD1D2 = 0x02,
  kPowerHoldOutsideD0 = 0x0C,
  kPowerHoldCancelAtD3 = 0x10,
  kPowerHoldReleaseAtD0 = 0x20,
};

// Wait-wake policy bits.
enum : ULONG {
  kWaitWakeArmAtDevicePowerDown = 0x01,
  kWaitWakeArmAtSystemPowerDown = 0x02,
  kWaitWakeArmAtStart = 0x04,
  kWaitWakeCancelAtStop = 0x08,
  kWaitWakeCancelAtRemoval = 0x10,
  kWaitWakeCancelBeyondDeviceWake = 0x20,
};

struct PnpPolicy {
  ULONG general;
  ULONGLONG generalTimeout;  // 100 ns units, 0: no limit
  ULONG queryStop;
  ULONGLONG queryStopTimeout;
  ULONG queryRemove;
  ULONGLONG queryRemoveTimeout;
  ULONG hold;
  ULONG forward;
  ULONG complete;
};

struct PowerPolicy {
  ULONG general;
  DEVICE_POWER_STATE lastCloseState;
  ULONG queryPower;
  ULONGLONG queryPowerTimeout;
  ULONG hold;
  ULONGLONG setPowerTimeout;
  ULONG minor;
  ULONG setPower;
  ULONG waitWake;
};

// The three counts of an IRP_MN_POWER_SEQUENCE answer.
struct PowerSequenceCounts {
  ULONG d1;
  ULONG d2;
  ULONG d3;
};

// The callback of a power request the driver asks for.
using PowerRequestCallback = VOID (*)(PDEVICE_OBJECT device, UCHAR minor, POWER_STATE state, PVOID context,
                                      PIO_STATUS_BLOCK status);

class PnpPowerDevice : public NamedDevice {
 public:
  // ---- the counted dispatch and the two major handlers of the framework
  NTSTATUS DispatchIrp(PIRP irp) override;
  NTSTATUS Power(PIRP irp) override;  // IRP_MJ_POWER
  NTSTATUS Pnp(PIRP irp) override;    // IRP_MJ_PNP
  // A major handler left at its default answers STATUS_NOT_IMPLEMENTED and
  // gives back the request's count.
  NTSTATUS UnhandledIrp(PIRP irp) override;
  LONG ReleaseIoCount() override { return DecrementIoCount(); }

  // ---- hooks of the device class (each takes the request)
  virtual NTSTATUS OnStartDevice(PIRP irp);
  virtual NTSTATUS OnStopDevice(PIRP irp);
  virtual NTSTATUS OnQueryRemoveDevice(PIRP irp);
  virtual NTSTATUS OnRemoveDevice(PIRP irp);
  virtual NTSTATUS OnCancelRemoveDevice(PIRP irp);
  virtual NTSTATUS OnQueryStopDevice(PIRP irp);
  virtual NTSTATUS OnCancelStopDevice(PIRP irp);
  virtual NTSTATUS OnQueryDeviceRelations(PIRP irp) { return DefaultPnp(irp); }
  virtual NTSTATUS OnQueryInterface(PIRP irp) { return DefaultPnp(irp); }
  virtual NTSTATUS OnQueryCapabilities(PIRP irp) { return DefaultPnp(irp); }
  virtual NTSTATUS OnQueryResources(PIRP irp) { return DefaultPnp(irp); }
  virtual NTSTATUS OnQueryResourceRequirements(PIRP irp) { return DefaultPnp(irp); }
  virtual NTSTATUS OnReadConfig(PIRP irp) { return DefaultPnp(irp); }
  virtual NTSTATUS OnWriteConfig(PIRP irp) { return DefaultPnp(irp); }
  virtual NTSTATUS OnEject(PIRP irp) { return DefaultPnp(irp); }
  virtual NTSTATUS OnSetLock(PIRP irp) { return DefaultPnp(irp); }
  virtual NTSTATUS OnQueryId(PIRP irp) { return DefaultPnp(irp); }
  virtual NTSTATUS OnQueryPnpDeviceState(PIRP irp);
  virtual NTSTATUS OnQueryBusInformation(PIRP irp) { return DefaultPnp(irp); }
  virtual NTSTATUS OnWaitWake(PIRP irp);
  virtual NTSTATUS OnPowerSequence(PIRP irp);
  virtual NTSTATUS OnSetPower(PIRP irp);
  virtual NTSTATUS OnQueryPower(PIRP irp);
  virtual NTSTATUS OnQueryDeviceText(PIRP irp) { return DefaultPnp(irp); }
  virtual NTSTATUS OnFilterResourceRequirements(PIRP irp) { return DefaultPnp(irp); }
  virtual NTSTATUS OnDeviceUsageNotification(PIRP irp) { return DefaultPnp(irp); }
  virtual NTSTATUS OnSurpriseRemoval(PIRP irp);
  virtual NTSTATUS OnPnpMinor87(PIRP irp) { return DefaultPnp(irp); }
  virtual VOID SetDefaultPnpPolicy();
  // A device class passes every PnP minor it does not handle down (the
  // default does so too); and every power minor likewise.
  virtual NTSTATUS DefaultPnp(PIRP irp);
  virtual NTSTATUS DefaultPower(PIRP irp);
  // Queues the request; STATUS_PENDING when held, STATUS_CANCELLED or
  // STATUS_DELETE_PENDING when it was completed instead, and
  // STATUS_MORE_PROCESSING_REQUIRED when the device no longer holds
  // requests (the caller serves it).
  virtual NTSTATUS HoldIrp(PIRP irp);
  // Dispatches every held request again, or fails each with
  // STATUS_DELETE_PENDING.
  virtual VOID ReleaseHeldIrps(BOOLEAN fail);
  virtual NTSTATUS WaitForStopIdle(ULONGLONG timeout);
  virtual NTSTATUS WaitForRemoveIdle(ULONGLONG timeout);
  virtual NTSTATUS OnDevicePowerUp(PIRP irp);
  virtual NTSTATUS OnDeviceSleep(PIRP irp);
  virtual NTSTATUS OnSystemPowerUp(PIRP irp);
  virtual NTSTATUS OnSystemSleep(PIRP irp);
  virtual DEVICE_POWER_STATE DeviceStateForSystemState(SYSTEM_POWER_STATE state);
  virtual VOID SetDefaultPowerPolicy(BOOLEAN waitWake);

  // ---- counting
  LONG IncrementIoCount();
  LONG DecrementIoCount();
  LONG IoCount() const { return __atomic_load_n(&ioCount_, __ATOMIC_SEQ_CST); }
  LONG OpenHandles() const { return openHandles_; }

  // ---- the hold queue
  VOID CancelHeldIrpsOfFile(PFILE_OBJECT file);  // null: every held request
  static VOID NTAPI CancelHeldIrpThunk(PDEVICE_OBJECT device, PIRP irp);

  // ---- device interfaces
  PUNICODE_STRING RegisterInterface(const GUID* guid, PUNICODE_STRING referenceString);
  VOID EnableInterfaces(PUNICODE_STRING link);   // null: every interface
  VOID DisableInterfaces(PUNICODE_STRING link);  // null: every interface

  // ---- Plug-and-Play
  NTSTATUS QueryCapabilities();

  // ---- power (pnp_power_device_power.cpp)
  VOID SetDevicePowerState(DEVICE_POWER_STATE state);
  NTSTATUS RequestPowerIrpAndWait(UCHAR minor, POWER_STATE state, ::PowerRequestCallback callback);
  NTSTATUS RequestPowerIrp(UCHAR minor, POWER_STATE state, ::PowerRequestCallback callback, PVOID context);
  VOID CancelWaitWake();
  NTSTATUS WaitForPowerIdle(ULONGLONG timeout);
  NTSTATUS QueryPowerSequence(PowerSequenceCounts* counts);

  // ---- state
  ULONG DeviceState() const { return __atomic_load_n(&deviceState_, __ATOMIC_SEQ_CST); }
  ULONG PowerStateBits() const { return __atomic_load_n(&powerStateBits_, __ATOMIC_SEQ_CST); }
  DEVICE_POWER_STATE PowerState() const { return devicePowerState_; }
  SYSTEM_POWER_STATE SystemPowerState() const { return systemPowerState_; }
  PDEVICE_OBJECT PhysicalDevice() const { return physicalDevice_; }
  LowerDeviceLink* LowerLink() const { return lower_; }
  PnpPolicy& PnpPolicies() { return pnpPolicy_; }
  PowerPolicy& PowerPolicies() { return powerPolicy_; }
  const DEVICE_CAPABILITIES& Capabilities() const { return capabilities_; }

 protected:
  PnpPowerDevice(DeviceCreation* creation, PDEVICE_OBJECT physicalDevice, const GUID* interfaceGuid);
  ~PnpPowerDevice() override;

  VOID SetLowerLink(LowerDeviceLink* link) { lower_ = link; }
  VOID SetStateBits(ULONG bits) { __atomic_fetch_or(&deviceState_, bits, __ATOMIC_SEQ_CST); }
  VOID ClearStateBits(ULONG bits) { __atomic_fetch_and(&deviceState_, ~bits, __ATOMIC_SEQ_CST); }
  VOID SetPowerStateBits(ULONG bits) { __atomic_fetch_or(&powerStateBits_, bits, __ATOMIC_SEQ_CST); }
  VOID ClearPowerStateBits(ULONG bits) { __atomic_fetch_and(&powerStateBits_, ~bits, __ATOMIC_SEQ_CST); }
  BOOLEAN IsRemoved() const { return (DeviceState() & (kRemoved | kSurpriseRemoved)) != 0; }
  // The power-idle level: 1, plus the counts that an armed or pending
  // wait-wake keeps while wait-wake is enabled.
  LONG PowerIdleLevel() const;
  // Whether a request that the device cannot serve now waits in the hold queue.
  BOOLEAN MustHold() const;
  // Whether the device serves a request at once.
  BOOLEAN Ready() const;

  // Completes a request with STATUS_CANCELLED, Information 0, no count.
  static VOID CompleteCancelled(PIRP irp);
  // Cancels every request in the device object's system device queue.
  VOID CancelDeviceQueue();
  // Completes the device object's current request with STATUS_CANCELLED.
  VOID CancelCurrentIrp();

  // Power-up to D0 before a request is served; STATUS_SUCCESS when in D0.
  NTSTATUS PowerUpForRequest();

  // Power processing (pnp_power_device_power.cpp).
  NTSTATUS PowerWaitWake(PIRP irp);
  NTSTATUS PowerSetDevice(PIRP irp, DEVICE_POWER_STATE state);
  NTSTATUS PowerSetSystem(PIRP irp, SYSTEM_POWER_STATE state);
  NTSTATUS PowerQuery(PIRP irp);
  // Copies the stack location to the next, starts the next power request
  // when asked and calls the device below, giving back the request's count
  // when it still holds one.
  NTSTATUS PassPowerDown(PIRP irp, BOOLEAN startNext, BOOLEAN counted);
  // Marks the transition to a device state (D3, or D1 and D2).
  VOID MarkTransition(DEVICE_POWER_STATE state);
  // Cancels every held request, the system device queue and the current request.
  VOID CancelAllWaiting();
  // Gives up the request's count and waits for power-idle; cancels what
  // waits when the wait times out and the policy asks for it.
  VOID WaitForPowerIdleWithoutCount(ULONGLONG timeout, BOOLEAN cancelOnTimeout);
  NTSTATUS DevicePowerUpComplete(PIRP irp);
  NTSTATUS SystemSetPowerPassedComplete(PIRP irp);
  NTSTATUS WaitWakePassedComplete(PIRP irp);
  VOID SystemPowerUpDeviceDone(PVOID context, DEVICE_POWER_STATE state, PIO_STATUS_BLOCK status);
  VOID SystemPowerDownDeviceDone(PVOID context, PIO_STATUS_BLOCK status);
  VOID PowerRequestComplete(PDEVICE_OBJECT device, UCHAR minor, POWER_STATE state, PVOID context,
                            PIO_STATUS_BLOCK status);
  VOID WaitWakeComplete(PDEVICE_OBJECT device, UCHAR minor, POWER_STATE state, PVOID context, PIO_STATUS_BLOCK status);
  // Completion routines of power requests passed down, and callbacks of the
  // device requests the driver asks for; each finds its device and calls the
  // member above.
  static NTSTATUS NTAPI DevicePowerUpThunk(PDEVICE_OBJECT device, PIRP irp, PVOID context);
  static NTSTATUS NTAPI SystemSetPowerThunk(PDEVICE_OBJECT device, PIRP irp, PVOID context);
  static NTSTATUS NTAPI WaitWakePassedThunk(PDEVICE_OBJECT device, PIRP irp, PVOID context);
  static VOID NTAPI SystemPowerUpDeviceThunk(PDEVICE_OBJECT device, UCHAR minor, POWER_STATE state, PVOID context,
                                             PIO_STATUS_BLOCK status);
  static VOID NTAPI SystemPowerDownDeviceThunk(PDEVICE_OBJECT device, UCHAR minor, POWER_STATE state, PVOID context,
                                               PIO_STATUS_BLOCK status);
  static VOID NTAPI PowerRequestCallback(PDEVICE_OBJECT device, UCHAR minor, POWER_STATE state, PVOID context,
                                         PIO_STATUS_BLOCK status);
  static VOID NTAPI WaitWakeCallback(PDEVICE_OBJECT device, UCHAR minor, POWER_STATE state, PVOID context,
                                     PIO_STATUS_BLOCK status);

  // Plug-and-Play processing (pnp_requests.cpp).
  BOOLEAN HasLower() const;
  // CompleteIrpAndRelease without priority boost; a request whose count was
  // given up already (counted FALSE) is only completed.
  NTSTATUS Complete(PIRP irp, NTSTATUS status, BOOLEAN counted = TRUE);
  // Skips this stack location and calls the device below; with no device
  // below, completes the request with the status it carries.
  NTSTATUS PassDown(PIRP irp, BOOLEAN counted);
  // Sends the request down with its stack location copied and waits until it
  // comes back here; returns its status.
  NTSTATUS SendDownAndWait(PIRP irp);
  NTSTATUS PnpStart(PIRP irp);
  NTSTATUS PnpStop(PIRP irp);
  NTSTATUS PnpQuery(PIRP irp, BOOLEAN removal);        // query-stop, query-remove
  NTSTATUS PnpCancelQuery(PIRP irp, BOOLEAN removal);  // cancel-stop, cancel-remove
  NTSTATUS PnpRemove(PIRP irp);
  NTSTATUS PnpSurpriseRemoval(PIRP irp);
  NTSTATUS PnpQueryState(PIRP irp);
  BOOLEAN QueryRefused(ULONG policy) const;
  BOOLEAN ForwardOrComplete(ULONG forwardBit, ULONG completeBit) const {
    return (pnpPolicy_.forward & forwardBit) || (pnpPolicy_.complete & completeBit);
  }

  struct InterfaceRecord {
    const GUID* guid;
    UNICODE_STRING symbolicLink;  // filled by the I/O manager
    LIST_ENTRY link;
  };
  VOID SetInterfaceState(PUNICODE_STRING link, BOOLEAN enable);

  LowerDeviceLink* lower_;
  PDEVICE_OBJECT physicalDevice_;
  LONG ioCount_;
  LONG openHandles_;
  MutexObject mutex_;
  EventObject stopIdle_;
  EventObject removeIdle_;
  LockedList held_;
  ULONG deviceState_;
  PnpPolicy pnpPolicy_;

  // Power data.
  ULONG powerStateBits_;
  PowerPolicy powerPolicy_;
  PowerSequenceCounts powerSequence_;
  DEVICE_CAPABILITIES capabilities_;
  DEVICE_POWER_STATE devicePowerState_;
  SYSTEM_POWER_STATE systemPowerState_;
  PIRP waitWakeIrp_;
  EventObject powerIdle_;

  UnlockedList interfaces_;
};
