#include "qavir6_serial_device.h"

#include "pool.h"
#include "qavir6_serial_driver.h"

QV_PAGED_CODE Qavir6_SerialDevice::Qavir6_SerialDevice(DeviceCreation* creation, PDEVICE_OBJECT physicalDevice, ULONG unit)
    : NamedDevice(creation), physicalDevice_(physicalDevice), devicePowerState_(PowerDeviceUnspecified),
      interfaces_(FIELD_OFFSET(InterfaceRecord, link)), unit_(0) {
  PAGED_CODE();
  if (NT_SUCCESS(constructionStatus_) && RegisterInterface(&DeviceInterfaceGuid, nullptr) == nullptr)
    constructionStatus_ = STATUS_INSUFFICIENT_RESOURCES;
  *TheTrace << "Entering Stovik_4Device::Qavir6_SerialDevice (constructor)\n";
  if (!NT_SUCCESS(constructionStatus_)) return;
  unit_ = unit;
}

QV_PAGED_CODE Qavir6_SerialDevice::~Qavir6_SerialDevice() {
  PAGED_CODE();
  *TheTrace << "Entering Qavir6_SerialDevice::~Qavir6_SerialDevice() (destructor)\n";
  while (auto* record = static_cast<InterfaceRecord*>(interfaces_.RemoveHead())) {
    if (record->symbolicLink.Buffer != nullptr) RtlFreeUnicodeString(&record->symbolicLink);
    PoolDelete(record);
  }
}

VOID Qavir6_SerialDevice::SetDevicePowerState(DEVICE_POWER_STATE state) {
  POWER_STATE power;
  power.DeviceState = state;
  PoSetPowerState(deviceObject_, DevicePowerState, power);
  devicePowerState_ = state;
}

QV_PAGED_CODE PUNICODE_STRING Qavir6_SerialDevice::RegisterInterface(const GUID* guid, PUNICODE_STRING referenceString) {
  PAGED_CODE();
  auto* record = static_cast<InterfaceRecord*>(PoolNewTyped(sizeof(InterfaceRecord), PagedPool));
  if (record == nullptr) return nullptr;
  record->guid = guid;
  record->symbolicLink.Length = record->symbolicLink.MaximumLength = 0;
  record->symbolicLink.Buffer = nullptr;
  if (!NT_SUCCESS(IoRegisterDeviceInterface(physicalDevice_, guid, referenceString, &record->symbolicLink))) {
    PoolDelete(record);
    return nullptr;
  }
  interfaces_.InsertTail(record);
  return &record->symbolicLink;
}

QV_PAGED_CODE VOID Qavir6_SerialDevice::SetInterfaceState(PUNICODE_STRING link, BOOLEAN enable) {
  PAGED_CODE();
  if (link != nullptr) {
    IoSetDeviceInterfaceState(link, enable);
    return;
  }
  for (PVOID e = interfaces_.First(); e != nullptr; e = interfaces_.Next(e))
    IoSetDeviceInterfaceState(&static_cast<InterfaceRecord*>(e)->symbolicLink, enable);
}

VOID Qavir6_SerialDevice::EnableInterfaces(PUNICODE_STRING link) { SetInterfaceState(link, TRUE); }
VOID Qavir6_SerialDevice::DisableInterfaces(PUNICODE_STRING link) { SetInterfaceState(link, FALSE); }
