// Power handling of PnpPowerDevice with its default policies: system sleep
// and resume through the device states of the capabilities, power-up on the
// first request, the refused query while a handle is open, failures of the
// device requests below, the power-idle wait's time-out, wait-wake passed
// down, and one PoStartNextPowerIrp per power request and driver.
#include "driver_object.h"
#include "kernel_fixture.h"
#include "pnp_power_device.h"
#include "qavir6_serial_driver.h"
#include "test_device.h"

namespace {

using Texts = std::vector<std::string>;

// A device class on top of the physical device object that serves reads at
// once (or keeps them pending) and notes its power hooks.
class PowerTestDevice : public TestDeviceBase {
 public:
  // Passing nullptr means no device interface is registered for this device.
  PowerTestDevice(DeviceCreation* creation, PDEVICE_OBJECT pdo) : TestDeviceBase(creation, pdo, nullptr) {}
  // Records the reported power state when the read is served. A kept read stays pending while
  // holding its count, as the IoCount of 2 in PendingReadCannotHoldUpASleepForEver shows.
  // Otherwise the read completes with no bytes and its count is released.
  NTSTATUS Read(PIRP irp) override {
    servedIn.push_back(qvk::ReportedDevicePowerState(deviceObject_));
    if (keepReads) {
      IoMarkIrpPending(irp);
      kept = irp;
      return STATUS_PENDING;
    }
    irp->IoStatus.Information = 0;
    return CompleteIrpAndRelease(irp, this, STATUS_SUCCESS, IO_NO_INCREMENT);
  }
  // Hooks append their names so tests can check the order of sleeps and power-ups.
  NTSTATUS OnDevicePowerUp(PIRP) override {
    hooks.push_back("power-up");
    return STATUS_SUCCESS;
  }
  NTSTATUS OnDeviceSleep(PIRP) override {
    hooks.push_back("sleep");
    return STATUS_SUCCESS;
  }

  // Gives tests write access to the capabilities, so they can set the device state chosen for each
  // system state before a sleep.
  DEVICE_CAPABILITIES& Caps() { return capabilities_; }
  using PnpPowerDevice::RequestPowerIrpAndWait;

  std::vector<DEVICE_POWER_STATE> servedIn;  // reported state when each read was served
  Texts hooks;
  bool keepReads = false;
  // Holds only the latest kept read; a second kept read would overwrite it.
  PIRP kept = nullptr;
};

class PowerDeviceTest : public KernelTest {
 protected:
  // The device is started here, and the journal is cleared afterwards so each test sees only its
  // own power events.
  void SetUp() override {
    KernelTest::SetUp();
    pdo_ = qvk::CreatePhysicalDevice();
    ASSERT_EQ(qvk::LoadDriver(DriverEntryPoint, u"Qavir6_Serial", &driver_), STATUS_SUCCESS);
    DeviceCreation creation;
    PVOID storage = DeviceOperatorNew(sizeof(PowerTestDevice), WSTR("PowerTest0"), FILE_DEVICE_UNKNOWN, nullptr, 0,
                                      DO_BUFFERED_IO | DO_POWER_PAGABLE, &creation);
    ASSERT_NE(storage, nullptr);
    device_ = new (storage) PowerTestDevice(&creation, pdo_);
    ASSERT_EQ(device_->ConstructionStatus(), STATUS_SUCCESS);
    fdo_ = device_->DeviceObject();
    fdo_->Flags &= ~ULONG(DO_DEVICE_INITIALIZING);
    device_->SetDevicePowerState(PowerDeviceD0);
    ASSERT_EQ(qvk::SendPnp(fdo_, IRP_MN_START_DEVICE), STATUS_SUCCESS);
    qvk::ClearPowerJournal();
  }
  // The handle is closed first so the removal can delete the device. The driver_ check covers a
  // SetUp that failed before loading the driver.
  void TearDown() override {
    if (file_ != nullptr) qvk::CloseHandle(file_);
    if (driver_ != nullptr) {
      if (driver_->DeviceObject != nullptr) EXPECT_EQ(qvk::SendPnp(fdo_, IRP_MN_REMOVE_DEVICE), STATUS_SUCCESS);
      EXPECT_EQ(driver_->DeviceObject, nullptr);
      EXPECT_TRUE(qvk::UnloadDriver(driver_));
    }
    qvk::DeletePhysicalDevice(pdo_);
    KernelTest::TearDown();
  }

  void Open() { file_ = qvk::OpenHandle(fdo_); }
  NTSTATUS System(UCHAR minor, SYSTEM_POWER_STATE state) { return qvk::SendSystemPowerRequest(pdo_, minor, state); }
  // Query and set, as the power manager sends a sleep.
  void Sleep(SYSTEM_POWER_STATE state) {
    EXPECT_EQ(System(IRP_MN_QUERY_POWER, state), STATUS_SUCCESS);
    EXPECT_EQ(System(IRP_MN_SET_POWER, state), STATUS_SUCCESS);
  }
  // Every power request that reached the device started the next one once,
  // at this device and at the bus.
  void ExpectOneStartNextEach() {
    for (const auto& e : qvk::PowerJournal()) {
      if (e.kind != qvk::PowerEvent::Finished) continue;
      EXPECT_EQ(e.StartNextBy(fdo_), 1u) << e.Text();
      EXPECT_LE(e.StartNextBy(pdo_), 1u) << e.Text();
    }
  }

  PDEVICE_OBJECT pdo_ = nullptr;
  PDRIVER_OBJECT driver_ = nullptr;
  PowerTestDevice* device_ = nullptr;
  PDEVICE_OBJECT fdo_ = nullptr;
  PFILE_OBJECT file_ = nullptr;
};

// Both time-outs must be positive and at most 10ull*10*1000*1000 units; in the 100-nanosecond
// units of the 1 ms set further down, that bound is ten seconds.
TEST_F(PowerDeviceTest, DefaultPolicyWaitsAFewSecondsAtMostForPowerIdle) {
  const PowerPolicy& p = device_->PowerPolicies();
  EXPECT_EQ(p.general, 0xA9u);
  EXPECT_EQ(p.queryPower, 0x7Fu);
  EXPECT_EQ(p.hold, 0x63u);
  EXPECT_EQ(p.minor, 0x03u);
  EXPECT_EQ(p.setPower, 0x7Fu);
  EXPECT_EQ(p.waitWake, 0u);
  EXPECT_EQ(p.lastCloseState, PowerDeviceD3);
  for (ULONGLONG timeout : {p.queryPowerTimeout, p.setPowerTimeout}) {
    EXPECT_GT(timeout, 0u);
    EXPECT_LE(timeout, 10ull * 10 * 1000 * 1000);
  }
}

// The journal has no lower entry, so the refused query never went down and set no power state bit.
TEST_F(PowerDeviceTest, SleepQueryWithAHandleOpenIsRefusedBusy) {
  Open();
  EXPECT_EQ(System(IRP_MN_QUERY_POWER, PowerSystemSleeping3), STATUS_DEVICE_BUSY);
  EXPECT_EQ(qvk::PowerJournalText(), (Texts{"system QUERY_POWER S3", "done QUERY_POWER S3 0x80000011"}));
  EXPECT_EQ(device_->PowerStateBits(), 0u);
  EXPECT_EQ(device_->IoCount(), 1);
  ExpectOneStartNextEach();
}

// For each case, the capability entry for the system state picks the device state. The system set
// first causes a device set to that state, which is reported before it goes down, and only after
// that request finishes does the system set go down.
TEST_F(PowerDeviceTest, SleepSendsTheDeviceToTheStateOfTheCapabilitiesFirst) {
  struct Case {
    SYSTEM_POWER_STATE system;
    DEVICE_POWER_STATE capability;
    const char* device;
  };
  for (const Case& c : {Case{PowerSystemSleeping3, PowerDeviceD3, "D3"}, Case{PowerSystemSleeping1, PowerDeviceD2, "D2"},
                        Case{PowerSystemHibernate, PowerDeviceD1, "D1"}}) {
    SCOPED_TRACE(c.device);
    device_->Caps().DeviceState[c.system] = c.capability;
    qvk::ClearPowerJournal();
    Sleep(c.system);
    // Hibernate appears in the journal as S4.
    const std::string s = c.system == PowerSystemSleeping3 ? "S3" : c.system == PowerSystemSleeping1 ? "S1" : "S4";
    const std::string d = c.device;
    EXPECT_EQ(qvk::PowerJournalText(),
              (Texts{"system QUERY_POWER " + s, "lower QUERY_POWER " + s + " 0x00000000",
                     "done QUERY_POWER " + s + " 0x00000000", "system SET_POWER " + s, "request SET_POWER " + d,
                     "report " + d, "lower SET_POWER " + d + " 0x00000000", "done SET_POWER " + d + " 0x00000000",
                     "lower SET_POWER " + s + " 0x00000000", "done SET_POWER " + s + " 0x00000000"}));
    // Entry 6 of the expected list is the device request's lower SET_POWER.
    EXPECT_EQ(qvk::PowerJournal()[6].reportedAbove, c.capability);  // reported before it went down
    EXPECT_EQ(device_->PowerState(), c.capability);
    EXPECT_EQ(device_->SystemPowerState(), c.system);
    EXPECT_EQ(device_->PowerStateBits(), 0u);
    EXPECT_EQ(device_->IoCount(), 1);
    ExpectOneStartNextEach();
    // Back to work and to D0 for the next case.
    EXPECT_EQ(System(IRP_MN_SET_POWER, PowerSystemWorking), STATUS_SUCCESS);
    POWER_STATE d0;
    d0.DeviceState = PowerDeviceD0;
    EXPECT_EQ(device_->RequestPowerIrpAndWait(IRP_MN_SET_POWER, d0, nullptr), STATUS_SUCCESS);
  }
  EXPECT_EQ(device_->hooks, (Texts{"sleep", "power-up", "sleep", "power-up", "sleep", "power-up"}));
}

// The resume to S0 passes down without any device request, leaving the device reported in D3. The
// first read then requests D0, which goes down before it is reported, and the read is served in
// D0.
TEST_F(PowerDeviceTest, ResumeStaysInD3UntilTheFirstReadPowersUp) {
  Open();  // a sleep forced without query: the handle stays open
  EXPECT_EQ(System(IRP_MN_SET_POWER, PowerSystemSleeping3), STATUS_SUCCESS);
  qvk::ClearPowerJournal();
  EXPECT_EQ(System(IRP_MN_SET_POWER, PowerSystemWorking), STATUS_SUCCESS);
  EXPECT_EQ(qvk::PowerJournalText(),
            (Texts{"system SET_POWER S0", "lower SET_POWER S0 0x00000000", "done SET_POWER S0 0x00000000"}));
  EXPECT_EQ(qvk::ReportedDevicePowerState(fdo_), PowerDeviceD3);
  EXPECT_EQ(device_->SystemPowerState(), PowerSystemWorking);

  qvk::ClearPowerJournal();
  auto read = qvk::AppRequest::Read(file_, 4);
  EXPECT_EQ(read->Wait().Status, STATUS_SUCCESS);
  EXPECT_EQ(device_->servedIn, (std::vector<DEVICE_POWER_STATE>{PowerDeviceD0}));
  EXPECT_EQ(qvk::PowerJournalText(), (Texts{"request SET_POWER D0", "lower SET_POWER D0 0x00000000", "report D0",
                                            "done SET_POWER D0 0x00000000"}));
  EXPECT_EQ(device_->IoCount(), 1);
  ExpectOneStartNextEach();
}

// Since the device is already in D0, the D0 set passes straight down with no report and no hooks,
// and clears kPowerToD3.
TEST_F(PowerDeviceTest, SetPowerToTheCurrentStatePassesStraightThrough) {
  POWER_STATE d3;
  d3.DeviceState = PowerDeviceD3;
  PIRP unused = nullptr;
  // A device query for D3 marks the transition; D0 to D0 clears it again.
  PoRequestPowerIrp(pdo_, IRP_MN_QUERY_POWER, d3, nullptr, nullptr, &unused);
  EXPECT_EQ(device_->PowerStateBits(), ULONG(kPowerToD3));
  qvk::ClearPowerJournal();
  POWER_STATE d0;
  d0.DeviceState = PowerDeviceD0;
  EXPECT_EQ(device_->RequestPowerIrpAndWait(IRP_MN_SET_POWER, d0, nullptr), STATUS_SUCCESS);
  EXPECT_EQ(qvk::PowerJournalText(),
            (Texts{"request SET_POWER D0", "lower SET_POWER D0 0x00000000", "done SET_POWER D0 0x00000000"}));
  EXPECT_EQ(device_->PowerStateBits(), 0u);
  EXPECT_TRUE(device_->hooks.empty());
  ExpectOneStartNextEach();
}

// An entry of PowerDeviceUnspecified or PowerDeviceMaximum lies outside D0 to D3, so the system
// requests pass through alone and the device stays in D0.
TEST_F(PowerDeviceTest, CapabilityEntryOutsideD0ToD3SendsNoDeviceRequest) {
  for (DEVICE_POWER_STATE entry : {PowerDeviceUnspecified, PowerDeviceMaximum}) {
    device_->Caps().DeviceState[PowerSystemSleeping3] = entry;
    qvk::ClearPowerJournal();
    Sleep(PowerSystemSleeping3);
    EXPECT_EQ(qvk::PowerJournalText(),
              (Texts{"system QUERY_POWER S3", "lower QUERY_POWER S3 0x00000000", "done QUERY_POWER S3 0x00000000",
                     "system SET_POWER S3", "lower SET_POWER S3 0x00000000", "done SET_POWER S3 0x00000000"}));
    EXPECT_EQ(device_->PowerState(), PowerDeviceD0);
    EXPECT_EQ(device_->PowerStateBits(), 0u);
    ExpectOneStartNextEach();
    EXPECT_EQ(System(IRP_MN_SET_POWER, PowerSystemWorking), STATUS_SUCCESS);
  }
}

// The query succeeds and marks kPowerToD3. The device set to D3 fails below, and the system set
// then fails with that status, is never passed down, restores PowerSystemWorking and clears the
// bits.
TEST_F(PowerDeviceTest, FailedDevicePowerDownFailsTheSleepAndRestoresTheSystemState) {
  qvk::FailLowerPowerRequests(pdo_, IRP_MN_SET_POWER, DevicePowerState, PowerDeviceD3, STATUS_IO_TIMEOUT);
  EXPECT_EQ(System(IRP_MN_QUERY_POWER, PowerSystemSleeping3), STATUS_SUCCESS);
  EXPECT_EQ(device_->PowerStateBits(), ULONG(kPowerToD3));
  EXPECT_EQ(System(IRP_MN_SET_POWER, PowerSystemSleeping3), STATUS_IO_TIMEOUT);
  const Texts journal = qvk::PowerJournalText();
  EXPECT_EQ(journal.back(), "done SET_POWER S3 0xC00000B5");
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "lower SET_POWER S3 0x00000000"), 0);  // never went down
  EXPECT_EQ(device_->SystemPowerState(), PowerSystemWorking);
  EXPECT_EQ(device_->PowerStateBits(), 0u);
  EXPECT_EQ(device_->IoCount(), 1);
  ExpectOneStartNextEach();
}

// Each case fails one allocation with the given tag. The system set then completes at once with
// STATUS_INSUFFICIENT_RESOURCES and leaves every state as it was.
TEST_F(PowerDeviceTest, SleepThatCannotAskForTheDeviceRequestEndsAtOnce) {
  struct Case {
    const char* name;
    ULONG tag;  // the allocation that fails: the driver's context, or the power manager's request
  };
  for (const Case& c : {Case{"no context", kWdmTag}, Case{"no device request", qvk::PoolTag("PoRq")}}) {
    SCOPED_TRACE(c.name);
    qvk::ClearPowerJournal();
    qvk::FailPoolAllocation(1, c.tag);
    EXPECT_EQ(System(IRP_MN_SET_POWER, PowerSystemSleeping3), STATUS_INSUFFICIENT_RESOURCES);
    const auto journal = qvk::PowerJournal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back().Text(), "done SET_POWER S3 0xC000009A");
    EXPECT_FALSE(journal.back().pendingReturned);  // completed as it was returned
    EXPECT_EQ(device_->SystemPowerState(), PowerSystemWorking);
    EXPECT_EQ(device_->PowerState(), PowerDeviceD0);
    EXPECT_EQ(device_->PowerStateBits(), 0u);
    EXPECT_EQ(device_->IoCount(), 1);
    ExpectOneStartNextEach();
  }
}

// A sleep and resume leave the device in D3 with a handle open. The D0 request fails below, so the
// read that needed it fails with that status without being served, and no power-up hook runs.
TEST_F(PowerDeviceTest, FailedPowerUpKeepsTheOldStateAndFailsTheRequestThatNeededIt) {
  Open();
  EXPECT_EQ(System(IRP_MN_SET_POWER, PowerSystemSleeping3), STATUS_SUCCESS);
  EXPECT_EQ(System(IRP_MN_SET_POWER, PowerSystemWorking), STATUS_SUCCESS);
  qvk::FailLowerPowerRequests(pdo_, IRP_MN_SET_POWER, DevicePowerState, PowerDeviceD0, STATUS_IO_TIMEOUT);
  qvk::ClearPowerJournal();
  auto read = qvk::AppRequest::Read(file_, 4);
  EXPECT_EQ(read->Wait().Status, STATUS_IO_TIMEOUT);  // the device request's own status
  EXPECT_TRUE(device_->servedIn.empty());
  EXPECT_EQ(device_->PowerState(), PowerDeviceD3);
  EXPECT_EQ(qvk::ReportedDevicePowerState(fdo_), PowerDeviceD3);
  EXPECT_TRUE(std::find(device_->hooks.begin(), device_->hooks.end(), "power-up") == device_->hooks.end());
  EXPECT_EQ(device_->IoCount(), 1);
  ExpectOneStartNextEach();
  // Once the device below powers up again, so does this one.
  qvk::ClearLowerPowerFailures(pdo_);
  auto again = qvk::AppRequest::Read(file_, 4);
  EXPECT_EQ(again->Wait().Status, STATUS_SUCCESS);
  // With the failures cleared, the next read powers the device to D0.
  EXPECT_EQ(device_->PowerState(), PowerDeviceD0);
}

// The 1 ms time-out lets the sleep reach D3 while the kept read is still pending and holding its
// count; completing it by hand releases the count.
TEST_F(PowerDeviceTest, PendingReadCannotHoldUpASleepForEver) {
  Open();
  device_->keepReads = true;
  auto read = qvk::AppRequest::Read(file_, 4);
  ASSERT_NE(device_->kept, nullptr);
  device_->PowerPolicies().setPowerTimeout = 10 * 1000;  // 1 ms
  EXPECT_EQ(System(IRP_MN_SET_POWER, PowerSystemSleeping3), STATUS_SUCCESS);
  EXPECT_EQ(device_->PowerState(), PowerDeviceD3);
  EXPECT_FALSE(read->Completed());
  EXPECT_EQ(device_->IoCount(), 2);  // the read's
  CompleteIrpAndRelease(device_->kept, device_, STATUS_SUCCESS, IO_NO_INCREMENT);
  EXPECT_EQ(read->Wait().Status, STATUS_SUCCESS);
  EXPECT_EQ(device_->IoCount(), 1);
  EXPECT_EQ(System(IRP_MN_SET_POWER, PowerSystemWorking), STATUS_SUCCESS);
}

// The wait-wake is passed below and stays pending without taking a count. Cancelling it completes
// it, and the last journal entry shows that completion.
TEST_F(PowerDeviceTest, WaitWakeGoesToTheDeviceBelow) {
  POWER_STATE wake;
  wake.SystemState = PowerSystemSleeping3;
  PIRP irp = nullptr;
  EXPECT_EQ(PoRequestPowerIrp(pdo_, IRP_MN_WAIT_WAKE, wake, nullptr, nullptr, &irp), STATUS_PENDING);
  EXPECT_EQ(qvk::PowerJournalText(), (Texts{"request WAIT_WAKE S3", "lower WAIT_WAKE S3 pending"}));
  EXPECT_TRUE(qvk::WaitWakePending(pdo_));
  EXPECT_EQ(device_->IoCount(), 1);
  EXPECT_TRUE(IoCancelIrp(irp));
  EXPECT_EQ(qvk::PowerJournalText().back(), "done WAIT_WAKE S3 0xC0000120");
  ExpectOneStartNextEach();
}

// After surprise removal the system set is refused, and the check still requires exactly one
// start-next by this device.
TEST_F(PowerDeviceTest, PowerRequestToARemovedDeviceIsRefused) {
  EXPECT_EQ(qvk::SendPnp(fdo_, IRP_MN_SURPRISE_REMOVAL), STATUS_SUCCESS);
  EXPECT_EQ(System(IRP_MN_SET_POWER, PowerSystemSleeping3), STATUS_DELETE_PENDING);
  ExpectOneStartNextEach();
}

}  // namespace
