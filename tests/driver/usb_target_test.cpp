// The USB target device, its interface and pipe objects against the
// simulated instrument: activation results, binding, deactivation and
// release, request-block submission and the bus driver's helpers.
#include "pool.h"
#include "usb_fixture.h"
#include "usb_target_device.h"

namespace {

using qvk::ConfigurationBuilder;
using Fault = qvk::SimulatedInstrument::Fault;

// The device class's registrations: configuration 1, interface 0, the four
// pipe objects.
struct Registrations {
  // The three objects are initialized by Register in this order and hold on to target and the bus
  // below it.
  UsbTargetDevice target;
  UsbInterfaceObject usbInterface;
  UsbPipeObject pipes[4];
  // The first two addresses get a maximum transfer of 16, the last two 0x4000.
  static constexpr UCHAR kAddresses[4] = {0x81, 0x01, 0x82, 0x02};

  NTSTATUS Register(PDEVICE_OBJECT device, PDEVICE_OBJECT pdo) {
    // Only the target's status is returned. The interface and pipe registrations are checked here
    // with EXPECT.
    const NTSTATUS status = target.Initialize(device, pdo);
    EXPECT_EQ(usbInterface.Initialize(&target, 0, 1, 0), STATUS_SUCCESS);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(pipes[i].Initialize(&target, kAddresses[i], i < 2 ? 16 : 0x4000), STATUS_SUCCESS);
    return status;
  }
  UsbPipeObject& Pipe(UCHAR address) {
    for (auto& p : pipes)
      if (p.EndpointAddress() == address) return p;
    // An address not found falls back to the first pipe object.
    return pipes[0];
  }
  // The decimal addresses of the pipes holding pipe information, in registration order. For
  // example, 0x82 and 0x02 bound gives "130 2", and all four bound gives "129 1 130 2".
  std::string Bound() {
    std::string text;
    for (auto& p : pipes)
      if (p.PipeInformation() != nullptr) text += (text.empty() ? "" : " ") + std::to_string(p.EndpointAddress());
    return text;
  }
};

class UsbTargetTest : public KernelTest {
 protected:
  // Builds the bench; the test's device object is attached by Register.
  Registrations& Start(const UsbDescriptors& d = {}) {
    // A new bus, test driver, device object and registrations are made on each call. The
    // registration objects are initialized on that device object and the bus's physical device
    // object.
    bus_ = std::make_unique<UsbBus>(d);
    driver_ = std::make_unique<TestDriver>();
    device_ = driver_->AddDevice(TestDriver::CompleteWith(STATUS_SUCCESS));
    regs_ = std::make_unique<Registrations>();
    EXPECT_EQ(regs_->Register(device_, bus_->Pdo()), STATUS_SUCCESS);
    return *regs_;
  }
  void TearDown() override {
    // The registrations go first, while the device object and physical device they were
    // initialized on still exist.
    regs_.reset();
    driver_.reset();
    bus_.reset();
    KernelTest::TearDown();
  }
  qvk::SimulatedInstrument& Instrument() { return bus_->Instrument(); }

  std::unique_ptr<UsbBus> bus_;
  std::unique_ptr<TestDriver> driver_;
  PDEVICE_OBJECT device_ = nullptr;
  std::unique_ptr<Registrations> regs_;
};

// ---------------------------------------------------------------------------
// Activation

struct ActivationCase {
  const char* name;
  UsbDescriptors descriptors;
  std::vector<Fault> faults;
  // The expected value returned by ActivateConfiguration. The test treats 0 and 8 as configured
  // results.
  ULONG code;
  const char* bound;  // endpoint addresses bound, in registration order
};

// Splits the requested length into descriptors of at most 255 bytes, each with a length byte, type
// 0x24 and 0xEE filler. For example, 1100 becomes 255, 255, 255, 255 and 80, and 20 becomes one
// 20-byte descriptor.
std::vector<UCHAR> Padding(size_t bytes) {  // class-specific descriptors of up to 255 bytes
  std::vector<UCHAR> raw;
  while (bytes > 0) {
    const size_t n = std::min<size_t>(bytes, 255);
    raw.push_back(UCHAR(n));
    raw.push_back(0x24);
    raw.insert(raw.end(), n - 2, 0xEE);
    bytes -= n;
  }
  return raw;
}

std::vector<ActivationCase> ActivationCases() {
  const auto fault = [](USHORT function, LONG type = -1) {
    Fault f{function};
    f.descriptorType = type;
    return f;
  };
  return {
      {"ConfigurationOneAtIndexZero", {}, {}, 0, "130 2"},
      {"ConfigurationOneAtIndexOne",
       {qvk::DeviceDescriptorBytes(2), {InstrumentConfiguration(2), InstrumentConfiguration(1)}}, {}, 0, "130 2"},
      {"NoConfigurationOne", {qvk::DeviceDescriptorBytes(1), {InstrumentConfiguration(2)}}, {}, 6, ""},
      {"NoConfigurations", {qvk::DeviceDescriptorBytes(0), {}}, {}, 6, ""},
      {"DeviceDescriptorFails", {}, {fault(URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE, USB_DEVICE_DESCRIPTOR_TYPE)}, 7, ""},
      {"ShortDeviceDescriptor", {{18, 1, 0, 2}, {InstrumentConfiguration()}}, {}, 7, ""},
      {"ConfigurationDescriptorFails", {}, {fault(URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE, USB_CONFIGURATION_DESCRIPTOR_TYPE)}, 6, ""},
      {"SelectConfigurationFails", {}, {fault(URB_FUNCTION_SELECT_CONFIGURATION)}, 3, ""},
      {"NoInterfaceZero",
       {qvk::DeviceDescriptorBytes(1), {ConfigurationBuilder(1).Interface(1).Endpoint(0x82).Endpoint(0x02).Bytes()}}, {}, 1, ""},
      {"ExtraEndpoint",
       {qvk::DeviceDescriptorBytes(1), {ConfigurationBuilder(1).Interface(0).Endpoint(0x82).Endpoint(0x02).Endpoint(0x83).Bytes()}},
       {}, 8, "130 2"},
      {"AllFourEndpoints",
       {qvk::DeviceDescriptorBytes(1),
        {ConfigurationBuilder(1).Interface(0).Endpoint(0x81, USB_ENDPOINT_TYPE_INTERRUPT, 16).Endpoint(0x01).Endpoint(0x82).Endpoint(0x02).Bytes()}},
       {}, 0, "129 1 130 2"},
      {"Endpoint82Missing",
       {qvk::DeviceDescriptorBytes(1), {ConfigurationBuilder(1).Interface(0).Endpoint(0x81).Endpoint(0x02).Bytes()}}, {}, 0, "129 2"},
      {"ClassSpecificBetweenEndpoints",
       {qvk::DeviceDescriptorBytes(1),
        {ConfigurationBuilder(1).Interface(0).Raw({5, 0x24, 0, 0x10, 1}).Endpoint(0x82).Raw({4, 0x25, 1, 2}).Endpoint(0x02).Bytes()}},
       {}, 0, "130 2"},
      {"TotalLengthAbove1024",
       {qvk::DeviceDescriptorBytes(1), {ConfigurationBuilder(1).Interface(0).Raw(Padding(1100)).Endpoint(0x82).Endpoint(0x02).Bytes()}},
       {}, 0, "130 2"},
      {"TotalLengthBeyondTheBytesSent",
       {qvk::DeviceDescriptorBytes(1), {ConfigurationBuilder(1).Interface(0).Endpoint(0x82).Endpoint(0x02).ForceTotalLength(0x3000).Bytes()}},
       {}, 0, "130 2"},
      {"InterfaceBeyondTheBytesSent",
       {qvk::DeviceDescriptorBytes(1), {ConfigurationBuilder(1).Raw(Padding(20)).ForceTotalLength(0x3000).Bytes()}}, {}, 1, ""},
      {"ZeroLengthDescriptorBeforeTheInterface",
       {qvk::DeviceDescriptorBytes(1), {ConfigurationBuilder(1).Raw({0, 0x24}).Interface(0).Endpoint(0x82).Endpoint(0x02).Bytes()}},
       {}, 1, ""},
      {"MoreEndpointsAnnouncedThanPresent",
       {qvk::DeviceDescriptorBytes(1), {ConfigurationBuilder(1).Interface(0).Endpoint(0x82).Endpoint(0x02).ForceEndpointCount(3).Bytes()}},
       {}, 3, ""},
  };
}

class Activation : public UsbTargetTest, public ::testing::WithParamInterface<ActivationCase> {};

TEST_P(Activation, ResultAndBindings) {
  const ActivationCase& c = GetParam();
  Registrations& r = Start(c.descriptors);
  for (const Fault& f : c.faults) Instrument().AddFault(f);
  // Faults are added before activation, since each case's fault targets a request made during it.
  EXPECT_EQ(r.target.ActivateConfiguration(1, 1024), c.code);
  EXPECT_EQ(r.Bound(), c.bound);
  // Only the results treated as configured are checked for the configuration value, interface
  // information and transfer sizes.
  if (c.code == 0 || c.code == 8) {
    EXPECT_EQ(Instrument().ConfigurationValue(), 1);
    EXPECT_NE(r.usbInterface.Information(), nullptr);
    EXPECT_EQ(r.usbInterface.ConfigurationHandle(), r.target.ConfigurationHandle());
    // The pipe objects' sizes were asked for their endpoints; others keep the bus's default.
    for (const auto& [endpoint, size] : Instrument().ConfiguredTransferSizes()) {
      // For example, in ExtraEndpoint 0x83 has no pipe object and keeps the bus default, while
      // 0x82 gets 0x4000.
      const ULONG expected = endpoint == 0x82 || endpoint == 0x02 ? 0x4000
                             : endpoint == 0x81 || endpoint == 0x01 ? 16
                                                                    : USBD_DEFAULT_MAXIMUM_TRANSFER_SIZE;
      EXPECT_EQ(size, expected) << int(endpoint);
    }
    // The IN bulk pipe has a non-negative pipe index exactly when 0x82, decimal 130, is among the
    // bound addresses.
    EXPECT_EQ(r.Pipe(0x82).PipeIndex() >= 0, std::string(c.bound).find("130") != std::string::npos);
  }
  // Each case ends released, whatever its result.
  r.target.ReleaseConfiguration();
}

INSTANTIATE_TEST_SUITE_P(Usb, Activation, ::testing::ValuesIn(ActivationCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UsbTargetTest, RetriedActivationStartsClean) {
  Registrations& r = Start();
  Fault once{URB_FUNCTION_SELECT_CONFIGURATION};
  // The fault fires once, so only the first activation fails and the second succeeds.
  once.count = 1;
  Instrument().AddFault(once);
  EXPECT_EQ(r.target.ActivateConfiguration(1, 1024), 3u);
  EXPECT_EQ(r.target.ActivateConfiguration(1, 1024), 0u);
  // A single interface entry after a failed attempt and a success shows that nothing from the
  // failed attempt remained.
  EXPECT_EQ(r.target.InterfaceEntryCount(), 1u);
  EXPECT_EQ(r.Bound(), "130 2");
  EXPECT_EQ(r.target.ActivateConfiguration(1, 1024), 0u);  // and once more on a configured device
  EXPECT_EQ(r.target.InterfaceEntryCount(), 1u);
}

TEST_F(UsbTargetTest, DeactivationUnbindsAndDeconfigures) {
  Registrations& r = Start();
  ASSERT_EQ(r.target.ActivateConfiguration(1, 1024), 0u);
  USBD_PIPE_HANDLE old = r.Pipe(0x82).BoundHandle();
  // A null callback makes the deactivation synchronous.
  EXPECT_EQ(r.target.DeActivateConfiguration(nullptr, nullptr), STATUS_SUCCESS);
  EXPECT_EQ(Instrument().ConfigurationValue(), 0);
  EXPECT_EQ(r.Bound(), "");
  EXPECT_EQ(r.Pipe(0x82).BoundHandle(), nullptr);
  EXPECT_EQ(r.usbInterface.Information(), nullptr);
  EXPECT_EQ(r.target.InterfaceEntryCount(), 0u);
  EXPECT_EQ(r.target.InterfaceList(), nullptr);
  // A stale handle is refused by the bus, and nothing is read from freed memory.
  URB urb{};
  UCHAR byte = 0;
  // The bulk block is built with the handle bound before the deactivation.
  UsbBuildInterruptOrBulkTransferRequest(&urb, sizeof(struct _URB_BULK_OR_INTERRUPT_TRANSFER), old, &byte, nullptr, 1,
                                         USBD_TRANSFER_DIRECTION_OUT, nullptr);
  // The bus refuses the stale handle, and the URB status says the pipe handle is invalid.
  EXPECT_EQ(r.target.SubmitUrb(&urb, nullptr, nullptr, 0), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(urb.UrbHeader.Status, USBD_STATUS_INVALID_PIPE_HANDLE);
  // And the device configures again.
  EXPECT_EQ(r.target.ActivateConfiguration(1, 1024), 0u);
}

TEST_F(UsbTargetTest, DeactivationWithoutAnyDescriptorAndWhenTheDeviceFails) {
  Registrations& r = Start();
  // Deactivating before any activation succeeds.
  EXPECT_EQ(r.target.DeActivateConfiguration(nullptr, nullptr), STATUS_SUCCESS);
  ASSERT_EQ(r.target.ActivateConfiguration(1, 1024), 0u);
  // The fault's status STATUS_DEVICE_NOT_CONNECTED is the one DeActivateConfiguration then
  // returns.
  Instrument().AddFault(Fault{URB_FUNCTION_SELECT_CONFIGURATION, -1, 0, STATUS_DEVICE_NOT_CONNECTED});
  EXPECT_EQ(r.target.DeActivateConfiguration(nullptr, nullptr), STATUS_DEVICE_NOT_CONNECTED);
  EXPECT_EQ(r.Bound(), "");  // the entries are gone, so are the bindings into them
  EXPECT_EQ(r.usbInterface.Information(), nullptr);
}

struct CallbackRecord {
  int calls = 0;
  // The status starts as pending, so a callback that never ran is visible.
  NTSTATUS status = STATUS_PENDING;
  PDEVICE_OBJECT device = nullptr;
  PURB urb = nullptr;
};

// Records the call, the IRP's final status and the device, then frees the block stored in
// record->urb and clears it. Callers must therefore store a pool-allocated block there, or none.
VOID RecordCallback(PDEVICE_OBJECT device, PIRP irp, PVOID context) {
  auto* record = static_cast<CallbackRecord*>(context);
  ++record->calls;
  record->status = irp->IoStatus.Status;
  record->device = device;
  PoolDelete(record->urb);  // the block belongs to the callback
  record->urb = nullptr;
}

TEST_F(UsbTargetTest, AsynchronousDeconfigurationCallsBackOnce) {
  Registrations& r = Start();
  ASSERT_EQ(r.target.ActivateConfiguration(1, 1024), 0u);
  CallbackRecord record;
  // The callback frees the block: find it through the allocation it made.
  struct Capture {
    // The block the target allocated is read from the next stack location's first argument before
    // RecordCallback frees it.
    static VOID Callback(PDEVICE_OBJECT device, PIRP irp, PVOID context) {
      auto* record = static_cast<CallbackRecord*>(context);
      record->urb = static_cast<PURB>(IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1);
      RecordCallback(device, irp, context);
    }
  };
  EXPECT_EQ(r.target.DeActivateConfiguration(Capture::Callback, &record), STATUS_SUCCESS);
  // The callback ran exactly once, before DeActivateConfiguration returned, with the physical
  // device object as its device.
  EXPECT_EQ(record.calls, 1);
  EXPECT_EQ(record.status, STATUS_SUCCESS);
  EXPECT_EQ(record.device, bus_->Pdo());
  EXPECT_EQ(Instrument().ConfigurationValue(), 0);
}

TEST_F(UsbTargetTest, ReleaseFreesEverythingAndEndsTheRegistrations) {
  Registrations& r = Start();
  ASSERT_EQ(r.target.ActivateConfiguration(1, 1024), 0u);
  r.target.ReleaseConfiguration();
  EXPECT_EQ(r.target.ConfigurationDescriptor(), nullptr);
  EXPECT_EQ(r.Bound(), "");
  UsbPipeObject late;
  // After release a new pipe registration is refused and leaves the endpoint address 0.
  EXPECT_EQ(late.Initialize(&r.target, 0x83, 64), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(late.EndpointAddress(), 0);
  // No block with the driver's tag remains outstanding.
  EXPECT_EQ(qvk::OutstandingCount(kWdmTag), 0u);
}

// ---------------------------------------------------------------------------
// Transfer blocks and submission

TEST_F(UsbTargetTest, TransferBlocksCarryTheFlagsOfTheirDirection) {
  Registrations& r = Start();
  UCHAR buffer[8];
  // An unbound pipe builds no block.
  EXPECT_EQ(r.Pipe(0x82).BuildTransferUrb(buffer, 8, TRUE, nullptr, TRUE, nullptr), nullptr);  // unbound
  ASSERT_EQ(r.target.ActivateConfiguration(1, 1024), 0u);
  struct Row {
    UCHAR pipe;
    BOOLEAN in, shortOk;
    ULONG flags;
  } rows[] = {{0x82, TRUE, TRUE, 3}, {0x82, TRUE, FALSE, 1}, {0x02, FALSE, TRUE, 0}, {0x02, FALSE, FALSE, 0}};
  for (const Row& row : rows) {
    // A null last argument makes the pipe allocate the block, which the loop then frees with
    // PoolDelete.
    PURB urb = r.Pipe(row.pipe).BuildTransferUrb(buffer, 8, row.in, nullptr, row.shortOk, nullptr);
    ASSERT_NE(urb, nullptr);
    EXPECT_EQ(urb->UrbBulkOrInterruptTransfer.TransferFlags, row.flags);
    EXPECT_EQ(urb->UrbHeader.Length, sizeof(struct _URB_BULK_OR_INTERRUPT_TRANSFER));
    EXPECT_EQ(urb->UrbHeader.Function, URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER);
    EXPECT_EQ(urb->UrbBulkOrInterruptTransfer.PipeHandle, r.Pipe(row.pipe).PipeInformation()->PipeHandle);
    EXPECT_EQ(urb->UrbBulkOrInterruptTransfer.TransferBuffer, buffer);
    EXPECT_EQ(urb->UrbBulkOrInterruptTransfer.TransferBufferMDL, nullptr);
    PoolDelete(urb);
  }
  // With the next allocation failing, building a new block returns nullptr.
  qvk::FailPoolAllocation(1);
  EXPECT_EQ(r.Pipe(0x02).BuildTransferUrb(buffer, 8, FALSE, nullptr, FALSE, nullptr), nullptr);
  // Into a given block, with an MDL.
  URB given{};
  MdlBuffer mdl(buffer, 8, FALSE, FALSE, nullptr);
  // Given a block, the pipe fills it and returns it. With an MDL, the MDL is set and the plain
  // buffer left null.
  EXPECT_EQ(r.Pipe(0x02).BuildTransferUrbMdl(&mdl, 8, FALSE, nullptr, FALSE, &given), &given);
  EXPECT_EQ(given.UrbBulkOrInterruptTransfer.TransferBufferMDL, mdl.Mdl());
  EXPECT_EQ(given.UrbBulkOrInterruptTransfer.TransferBuffer, nullptr);
}

TEST_F(UsbTargetTest, SynchronousSubmissionMovesTheBytesAndReportsTheLength) {
  Registrations& r = Start();
  ASSERT_EQ(r.target.ActivateConfiguration(1, 1024), 0u);
  UCHAR out[5] = {'H', 'E', 'L', 'L', 'O'};
  URB urb{};
  // A null callback with timeout 0 submits synchronously. The same URB is rebuilt for each
  // transfer below.
  ASSERT_NE(r.Pipe(0x02).BuildTransferUrb(out, 5, FALSE, nullptr, FALSE, &urb), nullptr);
  EXPECT_EQ(r.target.SubmitUrb(&urb, nullptr, nullptr, 0), STATUS_SUCCESS);
  EXPECT_EQ(Instrument().Written(), (std::vector<std::vector<UCHAR>>{{'H', 'E', 'L', 'L', 'O'}}));
  Instrument().Send({'O', 'K'});
  UCHAR in[16] = {};
  ASSERT_NE(r.Pipe(0x82).BuildTransferUrb(in, 16, TRUE, nullptr, TRUE, &urb), nullptr);
  EXPECT_EQ(r.target.SubmitUrb(&urb, nullptr, nullptr, 0), STATUS_SUCCESS);
  // The instrument sent 2 bytes against a 16-byte request, and the block's length was rewritten to
  // 2.
  EXPECT_EQ(urb.UrbBulkOrInterruptTransfer.TransferBufferLength, 2u);  // a short packet
  EXPECT_EQ(in[0], 'O');
  // Without short transfers allowed the short packet is an error.
  Instrument().Send({'X'});
  ASSERT_NE(r.Pipe(0x82).BuildTransferUrb(in, 16, TRUE, nullptr, FALSE, &urb), nullptr);
  // A 1-byte packet against 16 bytes, with short transfers not allowed, fails with a
  // short-transfer URB status.
  EXPECT_EQ(r.target.SubmitUrb(&urb, nullptr, nullptr, 0), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(urb.UrbHeader.Status, USBD_STATUS_ERROR_SHORT_TRANSFER);
}

class Timeout : public UsbTargetTest, public ::testing::WithParamInterface<LONG> {};

TEST_P(Timeout, ANeverAnsweredRequestIsCancelledAndWaitedFor) {
  Registrations& r = Start();
  ASSERT_EQ(r.target.ActivateConfiguration(1, 1024), 0u);
  Fault silent{URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER};
  // The bus never answers bulk transfers, so only the timeout ends the submission.
  silent.noAnswer = true;
  Instrument().AddFault(silent);
  UCHAR byte = 1;
  URB urb{};
  r.Pipe(0x02).BuildTransferUrb(&byte, 1, FALSE, nullptr, FALSE, &urb);
  EXPECT_EQ(r.target.SubmitUrb(&urb, nullptr, nullptr, GetParam()), STATUS_TIMEOUT);
  // SubmitUrb cancelled the request and waited for it before returning: nothing stays pending and
  // the block reads as cancelled.
  EXPECT_EQ(Instrument().PendingCount(), 0u);
  EXPECT_EQ(urb.UrbHeader.Status, USBD_STATUS_CANCELED);
}

// Both signs of the timeout must give the same result.
INSTANTIATE_TEST_SUITE_P(Usb, Timeout, ::testing::Values(30, -30));

TEST_F(UsbTargetTest, AsynchronousSubmissionReportsOnceEvenWithoutPool) {
  Registrations& r = Start();
  ASSERT_EQ(r.target.ActivateConfiguration(1, 1024), 0u);
  UCHAR byte = 7;
  // With failing 1 the request's allocation fails, and with 2 the context's. Whatever fails, the
  // callback runs exactly once with the status SubmitUrb returns.
  for (unsigned failing : {0u, 1u, 2u}) {  // none, the request, the context
    CallbackRecord record;
    // The block is built before the failure is armed, so its own allocation is not the one that
    // fails.
    record.urb = r.Pipe(0x02).BuildTransferUrb(&byte, 1, FALSE, nullptr, FALSE, nullptr);
    ASSERT_NE(record.urb, nullptr);
    if (failing != 0) qvk::FailPoolAllocation(failing);
    const NTSTATUS status = r.target.SubmitUrb(record.urb, RecordCallback, &record, 0);
    const NTSTATUS expected = failing == 0 ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES;
    EXPECT_EQ(status, expected) << failing;
    EXPECT_EQ(record.calls, 1) << failing;
    EXPECT_EQ(record.status, expected) << failing;
    EXPECT_EQ(record.device, bus_->Pdo());
    qvk::ClearPoolFailure();
  }
}

TEST_F(UsbTargetTest, NoDeviceBelowRefusesEveryRequest) {
  // A target device never initialized has no device below it.
  UsbTargetDevice lonely;
  URB urb{};
  EXPECT_EQ(lonely.SubmitUrb(&urb, nullptr, nullptr, 0), STATUS_NO_SUCH_DEVICE);
  CallbackRecord record;
  EXPECT_EQ(lonely.SubmitUrb(&urb, RecordCallback, &record, 0), STATUS_NO_SUCH_DEVICE);
  // Even a refused asynchronous submission calls the callback once, with the refusal status.
  EXPECT_EQ(record.calls, 1);
  EXPECT_EQ(record.status, STATUS_NO_SUCH_DEVICE);
  EXPECT_EQ(lonely.ActivateConfiguration(1, 1024), ULONG(UsbTargetDevice::kNoDeviceDescriptor));
}

TEST_F(UsbTargetTest, ActivationSurvivesEveryAllocationFailure) {
  // Allocation n fails during activation for n = 1, 2, ... until n exceeds the allocations made,
  // when the failure stays pending and the loop ends.
  for (unsigned n = 1;; ++n) {
    const size_t before = qvk::OutstandingBlocks().size();
    {
      Registrations& r = Start();
      qvk::FailPoolAllocation(n);
      const ULONG code = r.target.ActivateConfiguration(1, 1024);
      // No failure left pending means the armed allocation was reached.
      const bool failed = qvk::PoolFailurePending() == false;
      qvk::ClearPoolFailure();
      if (code == 0) {
        EXPECT_EQ(r.Bound(), "130 2");
      }
      // Whatever failed, the device still configures afterwards.
      EXPECT_EQ(r.target.ActivateConfiguration(1, 1024), 0u) << n;
      EXPECT_EQ(r.target.DeActivateConfiguration(nullptr, nullptr), STATUS_SUCCESS);
      // The bench is torn down in TearDown's order inside the loop, so the block count below
      // compares against the count before this pass.
      regs_.reset();
      driver_.reset();
      bus_.reset();
      if (!failed) break;
    }
    EXPECT_EQ(qvk::OutstandingBlocks().size(), before) << "allocation " << n;
  }
}

// ---------------------------------------------------------------------------
// The bus driver's helpers never read past the total length.

TEST_F(KernelTest, UsbDescriptorWalksStayInsideTheTotalLength) {
  // A configuration of one interface holding two endpoints, with a 4-byte class-specific
  // descriptor between them.
  std::vector<UCHAR> bytes = ConfigurationBuilder(1).Interface(0).Endpoint(0x82).Raw({4, 0x24, 1, 2}).Endpoint(0x02).Bytes();
  auto* config = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(bytes.data());
  // The search asks for interface 0, alternate setting 0 and any class, subclass and protocol.
  // Asking for alternate setting 1, or for class 3, finds nothing.
  auto* found = USBD_ParseConfigurationDescriptorEx(config, config, 0, 0, -1, -1, -1);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->bNumEndpoints, 2);
  EXPECT_EQ(USBD_ParseConfigurationDescriptorEx(config, config, 0, 1, -1, -1, -1), nullptr);
  EXPECT_EQ(USBD_ParseConfigurationDescriptorEx(config, config, 0, 0, 3, -1, -1), nullptr);
  int endpoints = 0;
  // Each step restarts just past the previous endpoint, by its bLength. The class-specific
  // descriptor is skipped by its type, leaving 2 endpoints.
  for (auto* d = USBD_ParseDescriptors(config, config->wTotalLength, config, USB_ENDPOINT_DESCRIPTOR_TYPE); d != nullptr;
       d = USBD_ParseDescriptors(config, config->wTotalLength, reinterpret_cast<PUCHAR>(d) + d->bLength,
                                 USB_ENDPOINT_DESCRIPTOR_TYPE))
    ++endpoints;
  EXPECT_EQ(endpoints, 2);
  // A descriptor running past the end, and one of length 0, end the walk.
  std::vector<UCHAR> cut(bytes.begin(), bytes.end() - 3);
  EXPECT_EQ(USBD_ParseDescriptors(cut.data(), ULONG(cut.size()), cut.data() + 9 + 9 + 7 + 4, -1), nullptr);
  // The header's total length is 13. The descriptor at offset 9 has length 0, so the walk stops
  // there instead of looping.
  const std::vector<UCHAR> zero = {9, 2, 13, 0, 1, 1, 0, 0x80, 50, 0, 4, 0, 0};
  EXPECT_EQ(USBD_ParseDescriptors(const_cast<UCHAR*>(zero.data()), 13, const_cast<UCHAR*>(zero.data()) + 9, -1), nullptr);
}

}  // namespace
