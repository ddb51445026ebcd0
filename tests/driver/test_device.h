// A device class of the tests on the Plug-and-Play framework: attached to the
// physical device object with the default policies; create, close and
// cleanup succeed.  Tests derive from it for their reads and hooks.
#pragma once

#include "pnp_power_device.h"

class TestDeviceBase : public PnpPowerDevice {
 public:
  TestDeviceBase(DeviceCreation* creation, PDEVICE_OBJECT pdo, const GUID* deviceInterface)
      : PnpPowerDevice(creation, pdo, deviceInterface) {
    if (!NT_SUCCESS(constructionStatus_)) return;
    PDEVICE_OBJECT below = IoAttachDeviceToDeviceStack(deviceObject_, pdo);
    link_.Set(below != nullptr ? STATUS_SUCCESS : STATUS_NO_SUCH_DEVICE, below, pdo);
    SetLowerLink(&link_);
    SetDefaultPnpPolicy();
    SetDefaultPowerPolicy(FALSE);
  }

  NTSTATUS Create(PIRP irp) override { return CompleteIrpAndRelease(irp, this, STATUS_SUCCESS, IO_NO_INCREMENT); }
  NTSTATUS Close(PIRP irp) override { return CompleteIrpAndRelease(irp, this, STATUS_SUCCESS, IO_NO_INCREMENT); }
  NTSTATUS CleanUp(PIRP irp) override { return CompleteIrpAndRelease(irp, this, STATUS_SUCCESS, IO_NO_INCREMENT); }

 protected:
  LowerDeviceLink link_;
};
