/*
 * Binds one interface object to a USB target. Initialize registers it with the target. After the
 * target selects a configuration, InitializeFromConfiguration takes the matching interface
 * information, descriptor and configuration handle, and Clear drops them again.
 */
#include "usb_interface_object.h"

#include "usb_target_device.h"

UsbInterfaceObject::UsbInterfaceObject()
    : information_(nullptr), alternateSetting_(0), configurationValue_(0), interfaceNumber_(0), target_(nullptr),
      configurationHandle_(nullptr), descriptor_(nullptr) {}

NTSTATUS UsbInterfaceObject::Initialize(UsbTargetDevice* target, UCHAR interfaceNumber, UCHAR configurationValue,
                                        UCHAR alternateSetting) {
  // A failed registration zeroes every field and leaves target_ null. InitializeFromConfiguration
  // reads through target_, so it needs a successful Initialize first.
  const NTSTATUS status = target->AddInterface(this);
  const BOOLEAN ok = NT_SUCCESS(status);
  interfaceNumber_ = ok ? interfaceNumber : 0;
  configurationValue_ = ok ? configurationValue : 0;
  alternateSetting_ = ok ? alternateSetting : 0;
  target_ = ok ? target : nullptr;
  return status;
}

NTSTATUS UsbInterfaceObject::InitializeFromConfiguration() {
  PUSB_CONFIGURATION_DESCRIPTOR configuration = target_->ConfigurationDescriptor();
  PUSBD_INTERFACE_LIST_ENTRY list = target_->InterfaceList();
  if (configuration == nullptr || list == nullptr || configuration->bNumInterfaces == 0) return STATUS_NO_SUCH_DEVICE;
  // The list ends after bNumInterfaces entries or at a null descriptor. The first entry with this
  // interface number wins, whatever its alternate setting.
  for (ULONG i = 0; i < configuration->bNumInterfaces && list[i].InterfaceDescriptor != nullptr; ++i) {
    if (list[i].InterfaceDescriptor->bInterfaceNumber != interfaceNumber_) continue;
    descriptor_ = list[i].InterfaceDescriptor;
    information_ = list[i].Interface;
    configurationHandle_ = target_->ConfigurationHandle();
    return STATUS_SUCCESS;
  }
  return STATUS_NO_SUCH_DEVICE;
}

VOID UsbInterfaceObject::Clear() {
  information_ = nullptr;
  descriptor_ = nullptr;
  configurationHandle_ = nullptr;
}
