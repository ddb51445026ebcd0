// Qavir6_SerialDevice: the instrument's device, one per USB device instance,
// constructed by AddDevice in the extension of its device object. It claims
// configuration 1, interface 0 of the USB device and moves raw bytes: each
// read becomes one bulk IN transfer on endpoint 0x82, each write one bulk OUT
// transfer on endpoint 0x02, of at most 0x4000 bytes each.
#pragma once

#include "pnp_power_device.h"
#include "usb_target_device.h"

class Qavir6_SerialDevice : public PnpPowerDevice {
 public:
  // The one device-control code: device type 0, function 0xC8, buffered, any access.
  static constexpr ULONG kControlCode = 0x320;
  static constexpr ULONG kDescriptorBufferSize = 1024;

  Qavir6_SerialDevice(DeviceCreation* creation, PDEVICE_OBJECT physicalDevice, ULONG unit);
  ~Qavir6_SerialDevice() override;

  NTSTATUS Create(PIRP irp) override;
  NTSTATUS Close(PIRP irp) override;
  NTSTATUS Read(PIRP irp) override;
  NTSTATUS Write(PIRP irp) override;
  NTSTATUS DeviceControl(PIRP irp) override;
  NTSTATUS CleanUp(PIRP irp) override;
  NTSTATUS SystemControl(PIRP irp) override;
  NTSTATUS OnStartDevice(PIRP irp) override;
  NTSTATUS OnStopDevice(PIRP irp) override;
  NTSTATUS OnRemoveDevice(PIRP irp) override;
  NTSTATUS DefaultPnp(PIRP irp) override;
  NTSTATUS DefaultPower(PIRP irp) override;
  NTSTATUS OnDevicePowerUp(PIRP irp) override;
  NTSTATUS OnDeviceSleep(PIRP irp) override;

  static NTSTATUS NTAPI TransferCompleteThunk(PDEVICE_OBJECT device, PIRP irp, PVOID context);

  ULONG Unit() const { return unit_; }
  UsbTargetDevice& Target() { return target_; }
  UsbPipeObject& BulkIn() { return pipe82_; }
  UsbPipeObject& BulkOut() { return pipe02_; }

 private:
  // Per transfer, from nonpaged pool; a write's MDL is the block's.
  struct TransferContext {
    PURB urb;
    Qavir6_SerialDevice* device;
  };

  // One bulk transfer of the request's system buffer on the pipe.
  NTSTATUS Transfer(PIRP irp, UsbPipeObject& pipe, ULONG length, BOOLEAN in);
  // Builds the block (on the MDL for a write) and sends it down on the request.
  NTSTATUS Submit(PIRP irp, UsbPipeObject& pipe, MdlBuffer* mdl, PVOID buffer, ULONG length);
  NTSTATUS TransferComplete(PIRP irp, TransferContext* context);
  NTSTATUS Finish(PIRP irp, NTSTATUS status);  // Information 0, complete, give back the count

  ULONG unit_;
  UsbTargetDevice target_;
  UsbInterfaceObject interface_;
  UsbPipeObject pipe81_;
  UsbPipeObject pipe01_;
  UsbPipeObject pipe82_;
  UsbPipeObject pipe02_;
};
