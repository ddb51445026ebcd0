// Qavir6_Serial: the instrument's driver object and the process-wide data.
#pragma once

#include "driver_object.h"
#include "trace_log.h"

// The device interface class of the instrument {13B4FF8B-4523-4EE1-A7AC-B04AEB253CC8}.
extern GUID DeviceInterfaceGuid;
// The driver's trace, named "Qavir6_SerialDriver"; null before the static
// initialisation and after unload.
extern TraceLog* TheTrace;

class Qavir6_SerialDriver : public DriverObjectBase {
 public:
  NTSTATUS DriverEntry(PUNICODE_STRING registryPath) override;
  NTSTATUS AddDevice(PDEVICE_OBJECT physicalDevice) override;

  ULONG UnitCounter() const { return unitCounter_; }

 private:
  ULONG unitCounter_ = 0;  // the number of the next device object
};
