// The instrument's device end to end: the loaded driver on a physical device
// object served by the simulated instrument, started, stopped and removed by
// Plug-and-Play requests, and used by applications through handles on its
// device interface.
#include <atomic>
#include <thread>

#include "driver_object.h"
#include "qavir6_serial_device.h"
#include "qavir6_serial_driver.h"
#include "usb_fixture.h"

namespace {

using qvk::ConfigurationBuilder;
using Fault = qvk::SimulatedInstrument::Fault;
// Every trace line the driver writes starts with this prefix, so expected debugger output is built
// by prepending it to each line.
const std::string kPrefix = "Qavir6_SerialDriver: ";

// Each test calls Plug first, then sends Plug-and-Play requests and opens handles; TearDown runs
// Unplug, which closes the recorded handles before removing the device and unloading the driver.
class InstrumentTest : public KernelTest {
 protected:
  // A fresh bus and simulated instrument are made from the descriptors, the driver is loaded and a
  // device is added on the bus's physical device object. Debugger output is cleared last, so tests
  // compare only the traces of later requests. An ASSERT failure here ends only Plug, not the
  // calling test.
  void Plug(const UsbDescriptors& d = {}) {
    bus_ = std::make_unique<UsbBus>(d);
    ASSERT_EQ(qvk::LoadDriver(DriverEntryPoint, u"Qavir6_Serial", &driver_), STATUS_SUCCESS);
    ASSERT_EQ(qvk::AddDevice(driver_, bus_->Pdo()), STATUS_SUCCESS);
    qvk::ClearDebuggerOutput();
  }
  NTSTATUS Pnp(UCHAR minor) { return qvk::SendPnp(bus_->Pdo(), minor); }
  // The driver's first device object's extension is read as the driver's device. This is valid
  // only between Plug and a removal that deletes the device object.
  Qavir6_SerialDevice* Device() { return static_cast<Qavir6_SerialDevice*>(driver_->DeviceObject->DeviceExtension); }
  qvk::SimulatedInstrument& Instrument() { return bus_->Instrument(); }

  // Finds the device as an application does, by its interface class, and opens it.
  PFILE_OBJECT Open() {
    // The first enabled interface with DeviceInterfaceGuid is opened. Before a start, or after a
    // failed one, no interface is enabled and nullptr is returned. A successful handle is recorded
    // so that CloseAll and TearDown close it.
    for (const auto& i : qvk::DeviceInterfaces()) {
      if (i.enabled && memcmp(&i.guid, &DeviceInterfaceGuid, sizeof(GUID)) == 0) {
        PFILE_OBJECT file = qvk::OpenHandle(i.pdo);
        if (file != nullptr) files_.push_back(file);
        return file;
      }
    }
    return nullptr;
  }
  void CloseAll() {
    // The list is cleared afterwards, so a second call closes nothing.
    for (PFILE_OBJECT f : files_) qvk::CloseHandle(f);
    files_.clear();
  }
  // Removal and unload, as the system does when the instrument goes.
  void Unplug() {
    CloseAll();
    // The removal is sent only while a device object exists. After a test's own
    // IRP_MN_REMOVE_DEVICE has deleted it, no second removal is sent.
    if (driver_ != nullptr && driver_->DeviceObject != nullptr) {
      EXPECT_EQ(Pnp(IRP_MN_REMOVE_DEVICE), STATUS_SUCCESS);
    }
    if (driver_ != nullptr) {
      EXPECT_TRUE(qvk::UnloadDriver(driver_));
    }
    // Clearing driver_ and the bus makes Unplug repeatable: TearDown may call it again after a
    // test already did.
    driver_ = nullptr;
    bus_.reset();
  }
  void TearDown() override {
    Unplug();
    KernelTest::TearDown();
  }

  std::unique_ptr<UsbBus> bus_;
  PDRIVER_OBJECT driver_ = nullptr;
  std::vector<PFILE_OBJECT> files_;
};

// Byte i is seed + 7*i, truncated to a byte. For seed 0: 0, 7, 14, and at i = 37, 259 wraps to 3.
// Writers pass different seeds so their buffers differ.
std::vector<UCHAR> Bytes(size_t n, UCHAR seed = 0) {
  std::vector<UCHAR> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = UCHAR(seed + i * 7);
  return b;
}

// ---------------------------------------------------------------------------
// Start

struct StartCase {
  const char* name;
  UsbDescriptors descriptors;
  std::vector<Fault> faults;
  // The status the simulated instrument gives the start request below the driver.
  NTSTATUS lowerStart;
  const char* line;  // written by the start hook; empty: the hook does not run
  // The expected final status of IRP_MN_START_DEVICE, which also decides whether the device counts
  // as started and whether its interface can be opened.
  NTSTATUS status;
};

std::vector<StartCase> StartCases() {
  // descriptorType stays -1 unless a type is given, as for the select-configuration fault, which
  // names no descriptor type.
  auto fault = [](USHORT function, LONG type = -1) {
    Fault f{function};
    f.descriptorType = type;
    return f;
  };
  // A device descriptor built with 1, paired with one configuration of the caller's choosing.
  auto one = [](std::vector<UCHAR> configuration) { return UsbDescriptors{qvk::DeviceDescriptorBytes(1), {configuration}}; };
  // One class-specific descriptor of 255 bytes: length 255, type 0x24, then 0xEE filler. Five of
  // them plus the 9-byte configuration header, the 9-byte interface and two 7-byte endpoints make
  // 1307 bytes, above 1024.
  std::vector<UCHAR> padding = {255, 0x24};
  padding.resize(255, 0xEE);
  // In ExtraEndpoint the error line is traced but the start still succeeds. In LowerStartFails the
  // line is empty because the hook never runs, and the lower status comes back unchanged.
  return {
      {"ConfigurationOneAtIndexZero", {}, {}, STATUS_SUCCESS, "USB Configuration OK\n", STATUS_SUCCESS},
      {"ConfigurationOneAtIndexOne", {qvk::DeviceDescriptorBytes(2), {InstrumentConfiguration(2), InstrumentConfiguration(1)}},
       {}, STATUS_SUCCESS, "USB Configuration OK\n", STATUS_SUCCESS},
      {"NoConfigurationOne", one(InstrumentConfiguration(2)), {}, STATUS_SUCCESS,
       "Unexpected error activating USB configuration\n", STATUS_UNSUCCESSFUL},
      {"DeviceDescriptorFails", {}, {fault(URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE, USB_DEVICE_DESCRIPTOR_TYPE)},
       STATUS_SUCCESS, "Failed to get device descriptor\n", STATUS_UNSUCCESSFUL},
      {"SelectConfigurationFails", {}, {fault(URB_FUNCTION_SELECT_CONFIGURATION)}, STATUS_SUCCESS,
       "Board did not accept configuration URB\n", STATUS_UNSUCCESSFUL},
      {"ExtraEndpoint", one(ConfigurationBuilder(1).Interface(0).Endpoint(0x82).Endpoint(0x02).Endpoint(0x83).Bytes()), {},
       STATUS_SUCCESS, "Failed to open pipe object\n", STATUS_SUCCESS},
      {"Endpoint82Missing", one(ConfigurationBuilder(1).Interface(0).Endpoint(0x02).Bytes()), {}, STATUS_SUCCESS,
       "USB Configuration OK\n", STATUS_SUCCESS},
      {"NoInterfaceZero", one(ConfigurationBuilder(1).Interface(3).Endpoint(0x82).Endpoint(0x02).Bytes()), {},
       STATUS_SUCCESS, "Could not locate interface\n", STATUS_UNSUCCESSFUL},
      {"LowerStartFails", {}, {}, STATUS_DEVICE_NOT_READY, "", STATUS_DEVICE_NOT_READY},
      {"TotalLengthAbove1024",
       one(ConfigurationBuilder(1).Interface(0).Raw(padding).Raw(padding).Raw(padding).Raw(padding).Raw(padding)
               .Endpoint(0x82).Endpoint(0x02).Bytes()),
       {}, STATUS_SUCCESS, "USB Configuration OK\n", STATUS_SUCCESS},
      {"ClassSpecificDescriptors",
       one(ConfigurationBuilder(1).Interface(0).Raw({5, 0x24, 0, 0x10, 1}).Endpoint(0x82).Raw({4, 0x24, 2, 0}).Endpoint(0x02).Bytes()),
       {}, STATUS_SUCCESS, "USB Configuration OK\n", STATUS_SUCCESS},
  };
}

class Start : public InstrumentTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(Start, TraceLineAndStatus) {
  const StartCase& c = GetParam();
  Plug(c.descriptors);
  // Faults can only be added once Plug has made the instrument, and must be in place before the
  // start request.
  for (const Fault& f : c.faults) Instrument().AddFault(f);
  Instrument().SetStartStatus(c.lowerStart);
  EXPECT_EQ(Pnp(IRP_MN_START_DEVICE), c.status);
  // A non-empty expected line means the output is the entry trace followed by that line. An empty
  // one means nothing at all was traced.
  const std::string hook = std::string(*c.line ? kPrefix + "Entering Qavir6_SerialDevice::OnStartDevice\n" + kPrefix + c.line : "");
  EXPECT_EQ(qvk::DebuggerOutput(), hook);
  const bool started = (Device()->DeviceState() & kStarted) != 0;
  EXPECT_EQ(started, NT_SUCCESS(c.status));
  // Whether Open succeeds follows the start's success, because the interface is enabled only on a
  // successful start.
  EXPECT_EQ(Open() != nullptr, NT_SUCCESS(c.status));  // the interface is enabled only once started
  if (started) {
    // The OUT endpoint 0x02 was configured with a maximum transfer of 0x4000 bytes, the same size
    // writes are clipped to.
    EXPECT_EQ(Instrument().ConfiguredTransferSizes()[0x02], 0x4000u);
  }
}

INSTANTIATE_TEST_SUITE_P(Usb, Start, ::testing::ValuesIn(StartCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Reads and writes

class Transfers : public InstrumentTest {
 protected:
  // EXPECT rather than ASSERT lets the test go on, so the returned handle may be nullptr after a
  // failed start.
  PFILE_OBJECT Started(const UsbDescriptors& d = {}) {
    Plug(d);
    EXPECT_EQ(Pnp(IRP_MN_START_DEVICE), STATUS_SUCCESS);
    PFILE_OBJECT file = Open();
    EXPECT_NE(file, nullptr);
    return file;
  }
};

TEST_F(Transfers, ZeroBytesCompleteAtOnceAndSendNothing) {
  PFILE_OBJECT file = Started();
  std::vector<std::unique_ptr<qvk::AppRequest>> requests;
  // A zero-length read and an empty write are both queued before either is waited on. Each must
  // finish with success and 0 bytes without a bulk URB reaching the bus.
  requests.push_back(qvk::AppRequest::Read(file, 0));
  requests.push_back(qvk::AppRequest::Write(file, {}));
  for (const auto& request : requests) {
    const IO_STATUS_BLOCK done = request->Wait();
    EXPECT_EQ(done.Status, STATUS_SUCCESS);
    EXPECT_EQ(done.Information, 0u);
  }
  EXPECT_EQ(Instrument().UrbCount(URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER), 0u);
}

TEST_F(Transfers, LargeRequestsAreClippedTo4000Hex) {
  PFILE_OBJECT file = Started();
  const std::vector<UCHAR> data = Bytes(0x10000);
  // 0x10000 bytes go out as exactly one bulk write of the first 0x4000 bytes, and the request
  // reports 0x4000.
  IO_STATUS_BLOCK done = qvk::AppRequest::Write(file, data)->Wait();
  EXPECT_EQ(done.Status, STATUS_SUCCESS);
  EXPECT_EQ(done.Information, 0x4000u);
  ASSERT_EQ(Instrument().Written().size(), 1u);
  EXPECT_EQ(Instrument().Written()[0], std::vector<UCHAR>(data.begin(), data.begin() + 0x4000));

  auto read = qvk::AppRequest::Read(file, 0x10000);
  // A pending dispatch status means the read stays at the bus until CompleteRead answers it. The
  // single pending read asks for 0x4000 bytes, not 0x10000.
  EXPECT_EQ(read->DispatchStatus(), STATUS_PENDING);
  EXPECT_EQ(Instrument().PendingReads(), std::vector<ULONG>{0x4000});
  // The instrument offers all 0x10000 bytes, but only the 0x4000 that fit the bus read reach the
  // application.
  ASSERT_TRUE(Instrument().CompleteRead(0, data));
  done = read->Wait();
  EXPECT_EQ(done.Status, STATUS_SUCCESS);
  EXPECT_EQ(done.Information, 0x4000u);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 0x4000, read->Data().begin()));
}

TEST_F(Transfers, AShortPacketEndsTheReadWithItsLength) {
  PFILE_OBJECT file = Started();
  auto read = qvk::AppRequest::Read(file, 100);
  // The read was already at the bus when this call answers it. Five bytes against a 100-byte
  // request is a short packet, and it ends the read with length 5.
  ASSERT_TRUE(Instrument().CompleteRead(0, {'1', '2', '3', '\r', '\n'}));
  const IO_STATUS_BLOCK done = read->Wait();
  EXPECT_EQ(done.Status, STATUS_SUCCESS);
  EXPECT_EQ(done.Information, 5u);
  EXPECT_EQ(std::string(read->Data().begin(), read->Data().begin() + 5), "123\r\n");
}

struct FailureCase {
  const char* name;
  std::function<void(qvk::SimulatedInstrument&)> fault;
  NTSTATUS pendingStatus;  // of the read that was at the bus
  NTSTATUS status;         // of the requests after the fault
};

class TransferFailure : public Transfers, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TransferFailure, ReachesTheRequesterWithNoBytes) {
  PFILE_OBJECT file = Started();
  // This read is issued before the fault and sits at the bus. The read and write made after the
  // fault meet the failure when they are sent.
  auto pending = qvk::AppRequest::Read(file, 64);  // at the bus when the fault comes
  GetParam().fault(Instrument());
  // The two new requests are released to raw pointers so that one list can hold them with the
  // pending read. They are deleted in the loop, while the pending read stays owned by its
  // unique_ptr.
  for (auto* request : {pending.get(), qvk::AppRequest::Read(file, 64).release(), qvk::AppRequest::Write(file, Bytes(8)).release()}) {
    const IO_STATUS_BLOCK done = request->Wait();
    EXPECT_EQ(done.Status, request == pending.get() ? GetParam().pendingStatus : GetParam().status);
    EXPECT_EQ(done.Information, 0u);
    if (request != pending.get()) delete request;
  }
  // No write got through, so the failed write moved no bytes.
  EXPECT_TRUE(Instrument().Written().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Usb, TransferFailure,
    ::testing::Values(
        FailureCase{"Stall", [](qvk::SimulatedInstrument& i) { i.Stall(0x82), i.Stall(0x02); }, STATUS_UNSUCCESSFUL,
                    STATUS_UNSUCCESSFUL},
        FailureCase{"DeviceGone", [](qvk::SimulatedInstrument& i) { i.Unplug(); }, STATUS_DEVICE_NOT_CONNECTED,
                    STATUS_DEVICE_NOT_CONNECTED},
        FailureCase{"AnyStatus",
                    [](qvk::SimulatedInstrument& i) {
                      i.Stall(0x82);  // ends the pending read
                      // Later bulk transfers fail with STATUS_IO_TIMEOUT, and requesters must see
                      // that status, not a fixed one such as the stall's STATUS_UNSUCCESSFUL.
                      i.AddFault({URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER, -1, 0, STATUS_IO_TIMEOUT, USBD_STATUS_DEV_NOT_RESPONDING});
                    },
                    STATUS_UNSUCCESSFUL, STATUS_IO_TIMEOUT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Transfers, ReadsCompleteInAnyOrderWithTheirOwnBytes) {
  PFILE_OBJECT file = Started();
  std::vector<std::unique_ptr<qvk::AppRequest>> reads;
  // The three reads queue at the instrument in issue order.
  for (int i = 0; i < 3; ++i) reads.push_back(qvk::AppRequest::Read(file, 16));
  ASSERT_EQ(Instrument().PendingReads().size(), 3u);
  // Index 2 answers the third read. That leaves reads 0 and 1 at indexes 0 and 1, so each
  // CompleteRead(0) below answers the oldest remaining read: first reads[0], then reads[1].
  ASSERT_TRUE(Instrument().CompleteRead(2, {'c'}));
  ASSERT_TRUE(Instrument().CompleteRead(0, {'a', 'a'}));
  EXPECT_TRUE(reads[0]->Completed());
  EXPECT_FALSE(reads[1]->Completed());
  ASSERT_TRUE(Instrument().CompleteRead(0, {'b', 'b', 'b'}));
  const char* expected[] = {"aa", "bbb", "c"};
  for (int i = 0; i < 3; ++i) {
    const IO_STATUS_BLOCK done = reads[i]->Wait();
    EXPECT_EQ(done.Status, STATUS_SUCCESS);
    EXPECT_EQ(std::string(reads[i]->Data().begin(), reads[i]->Data().begin() + done.Information), expected[i]);
  }
}

TEST_F(Transfers, AReadCancelledAtTheBusCompletesCancelled) {
  PFILE_OBJECT file = Started();
  auto read = qvk::AppRequest::Read(file, 16);
  ASSERT_EQ(Instrument().PendingReads().size(), 1u);
  // The read is cancelled while the bus still holds it.
  EXPECT_TRUE(read->Cancel());
  const IO_STATUS_BLOCK done = read->Wait();
  EXPECT_EQ(done.Status, STATUS_CANCELLED);
  EXPECT_EQ(done.Information, 0u);
  EXPECT_EQ(Instrument().PendingCount(), 0u);
  // An IoCount of 1 is the idle value, so the cancelled read gave back every count it took.
  EXPECT_EQ(Device()->IoCount(), 1);  // every count given back
}

TEST_F(Transfers, AMissingEndpointRefusesItsRequestsAndSendsNothing) {
  // The configuration has no IN endpoint 0x82, though the OUT endpoint 0x02 is present.
  PFILE_OBJECT file = Started({qvk::DeviceDescriptorBytes(1), {ConfigurationBuilder(1).Interface(0).Endpoint(0x02).Bytes()}});
  const IO_STATUS_BLOCK done = qvk::AppRequest::Read(file, 16)->Wait();
  // The read is refused by the driver without reaching the bus, while the write below on the bound
  // OUT pipe still succeeds.
  EXPECT_EQ(done.Status, STATUS_INVALID_DEVICE_STATE);
  EXPECT_EQ(done.Information, 0u);
  EXPECT_EQ(Instrument().UrbCount(URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER), 0u);
  EXPECT_EQ(qvk::AppRequest::Write(file, {1})->Wait().Status, STATUS_SUCCESS);
}

// ---------------------------------------------------------------------------
// Device control

TEST_F(Transfers, DeviceControlKnowsOneCode) {
  Plug();
  // Before the start the framework holds it; the start serves it.
  for (const auto& i : qvk::DeviceInterfaces()) EXPECT_FALSE(i.enabled);
  // With no interface enabled yet, the handle is opened on the physical device object directly.
  PFILE_OBJECT early = qvk::OpenHandle(bus_->Pdo());
  ASSERT_NE(early, nullptr);
  files_.push_back(early);
  auto held = qvk::AppRequest::DeviceControl(early, Qavir6_SerialDevice::kControlCode, {}, 0);
  // Before the start the control request pends. It completes with success only after the start
  // request below.
  EXPECT_EQ(held->DispatchStatus(), STATUS_PENDING);
  EXPECT_FALSE(held->Completed());
  ASSERT_EQ(Pnp(IRP_MN_START_DEVICE), STATUS_SUCCESS);
  EXPECT_EQ(held->Wait().Status, STATUS_SUCCESS);
  struct {
    ULONG code;
    NTSTATUS status;
  } rows[] = {{0x320, STATUS_SUCCESS}, {0x321, STATUS_INVALID_PARAMETER}, {0, STATUS_INVALID_PARAMETER}};
  for (const auto& row : rows) {
    qvk::ClearDebuggerOutput();
    auto request = qvk::AppRequest::DeviceControl(early, row.code, {1, 2, 3}, 8);
    const IO_STATUS_BLOCK done = request->Wait();
    EXPECT_EQ(done.Status, row.status) << row.code;
    EXPECT_EQ(done.Information, 0u);
    // An 8-byte output buffer with 3 input bytes still comes back as 8 zero bytes with Information
    // 0.
    EXPECT_EQ(request->Data(), std::vector<UCHAR>(8, 0));  // nothing moved
    // rfind at position 0 returning 0 checks that the output starts with the entry trace. The
    // rest, which depends on the code, is not compared.
    EXPECT_EQ(qvk::DebuggerOutput().rfind(kPrefix + "Entering Qavir6_SerialDevice::Device Control, ", 0), 0u);
  }
}

TEST_F(Transfers, UnknownPnpMinorsArePassedDownWithTheirName) {
  Plug();
  // The returned status is not checked. Only the trace, which names this minor as unknown, is
  // compared.
  Pnp(0x0E);
  EXPECT_EQ(qvk::DebuggerOutput(),
            kPrefix + "Entering Qavir6_SerialDevice::DefaultPnp with IRP minor function=<unknown minor function>\n");
}

TEST_F(Transfers, StopDeconfiguresAndARestartBindsAgain) {
  Started();
  // Closing the handle first lets the query-stop succeed.
  CloseAll();  // a stop is refused while a handle is open
  ASSERT_EQ(Pnp(IRP_MN_QUERY_STOP_DEVICE), STATUS_SUCCESS);
  ASSERT_EQ(Pnp(IRP_MN_STOP_DEVICE), STATUS_SUCCESS);
  // A stop leaves the instrument with configuration value 0 and the IN pipe with no bound handle.
  EXPECT_EQ(Instrument().ConfigurationValue(), 0);
  EXPECT_EQ(Device()->BulkIn().BoundHandle(), nullptr);
  PFILE_OBJECT file = qvk::OpenHandle(bus_->Pdo());
  ASSERT_NE(file, nullptr);
  files_.push_back(file);
  // While stopped, the write is held rather than failed. After the restart below it completes with
  // its one byte, and exactly one write reaches the instrument.
  auto held = qvk::AppRequest::Write(file, {'x'});
  EXPECT_FALSE(held->Completed());
  ASSERT_EQ(Pnp(IRP_MN_START_DEVICE), STATUS_SUCCESS);
  EXPECT_EQ(held->Wait().Information, 1u);
  EXPECT_EQ(Instrument().Written().size(), 1u);
}

// ---------------------------------------------------------------------------
// What an application sees.

TEST_F(InstrumentTest, AnApplicationFindsTheInstrumentWritesAndReadsTheAnswer) {
  Plug();
  // The instrument answers the exact command "MEAS\r\n" with a measurement line and any other
  // bytes with "ERR\r\n".
  Instrument().SetResponder([](const std::vector<UCHAR>& command) {
    const std::string text(command.begin(), command.end());
    const std::string answer = text == "MEAS\r\n" ? "123.4560,45.0000\r\n" : "ERR\r\n";
    return std::vector<UCHAR>(answer.begin(), answer.end());
  });
  ASSERT_EQ(Pnp(IRP_MN_START_DEVICE), STATUS_SUCCESS);
  PFILE_OBJECT file = Open();
  ASSERT_NE(file, nullptr);
  const std::string command = "MEAS\r\n";
  IO_STATUS_BLOCK done = qvk::AppRequest::Write(file, std::vector<UCHAR>(command.begin(), command.end()))->Wait();
  EXPECT_EQ(done.Status, STATUS_SUCCESS);
  EXPECT_EQ(done.Information, command.size());
  auto read = qvk::AppRequest::Read(file, 256);
  done = read->Wait();
  EXPECT_EQ(done.Status, STATUS_SUCCESS);
  EXPECT_EQ(std::string(read->Data().begin(), read->Data().begin() + done.Information), "123.4560,45.0000\r\n");
  // The read request is released before the handles are closed, so OpenHandles can drop to 0.
  read.reset();
  CloseAll();
  EXPECT_EQ(Device()->OpenHandles(), 0);
}

// ---------------------------------------------------------------------------
// Every allocation of the driver along start, write and read fails in turn.

TEST_F(InstrumentTest, EveryFailingAllocationAlongStartWriteAndReadLeavesNothing) {
  // For each pool tag, allocation n fails for n = 1, 2, ... One pass plugs, starts, writes, reads
  // and unplugs. The pool's block count must then be back at its baseline. The sweep for a tag
  // ends when the armed failure was never reached.
  const size_t baseline = qvk::OutstandingBlocks().size();
  for (const ULONG tag : {kWdmTag, qvk::PoolTag("USBD"), qvk::PoolTag("Mdl "), qvk::PoolTag("Irp ")}) {
    for (unsigned n = 1;; ++n) {
      Plug();
      Instrument().SetResponder([](const std::vector<UCHAR>& b) { return b; });
      // For the Irp tag the count is one higher, so that the start request's own IRP is not the
      // one that fails.
      qvk::FailPoolAllocation(tag == qvk::PoolTag("Irp ") ? n + 1 : n, tag);  // not the start request itself
      const NTSTATUS start = Pnp(IRP_MN_START_DEVICE);
      // No failure left pending means the armed allocation was reached.
      bool hit = !qvk::PoolFailurePending();
      // For the Irp tag the failure is cleared right after the start, because the write and read
      // requests below allocate IRPs too. Its hit flag therefore covers only the start.
      if (tag == qvk::PoolTag("Irp ")) qvk::ClearPoolFailure();  // the rest allocates requests of the bench
      EXPECT_TRUE(start == STATUS_SUCCESS || start == STATUS_UNSUCCESSFUL) << n;
      if (NT_SUCCESS(start)) {
        PFILE_OBJECT file = Open();
        ASSERT_NE(file, nullptr);
        const IO_STATUS_BLOCK wrote = qvk::AppRequest::Write(file, Bytes(32))->Wait();
        EXPECT_TRUE(wrote.Status == STATUS_SUCCESS || wrote.Status == STATUS_INSUFFICIENT_RESOURCES ||
                    wrote.Status == STATUS_INVALID_DEVICE_STATE)
            << n;
        if (NT_SUCCESS(wrote.Status)) {
          auto read = qvk::AppRequest::Read(file, 32);
          // A read not yet answered is cancelled so that Wait cannot block.
          if (!read->Completed()) read->Cancel();
          const NTSTATUS status = read->Wait().Status;
          EXPECT_TRUE(status == STATUS_SUCCESS || status == STATUS_INSUFFICIENT_RESOURCES || status == STATUS_CANCELLED) << n;
        }
      }
      // For the other tags the hit flag is taken again after the write and read, so their
      // allocations also count as reached.
      if (tag != qvk::PoolTag("Irp ")) hit = !qvk::PoolFailurePending();
      qvk::ClearPoolFailure();
      Unplug();
      // On a mismatch the tag, n and the blocks still outstanding are printed.
      EXPECT_EQ(qvk::OutstandingBlocks().size(), baseline) << qvk::TagText(tag) << " " << n << "\n"
                                                           << PoolReport(qvk::OutstandingBlocks());
      if (!hit) break;
    }
  }
}

// ---------------------------------------------------------------------------
// Concurrent reads and writes with the instrument pulled out in the middle.

TEST_F(InstrumentTest, ConcurrentTransfersSurviveASurpriseRemoval) {
  Plug();
  // The echo responder answers every write with the same bytes, so readers keep getting data.
  Instrument().SetResponder([](const std::vector<UCHAR>& b) { return b; });
  ASSERT_EQ(Pnp(IRP_MN_START_DEVICE), STATUS_SUCCESS);
  PFILE_OBJECT file = Open();
  ASSERT_NE(file, nullptr);
  std::atomic<int> done{0};
  std::atomic<bool> stop{false};
  std::atomic<int> unexpected{0};
  // Each worker loops one request at a time until stop is set. It counts every completion in done,
  // and any status other than success, not connected or delete pending in unexpected.
  auto worker = [&](bool reader) {
    while (!stop.load()) {
      // The write's seed is the current completion count, so successive writes carry different
      // bytes.
      auto request = reader ? qvk::AppRequest::Read(file, 48) : qvk::AppRequest::Write(file, Bytes(24, UCHAR(done.load())));
      const NTSTATUS status = request->Wait().Status;
      if (status != STATUS_SUCCESS && status != STATUS_DEVICE_NOT_CONNECTED && status != STATUS_DELETE_PENDING)
        ++unexpected;
      ++done;
    }
  };
  std::vector<std::thread> threads;
  // Even indexes make readers, so there are two readers and two writers.
  for (int i = 0; i < 4; ++i) threads.emplace_back(worker, i % 2 == 0);
  while (done.load() < 300) std::this_thread::yield();
  // After 300 completions the instrument is pulled while requests are in flight, then surprise
  // removal is sent.
  Instrument().Unplug();
  EXPECT_EQ(Pnp(IRP_MN_SURPRISE_REMOVAL), STATUS_SUCCESS);
  const int atRemoval = done.load();
  while (done.load() < atRemoval + 40) std::this_thread::yield();
  stop = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(unexpected.load(), 0);
  CloseAll();
  EXPECT_EQ(Pnp(IRP_MN_REMOVE_DEVICE), STATUS_SUCCESS);
  // The final removal deleted the device object, so the Unplug in TearDown sends no second
  // removal.
  EXPECT_EQ(driver_->DeviceObject, nullptr);
}

}  // namespace
