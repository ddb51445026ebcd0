// The user-mode kernel layer's power manager: device requests that drivers
// ask for go to the top of the stack and call back, system requests of the
// bench, the bus's answers and failures at the physical device object, the
// pending wait-wake, reported device states and PoStartNextPowerIrp counted
// per request and driver.
#include "kernel_fixture.h"

namespace {

using Texts = std::vector<std::string>;

// A function driver above a physical device object that passes every power
// request down, reporting a device state before a device set-power goes on.
class PowerStackTest : public KernelTest {
 protected:
  // Builds a physical device and a function driver above it. The dispatch lambda captures this, so
  // a test that changes reportFirst_ or startNextCalls_ before sending a request changes how that
  // request is handled.
  void SetUp() override {
    KernelTest::SetUp();
    driver_ = std::make_unique<TestDriver>();
    pdo_ = qvk::CreatePhysicalDevice();
    fdo_ = driver_->AddDevice(
        [this](PDEVICE_OBJECT fdo, PIRP irp) {
          PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
          // Only a device-state set-power is reported before going down. Queries, wait-wakes and
          // system states pass down with no report, which is why a system set-power leaves the
          // reported device state Unspecified.
          if (reportFirst_ && stack->MinorFunction == IRP_MN_SET_POWER && stack->Parameters.Power.Type == DevicePowerState)
            PoSetPowerState(fdo, DevicePowerState, stack->Parameters.Power.State);
          // The number of calls is a field so a test can make the driver call PoStartNextPowerIrp
          // zero or two times and see that count recorded against this driver alone.
          for (unsigned i = 0; i < startNextCalls_; ++i) PoStartNextPowerIrp(irp);
          // Skipping hands the lower driver this same stack location, so the physical device sees
          // the minor function and state unchanged.
          IoSkipCurrentIrpStackLocation(irp);
          return PoCallDriver(pdo_, irp);
        },
        pdo_);
  }
  void TearDown() override {
    // The driver, whose device is attached to pdo_, goes first so that pdo_ is deleted only after
    // nothing above it remains.
    driver_.reset();
    qvk::DeletePhysicalDevice(pdo_);
    KernelTest::TearDown();
  }

  // Holds what the completion callback was given. called stays false when a request is refused
  // before it is sent.
  struct Answer {
    bool called = false;
    PDEVICE_OBJECT device = nullptr;
    UCHAR minor = 0;
    POWER_STATE state{};
    IO_STATUS_BLOCK iosb{};
  };
  static VOID Callback(PDEVICE_OBJECT device, UCHAR minor, POWER_STATE state, PVOID context, PIO_STATUS_BLOCK iosb) {
    // The status block is copied by value, so the Answer keeps its own copy to check after the
    // request has finished.
    auto* a = static_cast<Answer*>(context);
    *a = Answer{true, device, minor, state, *iosb};
  }
  // Wraps a device state in a POWER_STATE and asks for a power request aimed at pdo_. The journal
  // shows that the request enters at the function driver on top.
  NTSTATUS RequestDevice(UCHAR minor, DEVICE_POWER_STATE state, Answer* answer, PIRP* irp = nullptr) {
    POWER_STATE power;
    power.DeviceState = state;
    return PoRequestPowerIrp(pdo_, minor, power, Callback, answer, irp);
  }

  std::unique_ptr<TestDriver> driver_;
  PDEVICE_OBJECT pdo_ = nullptr;
  PDEVICE_OBJECT fdo_ = nullptr;
  bool reportFirst_ = true;
  unsigned startNextCalls_ = 1;
};

TEST_F(PowerStackTest, DeviceRequestGoesToTheTopAndCallsBack) {
  Answer answer;
  // The call returns STATUS_PENDING even though the callback has already run by the time it
  // returns, as the ASSERT_TRUE that follows shows.
  EXPECT_EQ(RequestDevice(IRP_MN_SET_POWER, PowerDeviceD3, &answer), STATUS_PENDING);
  ASSERT_TRUE(answer.called);
  EXPECT_EQ(answer.device, pdo_);
  EXPECT_EQ(answer.minor, IRP_MN_SET_POWER);
  EXPECT_EQ(answer.state.DeviceState, PowerDeviceD3);
  EXPECT_EQ(answer.iosb.Status, STATUS_SUCCESS);
  EXPECT_EQ(qvk::PowerJournalText(), (Texts{"request SET_POWER D3", "report D3", "lower SET_POWER D3 0x00000000",
                                            "done SET_POWER D3 0x00000000"}));
  const auto journal = qvk::PowerJournal();
  // Entry 2 is the "lower" event; it already sees D3 because the dispatch reported the state
  // before calling PoCallDriver.
  EXPECT_EQ(journal[2].reportedAbove, PowerDeviceD3);  // reported before it went down
  // Entry 3 is the finished request: one PoStartNextPowerIrp from the function driver
  // (startNextCalls_ defaults to 1) and one from the bus make the total of 2 checked below.
  EXPECT_EQ(journal[3].StartNextBy(fdo_), 1u);
  EXPECT_EQ(journal[3].StartNextBy(pdo_), 1u);
  EXPECT_EQ(qvk::ReportedDevicePowerState(fdo_), PowerDeviceD3);
  EXPECT_EQ(qvk::StartNextPowerIrpCount(), 2u);
}

TEST_F(PowerStackTest, ReportAfterPassingDownIsSeenLate) {
  reportFirst_ = false;
  Answer answer;
  RequestDevice(IRP_MN_SET_POWER, PowerDeviceD2, &answer);
  // With no report the journal is request, lower, done, so index 1 is the lower event, and it sees
  // no reported state.
  EXPECT_EQ(qvk::PowerJournal()[1].reportedAbove, PowerDeviceUnspecified);
}

TEST_F(PowerStackTest, StartNextIsCountedPerRequestAndDriver) {
  for (unsigned calls : {0u, 2u}) {
    startNextCalls_ = calls;
    // Clearing the journal each round makes back() this round's Finished event. The bus's own
    // single call stays 1 whatever the driver does.
    qvk::ClearPowerJournal();
    Answer answer;
    RequestDevice(IRP_MN_QUERY_POWER, PowerDeviceD1, &answer);
    const auto journal = qvk::PowerJournal();
    ASSERT_EQ(journal.back().kind, qvk::PowerEvent::Finished);
    EXPECT_EQ(journal.back().StartNextBy(fdo_), calls);
    EXPECT_EQ(journal.back().StartNextBy(pdo_), 1u);
  }
}

TEST_F(PowerStackTest, BusFailsWhatItIsToldToFail) {
  // A failure matches only its exact minor function, power type and state. D0 set-power times out,
  // while D3 set-power and a D0 query still succeed.
  qvk::FailLowerPowerRequests(pdo_, IRP_MN_SET_POWER, DevicePowerState, PowerDeviceD0, STATUS_IO_TIMEOUT);
  qvk::FailLowerPowerRequests(pdo_, IRP_MN_QUERY_POWER, SystemPowerState, PowerSystemHibernate, STATUS_UNSUCCESSFUL);
  struct Case {
    UCHAR minor;
    DEVICE_POWER_STATE state;
    NTSTATUS expected;
  };
  for (const Case& c : {Case{IRP_MN_SET_POWER, PowerDeviceD0, STATUS_IO_TIMEOUT},
                        Case{IRP_MN_SET_POWER, PowerDeviceD3, STATUS_SUCCESS},
                        Case{IRP_MN_QUERY_POWER, PowerDeviceD0, STATUS_SUCCESS}}) {
    Answer answer;
    RequestDevice(c.minor, c.state, &answer);
    EXPECT_EQ(answer.iosb.Status, c.expected) << int(c.minor) << " " << int(c.state);
  }
  // A system query for hibernate fails as configured; a query for S3 matches no failure and
  // succeeds.
  EXPECT_EQ(qvk::SendSystemPowerRequest(pdo_, IRP_MN_QUERY_POWER, PowerSystemHibernate), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(qvk::SendSystemPowerRequest(pdo_, IRP_MN_QUERY_POWER, PowerSystemSleeping3), STATUS_SUCCESS);
  // After the failures are cleared, the D0 set-power that timed out above succeeds.
  qvk::ClearLowerPowerFailures(pdo_);
  Answer answer;
  RequestDevice(IRP_MN_SET_POWER, PowerDeviceD0, &answer);
  EXPECT_EQ(answer.iosb.Status, STATUS_SUCCESS);
}

TEST_F(PowerStackTest, RequestsThatCannotBeSentAreRefused) {
  Answer answer;
  // POWER_SEQUENCE cannot be requested this way, so the second parameter is rejected; Unspecified
  // and Maximum are rejected as the third. None of these requests reaches the journal or the
  // callback.
  EXPECT_EQ(RequestDevice(IRP_MN_POWER_SEQUENCE, PowerDeviceD0, &answer), STATUS_INVALID_PARAMETER_2);
  EXPECT_EQ(RequestDevice(IRP_MN_SET_POWER, PowerDeviceUnspecified, &answer), STATUS_INVALID_PARAMETER_3);
  EXPECT_EQ(RequestDevice(IRP_MN_SET_POWER, PowerDeviceMaximum, &answer), STATUS_INVALID_PARAMETER_3);
  EXPECT_FALSE(answer.called);
  EXPECT_TRUE(qvk::PowerJournal().empty());
  // The forced pool failure makes the next request fail to be built. The caller gets
  // STATUS_INSUFFICIENT_RESOURCES and the callback never runs.
  qvk::FailPoolAllocation(1);
  EXPECT_EQ(RequestDevice(IRP_MN_SET_POWER, PowerDeviceD3, &answer), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_FALSE(answer.called);
}

TEST_F(PowerStackTest, SystemRequestReachesTheBus) {
  EXPECT_EQ(qvk::SendSystemPowerRequest(pdo_, IRP_MN_SET_POWER, PowerSystemSleeping3), STATUS_SUCCESS);
  // A system request is journaled as "system" rather than "request", and no "report" line appears
  // because the dispatch reports device states only.
  EXPECT_EQ(qvk::PowerJournalText(),
            (Texts{"system SET_POWER S3", "lower SET_POWER S3 0x00000000", "done SET_POWER S3 0x00000000"}));
  EXPECT_EQ(qvk::ReportedDevicePowerState(fdo_), PowerDeviceUnspecified);  // a system state is no device report
}

TEST_F(PowerStackTest, WaitWakeStaysPendingUntilTheWakeOrItsCancellation) {
  POWER_STATE wake;
  wake.SystemState = PowerSystemSleeping3;
  // The first round ends with the wake and the second with a cancel. Each round must leave nothing
  // pending so the next wait-wake can be accepted.
  for (bool wakes : {true, false}) {
    Answer answer;
    PIRP irp = nullptr;
    // The IRP is returned through irp so the cancel round can pass it to IoCancelIrp.
    EXPECT_EQ(PoRequestPowerIrp(pdo_, IRP_MN_WAIT_WAKE, wake, Callback, &answer, &irp), STATUS_PENDING);
    EXPECT_FALSE(answer.called);
    EXPECT_TRUE(qvk::WaitWakePending(pdo_));
    Answer second;
    PoRequestPowerIrp(pdo_, IRP_MN_WAIT_WAKE, wake, Callback, &second, nullptr);
    // While a wait-wake is pending on pdo_, a second one completes at once with
    // STATUS_DEVICE_BUSY.
    EXPECT_EQ(second.iosb.Status, STATUS_DEVICE_BUSY);
    if (wakes)
      EXPECT_TRUE(qvk::SignalWake(pdo_));
    else
      EXPECT_TRUE(IoCancelIrp(irp));
    ASSERT_TRUE(answer.called);
    EXPECT_EQ(answer.iosb.Status, wakes ? STATUS_SUCCESS : STATUS_CANCELLED);
    EXPECT_FALSE(qvk::WaitWakePending(pdo_));
    // With nothing pending, a wake signal has no request to complete and reports false.
    EXPECT_FALSE(qvk::SignalWake(pdo_));
  }
  const Texts journal = qvk::PowerJournalText();
  // The first round's lower event is journaled as pending, because the bus holds the wait-wake
  // instead of completing it.
  EXPECT_EQ(journal[1], "lower WAIT_WAKE S3 pending");
}

// Completion routine for the hand-built IRP. It saves the final status and frees the IRP, and
// returns STATUS_MORE_PROCESSING_REQUIRED so that completion stops before anything touches the
// freed IRP.
NTSTATUS TakeBack(PDEVICE_OBJECT, PIRP irp, PVOID context) {
  *static_cast<NTSTATUS*>(context) = irp->IoStatus.Status;
  IoFreeIrp(irp);
  return STATUS_MORE_PROCESSING_REQUIRED;
}

TEST_F(PowerStackTest, PowerSequenceCountsTheLowStatesEntered) {
  // Entries into low states: D3 twice and D2 once, with D0 between them. D1 is never entered,
  // giving the counts 0, 1 and 2 checked below.
  for (DEVICE_POWER_STATE s : {PowerDeviceD3, PowerDeviceD0, PowerDeviceD3, PowerDeviceD2}) {
    Answer answer;
    RequestDevice(IRP_MN_SET_POWER, s, &answer);
  }
  POWER_SEQUENCE sequence{};
  NTSTATUS status = STATUS_PENDING;
  // Built by hand because PoRequestPowerIrp refuses POWER_SEQUENCE. The status is preset to
  // STATUS_NOT_SUPPORTED so that STATUS_SUCCESS can only come from the stack.
  PIRP irp = IoAllocateIrp(fdo_->StackSize, FALSE);
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
  // The next location is the one the function driver sees as current once PoCallDriver is called.
  PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
  stack->MajorFunction = IRP_MJ_POWER;
  stack->MinorFunction = IRP_MN_POWER_SEQUENCE;
  stack->Parameters.PowerSequence.PowerSequence = &sequence;
  // All three flags are TRUE, so TakeBack runs on success, error and cancel alike and always frees
  // the IRP.
  IoSetCompletionRoutine(irp, TakeBack, &status, TRUE, TRUE, TRUE);
  PoCallDriver(fdo_, irp);
  EXPECT_EQ(status, STATUS_SUCCESS);
  EXPECT_EQ(sequence.SequenceD1, 0u);
  EXPECT_EQ(sequence.SequenceD2, 1u);
  EXPECT_EQ(sequence.SequenceD3, 2u);
}

}  // namespace
