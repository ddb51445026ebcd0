// Round trips to the instrument through the simulated USB bus: a write of
// 0x4000 bytes and the read of its echo, once through the whole driver as an
// application sends them, once as request blocks straight to the bus.
#include <benchmark/benchmark.h>

#include "driver_object.h"
#include "qavir6_serial_device.h"
#include "qavir6_serial_driver.h"
#include "usb_control.h"

namespace {

constexpr ULONG kSize = 0x4000;

struct Bench {
  PDEVICE_OBJECT pdo = qvk::CreatePhysicalDevice();
  qvk::SimulatedInstrument instrument{
      pdo, qvk::DeviceDescriptorBytes(1),
      {qvk::ConfigurationBuilder(1).Interface(0).Endpoint(0x82).Endpoint(0x02).Bytes()}};
  PDRIVER_OBJECT driver = nullptr;
  Bench() {
    instrument.SetResponder([](const std::vector<UCHAR>& bytes) { return bytes; });
    qvk::LoadDriver(DriverEntryPoint, u"Qavir6_Serial", &driver);
    qvk::AddDevice(driver, pdo);
    qvk::SendPnp(pdo, IRP_MN_START_DEVICE);
  }
  ~Bench() {
    qvk::SendPnp(pdo, IRP_MN_REMOVE_DEVICE);
    qvk::UnloadDriver(driver);
  }
  Qavir6_SerialDevice* Device() { return static_cast<Qavir6_SerialDevice*>(driver->DeviceObject->DeviceExtension); }
};

void RoundTripThroughTheDriver(benchmark::State& state) {
  qvk::ResetKernel();
  {
    Bench bench;
    PFILE_OBJECT file = qvk::OpenHandle(bench.pdo);
    const std::vector<UCHAR> data(kSize, 0x5A);
    for (auto _ : state) {
      qvk::AppRequest::Write(file, data)->Wait();
      auto read = qvk::AppRequest::Read(file, kSize);
      if (read->Wait().Information != kSize) state.SkipWithError("short echo");
      qvk::ClearDebuggerOutput();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kSize);
    qvk::CloseHandle(file);
  }
  qvk::ClearDebuggerOutput();
}
BENCHMARK(RoundTripThroughTheDriver);

// The same bytes as request blocks sent synchronously to the bus: what the
// driver and the I/O manager add is the difference.
void RoundTripAtTheBus(benchmark::State& state) {
  qvk::ResetKernel();
  {
    Bench bench;
    Qavir6_SerialDevice* device = bench.Device();
    std::vector<UCHAR> out(kSize, 0x5A), in(kSize);
    URB urb{};
    for (auto _ : state) {
      device->BulkOut().BuildTransferUrb(out.data(), kSize, FALSE, nullptr, FALSE, &urb);
      device->Target().SubmitUrb(&urb, nullptr, nullptr, 0);
      device->BulkIn().BuildTransferUrb(in.data(), kSize, TRUE, nullptr, TRUE, &urb);
      device->Target().SubmitUrb(&urb, nullptr, nullptr, 0);
      if (urb.UrbBulkOrInterruptTransfer.TransferBufferLength != kSize) state.SkipWithError("short echo");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kSize);
  }
  qvk::ClearDebuggerOutput();
}
BENCHMARK(RoundTripAtTheBus);

}  // namespace

BENCHMARK_MAIN();
