// Qavir6_SerialDevice: the instrument's device, one per USB device instance,
// constructed by AddDevice in the extension of its device object.
//
// This is the device's foundation: its number, the physical device object
// below it, its device interface and its recorded device power state. The
// Plug-and-Play and power framework and the USB layer build on it.
#pragma once

#include "lists.h"
#include "named_device.h"

class Qavir6_SerialDevice : public NamedDevice {
 public:
  Qavir6_SerialDevice(DeviceCreation* creation, PDEVICE_OBJECT physicalDevice, ULONG unit);
  ~Qavir6_SerialDevice() override;

  // Tells the power manager the new device power state and records it.
  VOID SetDevicePowerState(DEVICE_POWER_STATE state);
  DEVICE_POWER_STATE PowerState() const { return devicePowerState_; }

  ULONG Unit() const { return unit_; }
  PDEVICE_OBJECT PhysicalDevice() const { return physicalDevice_; }

  // Registers a device interface of the physical device object; returns its
  // symbolic link name, or null.
  PUNICODE_STRING RegisterInterface(const GUID* guid, PUNICODE_STRING referenceString);
  VOID EnableInterfaces(PUNICODE_STRING link);
  VOID DisableInterfaces(PUNICODE_STRING link);

 private:
  struct InterfaceRecord {
    const GUID* guid;
    UNICODE_STRING symbolicLink;  // filled by the I/O manager
    LIST_ENTRY link;
  };
  VOID SetInterfaceState(PUNICODE_STRING link, BOOLEAN enable);

  PDEVICE_OBJECT physicalDevice_;
  DEVICE_POWER_STATE devicePowerState_;
  UnlockedList interfaces_;
  ULONG unit_;
};
