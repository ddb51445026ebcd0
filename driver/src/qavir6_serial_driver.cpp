/*
 * Sets up the driver-wide trace and creates one Qavir6_SerialDevice for each physical device. The
 * static initialisation builds the trace in static storage and registers its teardown. AddDevice
 * numbers each device from unitCounter_, which advances only when a device is fully constructed.
 */
#include "qavir6_serial_driver.h"

#include <new>

#include "qavir6_serial_device.h"

GUID DeviceInterfaceGuid = {0x13B4FF8B, 0x4523, 0x4EE1, {0xA7, 0xAC, 0xB0, 0x4A, 0xEB, 0x25, 0x3C, 0xC8}};
TraceLog* TheTrace;

namespace {

// The trace lives in static storage, built by the static initialisation
// (the driver has no global constructors) and destroyed by the exit list.
alignas(TraceLog) UCHAR g_traceStorage[sizeof(TraceLog)];

VOID DestroyTrace() {
  // The trace was made by placement new, so only its destructor runs; the storage itself is
  // static.
  TheTrace->~TraceLog();
  TheTrace = nullptr;
}

}  // namespace

QV_INIT_CODE NTSTATUS DriverStaticInitialize() {
  ResetMajorFunctionTable();
  TheTrace = new (g_traceStorage) TraceLog("Qavir6_SerialDriver", TraceLog::kToDebugger | TraceLog::kDoublePercent, 0,
                                           TraceLog::kSilentLevel);
  // The teardown runs from the exit list, after which TheTrace is null.
  return AtExit(DestroyTrace);
}

QV_INIT_CODE DriverObjectBase* CreateDriverObject() { return new (NonPagedPool) Qavir6_SerialDriver; }

QV_INIT_CODE NTSTATUS Qavir6_SerialDriver::DriverEntry(PUNICODE_STRING registryPath) {
  *TheTrace << "In DriverEntry Compiled at " __TIME__ " on " __DATE__ "\n";
  unitCounter_ = 0;
  return STATUS_SUCCESS;
}

QV_PAGED_CODE NTSTATUS Qavir6_SerialDriver::AddDevice(PDEVICE_OBJECT physicalDevice) {
  PAGED_CODE();
  *TheTrace << "AddDevice called\n";
  NumberedName name(WSTR("Qavir6_SerialDevice"), unitCounter_, 10);
  DeviceCreation creation;
  Qavir6_SerialDevice* device = nullptr;
  // Without its name the device is not created at all.
  if (name.Buffer() != nullptr) {
    PVOID storage = DeviceOperatorNew(sizeof(Qavir6_SerialDevice), name.Buffer(), FILE_DEVICE_UNKNOWN, nullptr, 0,
                                      DO_BUFFERED_IO | DO_POWER_PAGABLE, &creation);
    // The device is constructed in place in the storage that DeviceOperatorNew returned.
    if (storage != nullptr) device = new (storage) Qavir6_SerialDevice(&creation, physicalDevice, unitCounter_);
  }
  if (device == nullptr) {
    *TheTrace << "Error creating device Qavir6_SerialDevice" << unitCounter_ << "\n";
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  const NTSTATUS status = device->ConstructionStatus();
  if (!NT_SUCCESS(status)) {
    *TheTrace << "Error constructing device Qavir6_SerialDevice" << unitCounter_ << " status " << status << "\n";
    // A device whose construction failed is torn down here, and its unit number is reused by the
    // next AddDevice.
    device->DeleteThis();
    return status;
  }
  ++unitCounter_;
  // Only a fully constructed device is counted and set to D0.
  device->SetDevicePowerState(PowerDeviceD0);
  return status;
}
