// The driver object: the image entry, the system's dispatch, AddDevice and
// unload routines, and the process-wide state of the driver.
#pragma once

#include "kernel.h"
#include "named_device.h"
#include "pool.h"

class DriverObjectBase {
 public:
  QV_POOL_OPERATORS

  // Handler flags.
  static constexpr ULONG kCombinedCreateClose = 0x4;
  static constexpr ULONG kCombinedReadWrite = 0x2;
  static constexpr ULONG kUnusedHandlerFlag = 0x1;

  virtual ~DriverObjectBase();
  virtual NTSTATUS DriverEntry(PUNICODE_STRING registryPath) { return STATUS_SUCCESS; }
  virtual VOID Unload();
  virtual NTSTATUS AddDevice(PDEVICE_OBJECT physicalDevice) { return STATUS_SUCCESS; }
  virtual NTSTATUS DispatchFilter(NamedDevice* device, PIRP irp, MajorHandler entry);

  static NTSTATUS Initialize(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath);
  VOID SetDispatchRoutines();
  static NTSTATUS NTAPI DispatchCallback(PDEVICE_OBJECT deviceObject, PIRP irp);
  static NTSTATUS NTAPI AddDeviceCallback(PDRIVER_OBJECT driverObject, PDEVICE_OBJECT physicalDevice);
  static VOID NTAPI UnloadCallback(PDRIVER_OBJECT driverObject);

  PDRIVER_OBJECT DriverObject() const { return driverObject_; }
  PCUNICODE_STRING RegistryPath() const { return &registryPath_; }
  ULONG HandlerFlags() const { return handlerFlags_; }
  BOOLEAN DevicesCreated() const { return devicesCreated_; }

 protected:
  DriverObjectBase();

  PDRIVER_OBJECT driverObject_;
  UNICODE_STRING registryPath_;
  BOOLEAN devicesCreated_;
  ULONG handlerFlags_;
};

// The one driver object; null until it is constructed and after unload.
extern DriverObjectBase* TheDriver;
// Selects the symbolic-link prefix "\DosDevices\" (set) or "\??\" (clear).
extern BOOLEAN OsFamilyFlag;
// When set, requests go through the driver's DispatchFilter.
extern BOOLEAN DispatchFilterSwitch;

// Provided by the driver: its driver object, and its static initialisers
// (run first by the image entry).
DriverObjectBase* CreateDriverObject();
NTSTATUS DriverStaticInitialize();

// Functions run, last registered first, when the driver goes away. When no
// node can be allocated the function runs at once and the result is
// STATUS_INSUFFICIENT_RESOURCES.
NTSTATUS AtExit(VOID (*function)());
VOID RunExitList();

extern "C" NTSTATUS NTAPI DriverEntryPoint(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath);
