// The Plug-and-Play device framework with a small device class of the test:
// the counted dispatch, the hold queue and its cancellation, the
// Plug-and-Play state machine, the device interface, and a threaded run of
// cancels, releases and removal.
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "driver_object.h"
#include "kernel_fixture.h"
#include "pnp_power_device.h"
#include "test_device.h"

namespace {

// The interface GUID that StandInDevice passes to TestDeviceBase; InterfaceEnabled finds the
// device's interface entry by this GUID together with the physical device object.
const GUID kTestInterface = {0x5A1D0C33, 0x1B2C, 0x4D5E, {0x8F, 0x90, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}};

// A device class on the framework: create, close and cleanup succeed, a read
// goes to the device below and gives its count back when it completes there.
class StandInDevice : public TestDeviceBase {
 public:
  // Passing &kTestInterface makes the base class register the interface that InterfaceEnabled
  // looks up; its enabled state then follows start, stop and removal.
  StandInDevice(DeviceCreation* creation, PDEVICE_OBJECT pdo) : TestDeviceBase(creation, pdo, &kTestInterface) {}
  // The stack location is copied so the lower device sees the same read parameters. The completion
  // routine is armed for success, error and cancel, so the count is given back on every outcome.
  // IoCallDriver's status is returned unchanged; it is STATUS_PENDING here because the fixture
  // makes the lower device complete transfers later.
  NTSTATUS Read(PIRP irp) override {
    IoCopyCurrentIrpStackLocationToNext(irp);
    IoSetCompletionRoutine(irp, ReadDone, this, TRUE, TRUE, TRUE);
    return IoCallDriver(link_.Device(), irp);
  }

  // Counts only the calls that reach this hook. AStartThatFailsBelowLeavesTheDeviceNotStarted
  // expects zero when the lower start fails, so the framework calls it only after the start has
  // succeeded below.
  NTSTATUS OnStartDevice(PIRP irp) override {
    ++starts;
    return PnpPowerDevice::OnStartDevice(irp);
  }
  // The count stays at zero for a device that never started, because the framework neither calls
  // this hook nor passes the stop down.
  NTSTATUS OnStopDevice(PIRP irp) override {
    ++stops;  // a real device deconfigures here
    return PnpPowerDevice::OnStopDevice(irp);
  }

  using PnpPowerDevice::CancelHeldIrpsOfFile;
  using PnpPowerDevice::HoldIrp;
  using PnpPowerDevice::ReleaseHeldIrps;

  // Read directly by the tests; they are plain ints and are touched only by the test thread.
  int starts = 0;
  int stops = 0;

 private:
  // The pending flag is carried up as a completion routine must when it does not stop completion.
  // Returning STATUS_SUCCESS lets the IRP go on up to the caller after the count is released.
  static NTSTATUS NTAPI ReadDone(PDEVICE_OBJECT, PIRP irp, PVOID context) {
    if (irp->PendingReturned) IoMarkIrpPending(irp);
    static_cast<StandInDevice*>(context)->ReleaseIoCount();
    return STATUS_SUCCESS;
  }
};

// A read built by a kernel component (no file object): held, cancelled or
// served like an application's.
class KernelRead {
 public:
  // The event is initialized before the IRP is built, because the IRP keeps a pointer to it. With
  // no file object, the framework's per-handle cancellation cannot reach this read. The IRP also
  // points at iosb_ and buffer_, so the object must outlive completion, which each test ensures by
  // calling Wait.
  explicit KernelRead(PDEVICE_OBJECT top) {
    KeInitializeEvent(&event_, NotificationEvent, FALSE);
    irp_ = IoBuildSynchronousFsdRequest(IRP_MJ_READ, top, buffer_, sizeof buffer_, nullptr, &event_, &iosb_);
    dispatch_ = IoCallDriver(top, irp_);
  }
  NTSTATUS DispatchStatus() const { return dispatch_; }
  // Checks the event's signal state without blocking; it is non-zero once the I/O manager has
  // completed the IRP.
  bool Completed() { return KeReadStateEvent(&event_) != 0; }
  // Returns the final status from the status block, which can differ from the STATUS_PENDING that
  // dispatch returned.
  NTSTATUS Wait() {
    KeWaitForSingleObject(&event_, Executive, KernelMode, FALSE, nullptr);
    return iosb_.Status;
  }

 private:
  KEVENT event_;
  IO_STATUS_BLOCK iosb_{};
  UCHAR buffer_[8];
  PIRP irp_;
  NTSTATUS dispatch_;
};

class PnpDeviceTest : public KernelTest {
 protected:
  // The steps run in this order: load the driver, create the bus device, delay its transfers,
  // construct the device, clear DO_DEVICE_INITIALIZING, then set D0. The device is left unstarted,
  // so requests are held until a test calls Start.
  void SetUp() override {
    KernelTest::SetUp();
    ASSERT_EQ(qvk::LoadDriver(DriverEntryPoint, u"Qavir6_Serial", &driver_), STATUS_SUCCESS);
    pdo_ = qvk::CreatePhysicalDevice();
    // Reads forwarded below return STATUS_PENDING and complete on the completion thread, which
    // TearDown and the race test wait for.
    qvk::SetTransfersCompleteLater(pdo_, true);
    DeviceCreation creation;
    PVOID storage = DeviceOperatorNew(sizeof(StandInDevice), u"StandIn0", FILE_DEVICE_UNKNOWN, nullptr, 0,
                                      DO_BUFFERED_IO | DO_POWER_PAGABLE, &creation);
    ASSERT_NE(storage, nullptr);
    // Placement new builds the C++ object in the storage returned by DeviceOperatorNew;
    // construction results are reported through ConstructionStatus rather than by exception.
    device_ = new (storage) StandInDevice(&creation, pdo_);
    ASSERT_EQ(device_->ConstructionStatus(), STATUS_SUCCESS);
    fdo_ = device_->DeviceObject();
    // Opens are refused while DO_DEVICE_INITIALIZING is set, so it is cleared here as an
    // add-device routine would.
    fdo_->Flags &= ~ULONG(DO_DEVICE_INITIALIZING);
    device_->SetDevicePowerState(PowerDeviceD0);
  }
  void TearDown() override {
    // Lower completions still in flight would call ReleaseIoCount on the device, so they are
    // drained before the removal that may delete it.
    qvk::WaitForCompletionThread();
    // Tests that already deleted the device skip this removal; every path must end with no device
    // object left.
    if (Exists()) EXPECT_EQ(Pnp(IRP_MN_REMOVE_DEVICE), STATUS_SUCCESS);
    EXPECT_FALSE(Exists());
    qvk::DeletePhysicalDevice(pdo_);
    EXPECT_TRUE(qvk::UnloadDriver(driver_));
    // Any block still outstanding under kWdmTag after unload counts as a failure, and the report
    // lists those blocks.
    EXPECT_EQ(qvk::OutstandingCount(kWdmTag), 0u) << PoolReport(qvk::OutstandingBlocks());
    KernelTest::TearDown();
  }

  // Sent at the bus device; PnpRequestCount on pdo_ then tells whether the framework passed a
  // request down or refused it first.
  NTSTATUS Pnp(UCHAR minor) { return qvk::SendPnp(pdo_, minor); }
  // The driver object's device list becomes empty once the only device object is deleted.
  bool Exists() const { return driver_->DeviceObject != nullptr; }
  void Start() {
    ASSERT_EQ(Pnp(IRP_MN_START_DEVICE), STATUS_SUCCESS);
    ASSERT_TRUE(device_->DeviceState() & kStarted);
  }
  // The enabled state of the device's interface (false once it is gone).
  bool InterfaceEnabled() const {
    // Returns false when no entry matches, as after the interface is gone with the device.
    for (const auto& i : qvk::DeviceInterfaces())
      if (i.pdo == pdo_ && memcmp(&i.guid, &kTestInterface, sizeof(GUID)) == 0) return i.enabled;
    return false;
  }
  PFILE_OBJECT Open(NTSTATUS* status = nullptr) { return qvk::OpenHandle(fdo_, status); }

  PDRIVER_OBJECT driver_ = nullptr;
  PDEVICE_OBJECT pdo_ = nullptr;
  PDEVICE_OBJECT fdo_ = nullptr;
  StandInDevice* device_ = nullptr;
};

// The device is not started, so the read goes to the hold queue and stays pending. Cancelling it
// completes it with STATUS_CANCELLED and no bytes.
TEST_F(PnpDeviceTest, AReadBeforeStartIsHeldUntilCancelled) {
  PFILE_OBJECT file = Open();
  ASSERT_NE(file, nullptr);
  auto read = qvk::AppRequest::Read(file, 8);
  EXPECT_EQ(read->DispatchStatus(), STATUS_PENDING);
  EXPECT_FALSE(read->Completed());
  EXPECT_EQ(device_->IoCount(), 1);  // a held request keeps no count
  EXPECT_TRUE(read->Cancel());
  const IO_STATUS_BLOCK done = read->Wait();
  EXPECT_EQ(done.Status, STATUS_CANCELLED);
  EXPECT_EQ(done.Information, 0u);
  EXPECT_FALSE(read->Cancel());  // completed once: nothing left to cancel
  qvk::CloseHandle(file);
}

// Closing handle a runs cleanup for its file object, which cancels both of a's held reads while
// leaving b's read queued.
TEST_F(PnpDeviceTest, CleanupCancelsOnlyTheRequestsOfItsHandle) {
  PFILE_OBJECT a = Open();
  PFILE_OBJECT b = Open();
  auto readA = qvk::AppRequest::Read(a, 8);
  auto readB = qvk::AppRequest::Read(b, 8);
  auto readA2 = qvk::AppRequest::Read(a, 8);
  qvk::CloseHandle(a);
  EXPECT_EQ(readA->Wait().Status, STATUS_CANCELLED);
  EXPECT_EQ(readA2->Wait().Status, STATUS_CANCELLED);
  EXPECT_FALSE(readB->Completed());
  // The request kept in the queue can still be cancelled on its own.
  EXPECT_TRUE(readB->Cancel());
  EXPECT_EQ(readB->Wait().Status, STATUS_CANCELLED);
  qvk::CloseHandle(b);
}

// Runs each removal test once for surprise removal and once for remove.
class PnpRemovalTest : public PnpDeviceTest, public ::testing::WithParamInterface<UCHAR> {};

// Either removal fails the held read with STATUS_DELETE_PENDING, fails later reads and opens, and
// disables the interface. The device object still survives while a handle is open.
TEST_P(PnpRemovalTest, HeldRequestsFailWithDeletePending) {
  PFILE_OBJECT file = Open();
  auto read = qvk::AppRequest::Read(file, 8);
  ASSERT_FALSE(read->Completed());
  EXPECT_EQ(Pnp(GetParam()), STATUS_SUCCESS);
  EXPECT_EQ(read->Wait().Status, STATUS_DELETE_PENDING);
  // New requests fail too, creates included.
  EXPECT_EQ(qvk::AppRequest::Read(file, 8)->Wait().Status, STATUS_DELETE_PENDING);
  NTSTATUS status;
  EXPECT_EQ(Open(&status), nullptr);
  EXPECT_EQ(status, STATUS_DELETE_PENDING);
  EXPECT_FALSE(InterfaceEnabled());
  EXPECT_TRUE(Exists());  // the handle keeps it
  qvk::CloseHandle(file);
}

INSTANTIATE_TEST_SUITE_P(Removals, PnpRemovalTest,
                         ::testing::Values(UCHAR(IRP_MN_SURPRISE_REMOVAL), UCHAR(IRP_MN_REMOVE_DEVICE)));

// The remove is passed down once and the device detaches at once, but deletion waits for the last
// of the two handles.
TEST_F(PnpDeviceTest, ARemovalWithAHandleOpenDeletesTheDeviceAtTheLastClose) {
  Start();
  PFILE_OBJECT first = Open();
  PFILE_OBJECT second = Open();
  EXPECT_EQ(device_->OpenHandles(), 2);
  EXPECT_EQ(Pnp(IRP_MN_REMOVE_DEVICE), STATUS_SUCCESS);
  EXPECT_TRUE(Exists());
  EXPECT_EQ(fdo_->DeviceObjectExtension->AttachedTo, nullptr);  // detached from the bus
  EXPECT_EQ(qvk::PnpRequestCount(pdo_, IRP_MN_REMOVE_DEVICE), 1u);
  qvk::CloseHandle(first);
  EXPECT_TRUE(Exists());
  qvk::CloseHandle(second);
  EXPECT_FALSE(Exists());
}

// With the default policy, a handle being open makes both queries fail busy before they reach the
// bus, and the state bits are left unchanged.
TEST_F(PnpDeviceTest, QueriesAreRefusedBusyWhileAHandleIsOpen) {
  Start();
  PFILE_OBJECT file = Open();
  for (UCHAR minor : {IRP_MN_QUERY_STOP_DEVICE, IRP_MN_QUERY_REMOVE_DEVICE}) {
    EXPECT_EQ(Pnp(minor), STATUS_DEVICE_BUSY) << int(minor);
    EXPECT_EQ(qvk::PnpRequestCount(pdo_, minor), 0u) << "refused before it went down";
  }
  EXPECT_EQ(device_->DeviceState(), ULONG(kStarted));
  qvk::CloseHandle(file);
}

// The query adds kStopPending, and a kernel read arriving then is held. The cancel passes down
// once, clears the bit and releases the read, which the lower device then serves.
TEST_F(PnpDeviceTest, QueryStopHoldsRequestsAndCancelStopServesThem) {
  Start();
  EXPECT_EQ(Pnp(IRP_MN_QUERY_STOP_DEVICE), STATUS_SUCCESS);
  EXPECT_EQ(device_->DeviceState(), ULONG(kStarted | kStopPending));
  KernelRead read(fdo_);
  EXPECT_EQ(read.DispatchStatus(), STATUS_PENDING);
  EXPECT_FALSE(read.Completed());
  EXPECT_EQ(Pnp(IRP_MN_CANCEL_STOP_DEVICE), STATUS_SUCCESS);
  EXPECT_EQ(read.Wait(), STATUS_SUCCESS);  // served by the device below
  EXPECT_EQ(device_->DeviceState(), ULONG(kStarted));
  EXPECT_EQ(qvk::PnpRequestCount(pdo_, IRP_MN_CANCEL_STOP_DEVICE), 1u);
}

// The interface is enabled only while the device is started, including while a stop is pending.
// Stop clears every state bit, and a read sent while stopped waits in the queue for the second
// start.
TEST_F(PnpDeviceTest, QueryStopStopAndStartAgain) {
  EXPECT_FALSE(InterfaceEnabled());
  Start();
  EXPECT_TRUE(InterfaceEnabled());
  EXPECT_EQ(Pnp(IRP_MN_QUERY_STOP_DEVICE), STATUS_SUCCESS);
  EXPECT_TRUE(InterfaceEnabled());
  EXPECT_EQ(Pnp(IRP_MN_STOP_DEVICE), STATUS_SUCCESS);
  EXPECT_EQ(device_->DeviceState(), 0u);
  EXPECT_FALSE(InterfaceEnabled());
  EXPECT_EQ(device_->stops, 1);
  // A request while stopped waits for the next start.
  KernelRead read(fdo_);
  EXPECT_EQ(read.DispatchStatus(), STATUS_PENDING);
  Start();
  EXPECT_TRUE(InterfaceEnabled());
  EXPECT_EQ(read.Wait(), STATUS_SUCCESS);
  EXPECT_EQ(device_->starts, 2);
  // The start reached the bus twice; the query stop and the stop reached it once each.
  for (UCHAR minor : {IRP_MN_START_DEVICE, IRP_MN_QUERY_STOP_DEVICE, IRP_MN_STOP_DEVICE})
    EXPECT_EQ(qvk::PnpRequestCount(pdo_, minor), minor == IRP_MN_START_DEVICE ? 2u : 1u) << int(minor);
  EXPECT_EQ(device_->IoCount(), 1);
}

// On an idle device the query remove sets kRemovePending with the interface still enabled. The
// remove then deletes the device at once and leaves no device attached to the bus.
TEST_F(PnpDeviceTest, QueryRemoveThenRemoveDeletesAnIdleStartedDevice) {
  Start();
  EXPECT_EQ(Pnp(IRP_MN_QUERY_REMOVE_DEVICE), STATUS_SUCCESS);
  EXPECT_EQ(device_->DeviceState(), ULONG(kStarted | kRemovePending));
  // The query gave its count up for the wait and did not give it back twice.
  EXPECT_EQ(device_->IoCount(), 1);
  EXPECT_TRUE(InterfaceEnabled());
  EXPECT_EQ(Pnp(IRP_MN_REMOVE_DEVICE), STATUS_SUCCESS);
  EXPECT_FALSE(Exists());
  EXPECT_FALSE(InterfaceEnabled());
  EXPECT_EQ(pdo_->AttachedDevice, nullptr);
  EXPECT_EQ(qvk::PnpRequestCount(pdo_, IRP_MN_QUERY_REMOVE_DEVICE), 1u);
  EXPECT_EQ(qvk::PnpRequestCount(pdo_, IRP_MN_REMOVE_DEVICE), 1u);
}

// The read held during the pending remove is served once the cancel clears kRemovePending.
TEST_F(PnpDeviceTest, CancelRemoveServesTheHeldRequests) {
  Start();
  EXPECT_EQ(Pnp(IRP_MN_QUERY_REMOVE_DEVICE), STATUS_SUCCESS);
  KernelRead read(fdo_);
  EXPECT_EQ(read.DispatchStatus(), STATUS_PENDING);
  EXPECT_EQ(Pnp(IRP_MN_CANCEL_REMOVE_DEVICE), STATUS_SUCCESS);
  EXPECT_EQ(read.Wait(), STATUS_SUCCESS);
  EXPECT_EQ(device_->DeviceState(), ULONG(kStarted));
}

// After surprise removal kStarted is cleared, so the state is only kSurpriseRemoved. Each listed
// request and a system power query fail with STATUS_DELETE_PENDING, and only the remove still goes
// down.
TEST_F(PnpDeviceTest, AfterSurpriseRemovalOnlyTheRemovalGetsThrough) {
  Start();
  PFILE_OBJECT file = Open();
  EXPECT_EQ(Pnp(IRP_MN_SURPRISE_REMOVAL), STATUS_SUCCESS);
  EXPECT_EQ(device_->DeviceState(), ULONG(kSurpriseRemoved));
  EXPECT_FALSE(InterfaceEnabled());
  for (UCHAR minor : {IRP_MN_QUERY_STOP_DEVICE, IRP_MN_QUERY_REMOVE_DEVICE, IRP_MN_START_DEVICE,
                      IRP_MN_QUERY_PNP_DEVICE_STATE, IRP_MN_QUERY_CAPABILITIES}) {
    // The count is compared with its value before the loop, because Start already sent one start
    // to the bus.
    const unsigned before = qvk::PnpRequestCount(pdo_, minor);
    EXPECT_EQ(Pnp(minor), STATUS_DELETE_PENDING) << int(minor);
    EXPECT_EQ(qvk::PnpRequestCount(pdo_, minor), before) << int(minor);
  }
  EXPECT_EQ(qvk::SendSystemPowerRequest(pdo_, IRP_MN_QUERY_POWER, PowerSystemSleeping3), STATUS_DELETE_PENDING);
  EXPECT_EQ(Pnp(IRP_MN_REMOVE_DEVICE), STATUS_SUCCESS);
  EXPECT_EQ(qvk::PnpRequestCount(pdo_, IRP_MN_REMOVE_DEVICE), 1u);
  EXPECT_TRUE(Exists());
  qvk::CloseHandle(file);
  EXPECT_FALSE(Exists());
}

// The lower failure status is returned as is; OnStartDevice is not called, no state bit is set and
// the count returns to 1.
TEST_F(PnpDeviceTest, AStartThatFailsBelowLeavesTheDeviceNotStarted) {
  qvk::SetStartStatus(pdo_, STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(Pnp(IRP_MN_START_DEVICE), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(device_->starts, 0);
  EXPECT_EQ(device_->DeviceState(), 0u);
  EXPECT_FALSE(InterfaceEnabled());
  EXPECT_EQ(device_->IoCount(), 1);
}

// Size, Version, Address and UINumber are not set in given; the others must match the bus values,
// and the query reaches the bus once during start.
TEST_F(PnpDeviceTest, TheCapabilitiesAreQueriedAfterStart) {
  DEVICE_CAPABILITIES given{};
  given.DeviceState[PowerSystemWorking] = PowerDeviceD0;
  given.DeviceState[PowerSystemSleeping3] = PowerDeviceD2;
  given.SystemWake = PowerSystemSleeping1;
  given.DeviceWake = PowerDeviceD1;
  given.Removable = TRUE;
  qvk::SetCapabilities(pdo_, given);
  Start();
  const DEVICE_CAPABILITIES& caps = device_->Capabilities();
  EXPECT_EQ(caps.Size, sizeof(DEVICE_CAPABILITIES));
  EXPECT_EQ(caps.Version, 1);
  EXPECT_EQ(caps.Address, 0xFFFFFFFFu);
  EXPECT_EQ(caps.UINumber, 0xFFFFFFFFu);
  EXPECT_EQ(caps.DeviceState[PowerSystemSleeping3], PowerDeviceD2);
  EXPECT_EQ(caps.SystemWake, PowerSystemSleeping1);
  EXPECT_EQ(caps.DeviceWake, PowerDeviceD1);
  EXPECT_TRUE(caps.Removable);
  EXPECT_EQ(qvk::PnpRequestCount(pdo_, IRP_MN_QUERY_CAPABILITIES), 1u);
}

// A stop on a never-started device succeeds at once, without calling the hook or passing the stop
// down.
TEST_F(PnpDeviceTest, StoppingADeviceThatNeverStartedTouchesNothing) {
  EXPECT_EQ(Pnp(IRP_MN_STOP_DEVICE), STATUS_SUCCESS);
  EXPECT_EQ(device_->stops, 0);
  EXPECT_EQ(qvk::PnpRequestCount(pdo_, IRP_MN_STOP_DEVICE), 0u);
  EXPECT_EQ(device_->IoCount(), 1);
}

TEST_F(PnpDeviceTest, AReleaseDispatchesEachHeldRequestOnce) {
  // Not started: every request dispatched again is held again, and waits
  // for the next release instead of going round for ever.
  PFILE_OBJECT file = Open();
  auto first = qvk::AppRequest::Read(file, 8);
  auto second = qvk::AppRequest::Read(file, 8);
  // Both reads are dispatched again, still unstarted, and held again, so neither completes.
  device_->ReleaseHeldIrps(FALSE);
  EXPECT_FALSE(first->Completed());
  EXPECT_FALSE(second->Completed());
  // The start releases both held reads; each is forwarded below and completes on the completion
  // thread.
  Start();
  EXPECT_EQ(first->Wait().Status, STATUS_SUCCESS);
  EXPECT_EQ(second->Wait().Status, STATUS_SUCCESS);
  qvk::CloseHandle(file);
}

TEST_F(PnpDeviceTest, ARemovedDeviceHoldsNothing) {
  PFILE_OBJECT file = Open();
  EXPECT_EQ(Pnp(IRP_MN_SURPRISE_REMOVAL), STATUS_SUCCESS);
  // Even with the failure of new requests switched off, a request that
  // reaches the hold queue after the removal is failed, not queued.
  device_->PnpPolicies().general &= ~ULONG(kPnpFailAfterRemoval);
  auto read = qvk::AppRequest::Read(file, 8);
  EXPECT_EQ(read->Wait().Status, STATUS_DELETE_PENDING);
  // The failed read returns its count, leaving only the base count.
  EXPECT_EQ(device_->IoCount(), 1);
  qvk::CloseHandle(file);
}

// Applications read and cancel on two handles while the Plug-and-Play
// manager stops and cancels the stop again and again, and a surprise
// removal comes in the middle; every request completes once, every count
// comes back and the device goes at the last close.
TEST_F(PnpDeviceTest, CancelsReleasesAndRemovalRace) {
  Start();
  device_->PnpPolicies().queryStop = 0;  // queries go through with handles open
  PFILE_OBJECT files[2] = {Open(), Open()};
  constexpr int kReads = 150;
  constexpr int kStopCycles = 20;
  // The manager waits until this reaches kReads, which is 150 of the 300 reads issued by the two
  // threads together, so the surprise removal falls while reads are still being issued.
  std::atomic<int> readsIssued{0};
  // Each vector is written only by its own reader thread and is read here only after the joins.
  std::vector<std::unique_ptr<qvk::AppRequest>> requests[2];

  std::vector<std::thread> readers;
  for (int t = 0; t < 2; ++t) {
    readers.emplace_back([&, t] {
      // Fixed seeds of 1 and 2 give each thread the same sequence on every run.
      std::mt19937 random(t + 1);
      for (int i = 0; i < kReads; ++i) {
        requests[t].push_back(qvk::AppRequest::Read(files[t], 8));
        ++readsIssued;
        // The index may pick a request that has already completed; Cancel then has nothing to
        // cancel and returns false.
        if (random() % 2 == 0) requests[t][random() % requests[t].size()]->Cancel();
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20));
      }
    });
  }
  std::thread manager([&] {
    for (int i = 0; i < kStopCycles; ++i) {
      EXPECT_EQ(Pnp(IRP_MN_QUERY_STOP_DEVICE), STATUS_SUCCESS);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      EXPECT_EQ(Pnp(IRP_MN_CANCEL_STOP_DEVICE), STATUS_SUCCESS);
    }
    // The removal comes while the readers are still at it.
    while (readsIssued < kReads) std::this_thread::yield();
    EXPECT_EQ(Pnp(IRP_MN_SURPRISE_REMOVAL), STATUS_SUCCESS);
  });
  for (auto& reader : readers) reader.join();
  manager.join();

  // Slot 0 counts successes, 1 cancellations and 2 STATUS_DELETE_PENDING failures.
  int outcomes[3] = {0, 0, 0};
  for (auto& list : requests) {
    for (auto& r : list) {
      // Wait blocks until each request completes; the ASSERT stops at the first status outside the
      // three outcomes.
      const NTSTATUS status = r->Wait().Status;
      ASSERT_TRUE(status == STATUS_SUCCESS || status == STATUS_CANCELLED || status == STATUS_DELETE_PENDING)
          << std::hex << status;
      ++outcomes[status == STATUS_SUCCESS ? 0 : status == STATUS_CANCELLED ? 1 : 2];
    }
  }
  EXPECT_EQ(outcomes[0] + outcomes[1] + outcomes[2], 2 * kReads);
  // Lower completions run ReleaseIoCount on the completion thread, so they are drained before the
  // count is checked against the base of 1.
  qvk::WaitForCompletionThread();
  EXPECT_EQ(device_->IoCount(), 1);
  // After the surprise removal the remove succeeds, but the device remains until both handles are
  // closed.
  EXPECT_EQ(Pnp(IRP_MN_REMOVE_DEVICE), STATUS_SUCCESS);
  qvk::CloseHandle(files[0]);
  EXPECT_TRUE(Exists());
  requests[0].clear();
  requests[1].clear();
  qvk::CloseHandle(files[1]);
  EXPECT_FALSE(Exists());
}

}  // namespace
