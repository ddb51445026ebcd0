// One interface of a configuration as the device class wants it; bound to
// the interface information of the configured device.
#pragma once

#include "usb_kernel.h"

class UsbTargetDevice;

class UsbInterfaceObject {
 public:
  UsbInterfaceObject();

  NTSTATUS Initialize(UsbTargetDevice* target, UCHAR interfaceNumber, UCHAR configurationValue, UCHAR alternateSetting);
  // Takes its interface from the target's configured interface list;
  // STATUS_NO_SUCH_DEVICE when the configuration has none with its number.
  NTSTATUS InitializeFromConfiguration();
  // Forgets the interface information, descriptor and configuration handle.
  VOID Clear();

  PUSBD_INTERFACE_INFORMATION Information() const { return information_; }
  PUSB_INTERFACE_DESCRIPTOR Descriptor() const { return descriptor_; }
  USBD_CONFIGURATION_HANDLE ConfigurationHandle() const { return configurationHandle_; }
  UCHAR InterfaceNumber() const { return interfaceNumber_; }
  UCHAR AlternateSetting() const { return alternateSetting_; }
  UCHAR ConfigurationValue() const { return configurationValue_; }
  UsbTargetDevice* Target() const { return target_; }

 private:
  PUSBD_INTERFACE_INFORMATION information_;
  UCHAR alternateSetting_;
  UCHAR configurationValue_;
  UCHAR interfaceNumber_;
  UsbTargetDevice* target_;
  USBD_CONFIGURATION_HANDLE configurationHandle_;
  PUSB_INTERFACE_DESCRIPTOR descriptor_;
};
