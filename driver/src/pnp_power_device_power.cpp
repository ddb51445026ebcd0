// The power half of PnpPowerDevice. For now every power request goes to the
// device below unchanged; the device's power policy, its transitions and the
// power requests the driver asks for come with the power framework.
#include "pnp_power_device.h"

NTSTATUS PnpPowerDevice::Power(PIRP irp) { return DefaultPower(irp); }

NTSTATUS PnpPowerDevice::DefaultPower(PIRP irp) {
  PoStartNextPowerIrp(irp);
  if (!HasLower()) return Complete(irp, irp->IoStatus.Status);
  IoSkipCurrentIrpStackLocation(irp);
  return lower_->PoCallDriverAndRelease(this, irp);
}

NTSTATUS PnpPowerDevice::OnWaitWake(PIRP irp) {
  return (powerPolicy_.minor & 0x04) ? STATUS_SUCCESS : DefaultPower(irp);
}
NTSTATUS PnpPowerDevice::OnPowerSequence(PIRP irp) {
  return (powerPolicy_.minor & 0x08) ? STATUS_SUCCESS : DefaultPower(irp);
}
NTSTATUS PnpPowerDevice::OnSetPower(PIRP irp) {
  return (powerPolicy_.minor & 0x01) ? STATUS_SUCCESS : DefaultPower(irp);
}
NTSTATUS PnpPowerDevice::OnQueryPower(PIRP irp) {
  return (powerPolicy_.minor & 0x02) ? STATUS_SUCCESS : DefaultPower(irp);
}
NTSTATUS PnpPowerDevice::OnDevicePowerUp(PIRP) { return STATUS_SUCCESS; }
NTSTATUS PnpPowerDevice::OnDeviceSleep(PIRP) { return STATUS_SUCCESS; }
NTSTATUS PnpPowerDevice::OnSystemPowerUp(PIRP) { return STATUS_SUCCESS; }
NTSTATUS PnpPowerDevice::OnSystemSleep(PIRP) { return STATUS_SUCCESS; }

DEVICE_POWER_STATE PnpPowerDevice::DeviceStateForSystemState(SYSTEM_POWER_STATE state) {
  if (state > PowerSystemUnspecified && state < PowerSystemMaximum) {
    const DEVICE_POWER_STATE device = capabilities_.DeviceState[state];
    if (device >= PowerDeviceD0 && device <= PowerDeviceD3) return device;
  }
  return devicePowerState_;
}

VOID PnpPowerDevice::SetDefaultPowerPolicy(BOOLEAN waitWake) {
  powerPolicy_.general = 0xA9 | (waitWake ? ULONG(kPowerWaitWakeEnabled) : 0UL);
  powerPolicy_.lastCloseState = PowerDeviceD3;
  powerPolicy_.queryPower = 0x7F;
  powerPolicy_.hold = 0x63;
  powerPolicy_.minor = 0x03 | (waitWake ? 0x04 : 0);
  powerPolicy_.setPower = 0x7F;
  powerPolicy_.waitWake = waitWake ? 0x3B : 0;
}

VOID PnpPowerDevice::SetDevicePowerState(DEVICE_POWER_STATE state) {
  POWER_STATE power;
  power.DeviceState = state;
  PoSetPowerState(deviceObject_, DevicePowerState, power);
  devicePowerState_ = state;
}

NTSTATUS PnpPowerDevice::RequestPowerIrpAndWait(UCHAR, POWER_STATE, PowerRequestCallback) { return STATUS_NOT_SUPPORTED; }

NTSTATUS PnpPowerDevice::RequestPowerIrp(UCHAR, POWER_STATE, PowerRequestCallback, PVOID) { return STATUS_NOT_SUPPORTED; }

VOID PnpPowerDevice::CancelWaitWake() {}

NTSTATUS PnpPowerDevice::WaitForPowerIdle(ULONGLONG timeout) {
  if (KeGetCurrentIrql() >= DISPATCH_LEVEL) return STATUS_UNSUCCESSFUL;
  return powerIdle_.Wait(timeout);
}

NTSTATUS PnpPowerDevice::QueryPowerSequence(PowerSequenceCounts*) { return STATUS_NOT_SUPPORTED; }
