// Shared pieces of the USB tests: descriptors of the instrument and its
// variants, and a bench of a physical device object served by the simulated
// instrument with a device object of the test on top.
#pragma once

#include <memory>

#include "kernel_fixture.h"
#include "usb_control.h"

// The instrument: configuration 1, interface 0 with the bulk endpoints 0x82
// (IN) and 0x02 (OUT).
inline std::vector<UCHAR> InstrumentConfiguration(UCHAR value = 1) {
  return qvk::ConfigurationBuilder(value).Interface(0).Endpoint(0x82).Endpoint(0x02).Bytes();
}

struct UsbDescriptors {
  std::vector<UCHAR> device = qvk::DeviceDescriptorBytes(1);
  std::vector<std::vector<UCHAR>> configurations = {InstrumentConfiguration()};
};

// A physical device object served by the instrument; `Release` takes it
// down once nothing is attached to it any more.
class UsbBus {
 public:
  explicit UsbBus(const UsbDescriptors& d = {}) : pdo_(qvk::CreatePhysicalDevice()) {
    instrument_ = std::make_unique<qvk::SimulatedInstrument>(pdo_, d.device, d.configurations);
  }
  ~UsbBus() { Release(); }
  void Release() {
    instrument_.reset();
    if (pdo_ != nullptr) qvk::DeletePhysicalDevice(pdo_);
    pdo_ = nullptr;
  }
  PDEVICE_OBJECT Pdo() const { return pdo_; }
  qvk::SimulatedInstrument& Instrument() { return *instrument_; }

 private:
  PDEVICE_OBJECT pdo_;
  std::unique_ptr<qvk::SimulatedInstrument> instrument_;
};

