// The user-mode kernel layer's I/O manager: stack locations, completion
// routines as the stack unwinds, pending propagation, cancellation, buffers,
// device stacks and names, and the bug checks that catch misuse.
#include <thread>

#include "kernel_fixture.h"

namespace {

// Every I/O test gets the kernel reset and the pool, handle and IRQL checks at teardown from
// KernelTest.
class IoTest : public KernelTest {};

// Record fills in this state when a completion routine runs. The test sets trail, name, result and
// propagatePending before sending the request and reads the seen fields afterwards.
struct RoutineContext {
  // Every routine of one test shares this vector, which is owned by the test, so the order in
  // which the routines run can be compared as one list.
  std::vector<std::string>* trail;
  std::string name;
  // Returned by the routine; STATUS_MORE_PROCESSING_REQUIRED halts the walk up the stack at this
  // routine, as MoreProcessingRequiredStopsTheWalkUntilCompletedAgain shows.
  NTSTATUS result = STATUS_SUCCESS;
  bool propagatePending = true;
  PDEVICE_OBJECT seenDevice = nullptr;
  BOOLEAN seenPendingReturned = FALSE;
  PIRP irp = nullptr;
};

// The completion routine behind PassWithRoutine and TakeBack: it appends its name to the trail,
// keeps the device, PendingReturned and the request it was given, and returns the chosen result.
NTSTATUS Record(PDEVICE_OBJECT device, PIRP irp, PVOID context) {
  auto* c = static_cast<RoutineContext*>(context);
  c->trail->push_back(c->name);
  c->seenDevice = device;
  c->seenPendingReturned = irp->PendingReturned;
  c->irp = irp;
  // Re-marking the request pending at this level is what carries PendingReturned to the routine
  // above; skipping it is the PendingNotPropagated case, where the top routine sees FALSE.
  if (c->propagatePending && irp->PendingReturned) IoMarkIrpPending(irp);
  return c->result;
}

// The allocator's routine: takes the request back and frees it. The
// allocator has no stack location, so it never marks the request pending.
NTSTATUS TakeBack(PDEVICE_OBJECT device, PIRP irp, PVOID context) {
  // Cleared before Record runs, so Record never calls IoMarkIrpPending for the owner.
  static_cast<RoutineContext*>(context)->propagatePending = false;
  Record(device, irp, context);
  // Once the request is freed here, returning STATUS_MORE_PROCESSING_REQUIRED stops the completion
  // walk from touching it again.
  IoFreeIrp(irp);
  return STATUS_MORE_PROCESSING_REQUIRED;
}

// The returned handler gives the lower driver a copy of the current location, hangs Record with
// `context` on that copy, and sends the request below. The three flags choose which outcomes call
// Record.
TestDriver::Handler PassWithRoutine(PDEVICE_OBJECT below, RoutineContext* context, bool onSuccess = true,
                                    bool onError = true, bool onCancel = true) {
  return [=](PDEVICE_OBJECT, PIRP irp) {
    // Copying rather than skipping gives the lower driver a location of its own, so the routine
    // set next is called when the lower driver completes.
    IoCopyCurrentIrpStackLocationToNext(irp);
    IoSetCompletionRoutine(irp, Record, context, onSuccess, onError, onCancel);
    return IoCallDriver(below, irp);
  };
}

// A bottom driver that leaves every request pending until the test completes it.
struct PendingBottom {
  // Holds the last request caught, so Complete finishes only that one; Complete must not be called
  // before a request arrives, since held is null until then.
  PIRP held = nullptr;
  TestDriver::Handler Handler() {
    return [this](PDEVICE_OBJECT, PIRP irp) {
      // The request is marked before STATUS_PENDING is returned, so PendingReturned is set when it
      // later completes.
      IoMarkIrpPending(irp);
      held = irp;
      return STATUS_PENDING;
    };
  }
  // Sets only the status; Information keeps whatever the request already had.
  void Complete(NTSTATUS status) {
    held->IoStatus.Status = status;
    IoCompleteRequest(held, IO_NO_INCREMENT);
  }
};

// A request of our own for the top of the stack, taken back by the owner's routine.
PIRP OwnRequest(PDEVICE_OBJECT top, RoutineContext* owner) {
  // One location for each device in the stack. The caller gets none, so the major function goes
  // into the next location, which becomes the top device's current one when IoCallDriver advances.
  PIRP irp = IoAllocateIrp(top->StackSize, FALSE);
  IoGetNextIrpStackLocation(irp)->MajorFunction = IRP_MJ_READ;
  // Placed in the top device's location, this routine runs after every routine set below it. It is
  // called with no device, as the first test checks.
  IoSetCompletionRoutine(irp, TakeBack, owner, TRUE, TRUE, TRUE);
  return irp;
}

// Bottom completes with Information 7, and the middle and top devices each pass the request down
// with a recorded routine.
TEST_F(IoTest, CompletionRoutinesRunBottomUpWithTheirOwnDevice) {
  TestDriver driver;
  std::vector<std::string> trail;
  RoutineContext middleRoutine{&trail, "middle"}, topRoutine{&trail, "top"}, owner{&trail, "owner"};
  PDEVICE_OBJECT bottom = driver.AddDevice(TestDriver::CompleteWith(STATUS_SUCCESS, 7));
  // A null handler is replaced by SetHandler below, once the device underneath is known.
  PDEVICE_OBJECT middle = driver.AddDevice(nullptr, bottom);
  PDEVICE_OBJECT top = driver.AddDevice(nullptr, middle);
  driver.SetHandler(middle, PassWithRoutine(bottom, &middleRoutine));
  driver.SetHandler(top, PassWithRoutine(middle, &topRoutine));
  // Each attach makes the new device's stack one deeper than the device below: 1, 2, 3.
  ASSERT_EQ(top->StackSize, 3);

  // Every routine returns STATUS_SUCCESS, so the walk goes all the way up, and the bottom's status
  // comes back through each IoCallDriver.
  EXPECT_EQ(IoCallDriver(top, OwnRequest(top, &owner)), STATUS_SUCCESS);
  // The routine stored lowest in the stack runs first.
  EXPECT_EQ(trail, (std::vector<std::string>{"middle", "top", "owner"}));
  EXPECT_EQ(middleRoutine.seenDevice, middle);
  EXPECT_EQ(topRoutine.seenDevice, top);
  EXPECT_EQ(owner.seenDevice, nullptr);  // the allocator has no stack location of its own
}

TEST_F(IoTest, MoreProcessingRequiredStopsTheWalkUntilCompletedAgain) {
  TestDriver driver;
  std::vector<std::string> trail;
  // Only the middle routine returns STATUS_MORE_PROCESSING_REQUIRED; the walk must stop right
  // after it.
  RoutineContext middleRoutine{&trail, "middle", STATUS_MORE_PROCESSING_REQUIRED}, topRoutine{&trail, "top"},
      owner{&trail, "owner"};
  PDEVICE_OBJECT bottom = driver.AddDevice(TestDriver::CompleteWith(STATUS_UNSUCCESSFUL));
  PDEVICE_OBJECT middle = driver.AddDevice(nullptr, bottom);
  PDEVICE_OBJECT top = driver.AddDevice(nullptr, middle);
  driver.SetHandler(middle, PassWithRoutine(bottom, &middleRoutine));
  driver.SetHandler(top, PassWithRoutine(middle, &topRoutine));

  // The returned status is not checked here, because the walk was cut short.
  IoCallDriver(top, OwnRequest(top, &owner));
  EXPECT_EQ(trail, std::vector<std::string>{"middle"});
  // The middle driver finishes the request later; the walk goes on above it.
  ASSERT_NE(middleRoutine.irp, nullptr);
  // The request is still alive and still carries the bottom's status, since TakeBack has not run
  // to free it.
  EXPECT_EQ(middleRoutine.irp->IoStatus.Status, STATUS_UNSUCCESSFUL);
  middleRoutine.irp->IoStatus.Status = STATUS_SUCCESS;
  // Completing it again resumes the walk at the location above the middle routine, so top and then
  // owner run, and owner frees the request.
  IoCompleteRequest(middleRoutine.irp, IO_NO_INCREMENT);
  EXPECT_EQ(trail, (std::vector<std::string>{"middle", "top", "owner"}));
}

// One arrangement of the stack: whether the bottom pends, whether the middle sets a routine or
// skips its location, whether that routine re-marks the request pending, and the PendingReturned
// each routine should see.
struct PendingCase {
  const char* name;
  bool bottomPends;
  bool middleHasRoutine;
  bool middlePropagates;
  BOOLEAN middleSees;
  BOOLEAN topSees;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const PendingCase& c, std::ostream* os) { *os << c.name; }

// Derives from IoTest, so the leak checks run after every case.
class PendingPropagation : public IoTest, public ::testing::WithParamInterface<PendingCase> {};

TEST_P(PendingPropagation, PendingReturnedReachesEachRoutine) {
  const PendingCase& c = GetParam();
  TestDriver driver;
  std::vector<std::string> trail;
  RoutineContext middleRoutine{&trail, "middle", STATUS_SUCCESS, c.middlePropagates}, topRoutine{&trail, "top"},
      owner{&trail, "owner"};
  PendingBottom pending;
  PDEVICE_OBJECT bottom =
      driver.AddDevice(c.bottomPends ? pending.Handler() : TestDriver::CompleteWith(STATUS_SUCCESS));
  PDEVICE_OBJECT middle = driver.AddDevice(nullptr, bottom);
  PDEVICE_OBJECT top = driver.AddDevice(nullptr, middle);
  // Without a routine, the middle skips its location, so the top routine reads the bottom's
  // pending mark directly.
  driver.SetHandler(middle, c.middleHasRoutine ? PassWithRoutine(bottom, &middleRoutine) : TestDriver::PassDown(bottom));
  driver.SetHandler(top, PassWithRoutine(middle, &topRoutine));

  const NTSTATUS sent = IoCallDriver(top, OwnRequest(top, &owner));
  // Pending comes back unchanged through each IoCallDriver from the bottom handler.
  EXPECT_EQ(sent, c.bottomPends ? STATUS_PENDING : STATUS_SUCCESS);
  // The routines run only now, after the sender has already seen STATUS_PENDING.
  if (c.bottomPends) pending.Complete(STATUS_SUCCESS);
  if (c.middleHasRoutine) {
    EXPECT_EQ(middleRoutine.seenPendingReturned, c.middleSees);
  }
  EXPECT_EQ(topRoutine.seenPendingReturned, c.topSees);
  // The owner runs last in every case, which also frees the request.
  EXPECT_EQ(trail.back(), "owner");
}

// Take PendingNotPropagated as an example: the bottom pends, so the middle routine sees TRUE. That
// routine does not re-mark the request, so the top routine sees FALSE.
INSTANTIATE_TEST_SUITE_P(
    Cases, PendingPropagation,
    ::testing::Values(PendingCase{"SynchronousCompletion", false, true, true, FALSE, FALSE},
                      PendingCase{"PendingThroughASkippedLocation", true, false, false, FALSE, TRUE},
                      PendingCase{"PendingPropagatedByTheRoutine", true, true, true, TRUE, TRUE},
                      PendingCase{"PendingNotPropagated", true, true, false, TRUE, FALSE}),
    [](const auto& info) { return std::string(info.param.name); });

// The three invoke bits given to IoSetCompletionRoutine, the status the bottom completes with,
// whether the request is cancelled first, and whether the middle routine should run.
struct InvokeCase {
  const char* name;
  bool onSuccess, onError, onCancel;
  NTSTATUS status;
  bool cancelled;
  bool runs;
};

void PrintTo(const InvokeCase& c, std::ostream* os) { *os << c.name; }

class InvokeFlags : public IoTest, public ::testing::WithParamInterface<InvokeCase> {};

TEST_P(InvokeFlags, TheRoutineRunsAsItsControlBitsAsk) {
  const InvokeCase& c = GetParam();
  TestDriver driver;
  std::vector<std::string> trail;
  RoutineContext middleRoutine{&trail, "middle"}, owner{&trail, "owner"};
  PendingBottom pending;
  PDEVICE_OBJECT bottom = driver.AddDevice(pending.Handler());
  PDEVICE_OBJECT middle = driver.AddDevice(nullptr, bottom);
  driver.SetHandler(middle, PassWithRoutine(bottom, &middleRoutine, c.onSuccess, c.onError, c.onCancel));
  // Sized for the two-deep stack under middle. The owner's routine is set with every bit on, so it
  // runs in each case.
  PIRP irp = OwnRequest(middle, &owner);
  IoCallDriver(middle, irp);
  if (c.cancelled) {
    EXPECT_FALSE(IoCancelIrp(irp));  // no cancel routine: only the flag is set
  }
  // The bits are checked against this status and the request's Cancel flag.
  pending.Complete(c.status);
  EXPECT_EQ(trail, c.runs ? (std::vector<std::string>{"middle", "owner"}) : std::vector<std::string>{"owner"});
}

// WarningIsAnError: STATUS_DEVICE_BUSY is not a success status, so only the error bit calls the
// routine. In CancelWhenCancelled the status is success, yet the routine runs because the Cancel
// flag is set and only the cancel bit was given.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvokeFlags,
    ::testing::Values(InvokeCase{"SuccessOnSuccess", true, false, false, STATUS_SUCCESS, false, true},
                      InvokeCase{"SuccessOnError", true, false, false, STATUS_UNSUCCESSFUL, false, false},
                      InvokeCase{"ErrorOnError", false, true, false, STATUS_CANCELLED, false, true},
                      InvokeCase{"ErrorOnSuccess", false, true, false, STATUS_SUCCESS, false, false},
                      InvokeCase{"WarningIsAnError", false, true, false, STATUS_DEVICE_BUSY, false, true},
                      InvokeCase{"CancelWhenCancelled", false, false, true, STATUS_SUCCESS, true, true},
                      InvokeCase{"CancelWhenNotCancelled", false, false, true, STATUS_SUCCESS, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Cancellation of a held request

struct Holder {
  // A device that holds each read with a cancel routine and counts how often that routine runs.
  PIRP held = nullptr;
  KIRQL irqlInCancel = PASSIVE_LEVEL;
  int cancelled = 0;
  // The cancel routine gets no context, so it reaches the Holder through this pointer. Only the
  // Holder whose Handler was made last is reachable, so one Holder per test.
  static Holder* self;

  // Entered with the cancel spin lock held. It releases that lock at the request's saved
  // CancelIrql before completing the request as cancelled.
  static VOID Cancel(PDEVICE_OBJECT, PIRP irp) {
    self->irqlInCancel = KeGetCurrentIrql();
    ++self->cancelled;
    self->held = nullptr;
    // The release comes first, so the completion runs without the cancel lock and back at the
    // caller's IRQL.
    IoReleaseCancelSpinLock(irp->CancelIrql);
    irp->IoStatus.Status = STATUS_CANCELLED;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
  }
  TestDriver::Handler Handler() {
    // Set when the handler is made, so Handler must be called before any cancel can happen.
    self = this;
    return [this](PDEVICE_OBJECT device, PIRP irp) {
      // Create, cleanup and close from OpenHandle and CloseHandle complete at once, so only reads
      // are held.
      if (IoGetCurrentIrpStackLocation(irp)->MajorFunction != IRP_MJ_READ)
        return TestDriver::CompleteWith(STATUS_SUCCESS)(device, irp);
      IoMarkIrpPending(irp);
      held = irp;
      // The cancel routine is set after the request is marked and stored, so Cancel finds held
      // already valid.
      IoSetCancelRoutine(irp, Cancel);
      return STATUS_PENDING;
    };
  }
};
Holder* Holder::self;

TEST_F(IoTest, CancelCallsTheCancelRoutineWithTheCancelLockHeld) {
  TestDriver driver;
  Holder holder;
  // DO_BUFFERED_IO makes the application read go through a system buffer.
  PDEVICE_OBJECT device = driver.AddDevice(holder.Handler(), nullptr, u"\\Device\\QvHolder", DO_BUFFERED_IO);
  PFILE_OBJECT file = qvk::OpenHandle(device);
  ASSERT_NE(file, nullptr);
  {
    auto read = qvk::AppRequest::Read(file, 8);
    EXPECT_EQ(read->DispatchStatus(), STATUS_PENDING);
    EXPECT_FALSE(read->Completed());
    // TRUE means the cancel routine was called. The IRQL recorded inside it shows it ran under the
    // cancel lock, and the caller is back at PASSIVE_LEVEL afterwards.
    EXPECT_TRUE(read->Cancel());
    EXPECT_EQ(holder.irqlInCancel, DISPATCH_LEVEL);
    EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
    // Returns the final status block; the request was already completed by Cancel, so this does
    // not block.
    IO_STATUS_BLOCK result = read->Wait();
    EXPECT_EQ(result.Status, STATUS_CANCELLED);
    EXPECT_EQ(result.Information, 0u);
    EXPECT_FALSE(read->Cancel());  // completed: nothing to cancel
  }
  // The read has left scope here, and its second Cancel did not call the routine again.
  EXPECT_EQ(holder.cancelled, 1);
  qvk::CloseHandle(file);
}

// The main thread blocks in Wait while another thread cancels. Completion must happen exactly
// once, as the count checks.
TEST_F(IoTest, CancelFromAnotherThreadCompletesOnce) {
  TestDriver driver;
  Holder holder;
  PDEVICE_OBJECT device = driver.AddDevice(holder.Handler(), nullptr, u"\\Device\\QvHolder", DO_BUFFERED_IO);
  PFILE_OBJECT file = qvk::OpenHandle(device);
  auto read = qvk::AppRequest::Read(file, 8);
  std::thread canceller([&] { EXPECT_TRUE(read->Cancel()); });
  EXPECT_EQ(read->Wait().Status, STATUS_CANCELLED);
  canceller.join();
  EXPECT_EQ(holder.cancelled, 1);
  // The request is released before its file is closed, as in the previous test.
  read.reset();
  qvk::CloseHandle(file);
}

// PendingBottom sets no cancel routine, so IoCancelIrp can only mark the request, and the driver
// then completes it itself.
TEST_F(IoTest, CancelWithoutACancelRoutineOnlySetsTheFlag) {
  TestDriver driver;
  PendingBottom pending;
  PDEVICE_OBJECT device = driver.AddDevice(pending.Handler());
  std::vector<std::string> trail;
  RoutineContext owner{&trail, "owner"};
  PIRP irp = OwnRequest(device, &owner);
  IoCallDriver(device, irp);
  EXPECT_FALSE(IoCancelIrp(irp));
  EXPECT_TRUE(irp->Cancel);
  // The driver picks the final status; the owner's routine still runs and frees the request.
  pending.Complete(STATUS_CANCELLED);
  EXPECT_EQ(trail, std::vector<std::string>{"owner"});
}

// ---------------------------------------------------------------------------
// Buffers

TEST_F(IoTest, BufferedDeviceControlCopiesTheOutputBack) {
  TestDriver driver;
  PDEVICE_OBJECT device = driver.AddDevice([](PDEVICE_OBJECT, PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    auto* buffer = static_cast<char*>(irp->AssociatedIrp.SystemBuffer);
    // With buffered control, the input is copied into SystemBuffer, and the same buffer carries
    // the output back.
    EXPECT_EQ(std::string(buffer, stack->Parameters.DeviceIoControl.InputBufferLength), "in");
    // This overwrites the input in the shared buffer; Information 4 tells how many bytes are
    // copied back to `output`.
    memcpy(buffer, "out!", 4);
    irp->IoStatus.Status = STATUS_SUCCESS;
    irp->IoStatus.Information = 4;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_SUCCESS;
  });
  char input[2] = {'i', 'n'};
  // Zero-filled, so the four bytes copied back are followed by a terminator for
  // std::string(output).
  char output[8] = {};
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  IO_STATUS_BLOCK iosb{};
  PIRP irp = IoBuildDeviceIoControlRequest(CTL_CODE(FILE_DEVICE_UNKNOWN, 0x800, METHOD_BUFFERED, FILE_ANY_ACCESS), device,
                                           input, 2, output, sizeof output, FALSE, &event, &iosb);
  ASSERT_NE(irp, nullptr);
  EXPECT_EQ(IoCallDriver(device, irp), STATUS_SUCCESS);
  EXPECT_EQ(KeReadStateEvent(&event), 1);  // set even when completed at once
  EXPECT_EQ(iosb.Status, STATUS_SUCCESS);
  EXPECT_EQ(iosb.Information, 4u);
  EXPECT_EQ(std::string(output), "out!");
}

TEST_F(IoTest, InternalControlWithoutBufferingPassesThePointers) {
  TestDriver driver;
  int in = 1, out = 0;
  PDEVICE_OBJECT device = driver.AddDevice([&](PDEVICE_OBJECT, PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    EXPECT_EQ(stack->MajorFunction, IRP_MJ_INTERNAL_DEVICE_CONTROL);
    EXPECT_EQ(stack->Parameters.DeviceIoControl.Type3InputBuffer, &in);
    EXPECT_EQ(irp->UserBuffer, &out);
    EXPECT_EQ(irp->AssociatedIrp.SystemBuffer, nullptr);
    return TestDriver::CompleteWith(STATUS_SUCCESS)(nullptr, irp);
  });
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  IO_STATUS_BLOCK iosb{};
  // TRUE asks for IRP_MJ_INTERNAL_DEVICE_CONTROL, which the handler checks. The buffers must
  // arrive as the very pointers given.
  PIRP irp = IoBuildDeviceIoControlRequest(0x222003, device, &in, sizeof in, &out, sizeof out, TRUE, &event, &iosb);
  // Only the returned status is checked; the event and status block are left alone.
  EXPECT_EQ(IoCallDriver(device, irp), STATUS_SUCCESS);
}

TEST_F(IoTest, ApplicationReadAndWriteThroughABufferedDevice) {
  TestDriver driver;
  std::string written;
  PDEVICE_OBJECT device = driver.AddDevice(
      [&](PDEVICE_OBJECT, PIRP irp) {
        PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
        auto* buffer = static_cast<char*>(irp->AssociatedIrp.SystemBuffer);
        ULONG_PTR information = 0;
        // Create, cleanup and close fall through both branches and complete with Information 0.
        if (stack->MajorFunction == IRP_MJ_READ) {
          memcpy(buffer, "xyz", 3);
          information = 3;
        } else if (stack->MajorFunction == IRP_MJ_WRITE) {
          // Write.Length is the byte count copied into the system buffer.
          written.assign(buffer, stack->Parameters.Write.Length);
          information = stack->Parameters.Write.Length;
        }
        return TestDriver::CompleteWith(STATUS_SUCCESS, information)(nullptr, irp);
      },
      nullptr, u"\\Device\\QvBuffered", DO_BUFFERED_IO);
  PFILE_OBJECT file = qvk::OpenHandle(device);
  auto read = qvk::AppRequest::Read(file, 16);
  // 3 of the 16 bytes asked for; only those three are read from Data.
  EXPECT_EQ(read->Wait().Information, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(read->Data().data()), 3), "xyz");
  auto write = qvk::AppRequest::Write(file, {'a', 'b'});
  EXPECT_EQ(write->Wait().Information, 2u);
  EXPECT_EQ(written, "ab");
  read.reset();
  write.reset();
  qvk::CloseHandle(file);
}

// ---------------------------------------------------------------------------
// Device objects, stacks and names

TEST_F(IoTest, DeviceObjectLayoutAndStack) {
  TestDriver driver;
  // Belongs to no test driver and is freed with DeletePhysicalDevice at the end.
  PDEVICE_OBJECT pdo = qvk::CreatePhysicalDevice();
  PDEVICE_OBJECT device = nullptr;
  UNICODE_STRING name;
  RtlInitUnicodeString(&name, u"\\Device\\QvLayout");
  // A 40-byte extension, placed right after the device object as checked next.
  ASSERT_EQ(IoCreateDevice(driver.Object(), 40, &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &device), STATUS_SUCCESS);
  EXPECT_EQ(device->DeviceExtension, static_cast<PVOID>(device + 1));  // right after the device object
  // IoCreateDevice leaves the initializing flag set; AddDevice clears it, this test does not.
  EXPECT_EQ(device->Flags & DO_DEVICE_INITIALIZING, ULONG(DO_DEVICE_INITIALIZING));
  EXPECT_EQ(device->StackSize, 1);
  // The newest device is at the head of the driver's list.
  EXPECT_EQ(driver.Object()->DeviceObject, device);
  EXPECT_EQ(qvk::FindDevice(u"\\device\\qvlayout"), device);  // names are case-insensitive

  PDEVICE_OBJECT twin = nullptr;
  // A second device with the same name is refused, and the out pointer stays null.
  EXPECT_EQ(IoCreateDevice(driver.Object(), 0, &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &twin), STATUS_OBJECT_NAME_COLLISION);
  EXPECT_EQ(twin, nullptr);

  // The call returns the device actually attached to, which is the old top of pdo's stack, here
  // pdo itself. The new device's StackSize is one more than pdo's.
  EXPECT_EQ(IoAttachDeviceToDeviceStack(device, pdo), pdo);
  EXPECT_EQ(device->StackSize, 2);
  EXPECT_EQ(pdo->AttachedDevice, device);
  EXPECT_EQ(IoGetAttachedDevice(pdo), device);
  // Detaching is done through the lower device.
  IoDetachDevice(pdo);
  EXPECT_EQ(pdo->AttachedDevice, nullptr);
  IoDeleteDevice(device);
  EXPECT_EQ(qvk::FindDevice(u"\\Device\\QvLayout"), nullptr);
  // `device` is already gone, so the test driver's destructor finds no devices left to delete.
  qvk::DeletePhysicalDevice(pdo);
}

TEST_F(IoTest, DevicePointerThroughASymbolicLinkOpensAndClosesTheStack) {
  TestDriver driver;
  std::vector<UCHAR> majors;
  PDEVICE_OBJECT device = driver.AddDevice(
      [&](PDEVICE_OBJECT, PIRP irp) {
        majors.push_back(IoGetCurrentIrpStackLocation(irp)->MajorFunction);
        return TestDriver::CompleteWith(STATUS_SUCCESS)(nullptr, irp);
      },
      nullptr, u"\\Device\\QvTarget");
  UNICODE_STRING link, target;
  RtlInitUnicodeString(&link, u"\\??\\QvLink");
  RtlInitUnicodeString(&target, u"\\Device\\QvTarget");
  ASSERT_EQ(IoCreateSymbolicLink(&link, &target), STATUS_SUCCESS);
  // The list holds exactly the one link created here.
  EXPECT_EQ(qvk::SymbolicLinks(), std::vector<std::u16string>{u"\\??\\QvLink"});

  PFILE_OBJECT file = nullptr;
  PDEVICE_OBJECT top = nullptr;
  // The link resolves to its target, and a file is opened on it; `top` is the highest device of
  // that stack.
  ASSERT_EQ(IoGetDeviceObjectPointer(&link, FILE_ALL_ACCESS, &file, &top), STATUS_SUCCESS);
  EXPECT_EQ(top, device);
  EXPECT_EQ(device->ReferenceCount, 1);
  // Create and cleanup were sent; close waits until the file's last reference is dropped.
  EXPECT_EQ(majors, (std::vector<UCHAR>{IRP_MJ_CREATE, IRP_MJ_CLEANUP}));
  // Deleted while referenced: the memory stays until the last reference goes.
  IoDeleteDevice(device);
  EXPECT_EQ(qvk::OutstandingCount(qvk::PoolTag("Devi")), 1u);
  // Dropping the last file reference sends IRP_MJ_CLOSE and then frees the deleted device's
  // memory.
  ObDereferenceObject(file);
  EXPECT_EQ(majors.back(), IRP_MJ_CLOSE);
  EXPECT_EQ(qvk::OutstandingCount(qvk::PoolTag("Devi")), 0u);
  EXPECT_EQ(IoDeleteSymbolicLink(&link), STATUS_SUCCESS);
  // A second delete finds nothing to remove.
  EXPECT_EQ(IoDeleteSymbolicLink(&link), STATUS_OBJECT_NAME_NOT_FOUND);
}

TEST_F(IoTest, GeneratedNamesAreReadBackFromTheObject) {
  PDEVICE_OBJECT a = qvk::CreatePhysicalDevice();
  PDEVICE_OBJECT b = qvk::CreatePhysicalDevice();
  EXPECT_NE(qvk::DeviceName(a), qvk::DeviceName(b));
  // rfind from position 0 tests for the prefix only.
  EXPECT_EQ(qvk::DeviceName(a).rfind(u"\\Device\\", 0), 0u);
  alignas(8) UCHAR buffer[256];
  auto* info = reinterpret_cast<POBJECT_NAME_INFORMATION>(buffer);
  ULONG needed = 0;
  // Four bytes cannot hold the name; `needed` receives the required size, which the next call
  // uses.
  EXPECT_EQ(ObQueryNameString(a, info, 4, &needed), STATUS_INFO_LENGTH_MISMATCH);
  ASSERT_EQ(ObQueryNameString(a, info, needed, &needed), STATUS_SUCCESS);
  EXPECT_EQ(qvk::Narrow(&info->Name), qvk::Narrow(qvk::DeviceName(a)));
  qvk::DeletePhysicalDevice(a);
  qvk::DeletePhysicalDevice(b);
}

// ---------------------------------------------------------------------------
// Misuse stops the kernel, as a bug check would.

struct MisuseCase {
  // A case name, the action that must stop the process, and a regular expression for the stop
  // message.
  const char* name;
  std::function<void()> misuse;
  const char* stop;
};

void PrintTo(const MisuseCase& c, std::ostream* os) { *os << c.name; }

// Not a KernelTest, so no reset or leak checks surround the death test.
class Misuse : public ::testing::TestWithParam<MisuseCase> {};

TEST_P(Misuse, StopsWithItsBugCheck) {
  // The threadsafe style runs the dying code in a freshly started process, which holds up when
  // other tests have started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // `stop` is matched as a regular expression against the child's error output.
  EXPECT_DEATH(GetParam().misuse(), GetParam().stop);
}

// The single location is made current as a driver's own, and the request is then completed while
// its cancel routine is still set.
void CompleteWithCancelRoutine() {
  PIRP irp = IoAllocateIrp(1, FALSE);
  IoSetNextIrpStackLocation(irp);
  IoSetCancelRoutine(irp, [](PDEVICE_OBJECT, PIRP) {});
  irp->IoStatus.Status = STATUS_SUCCESS;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
}

void CompleteWithPending() {
  PIRP irp = IoAllocateIrp(1, FALSE);
  IoSetNextIrpStackLocation(irp);
  // STATUS_PENDING may not be the final status of a completion.
  irp->IoStatus.Status = STATUS_PENDING;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
}

void CompleteTwice() {
  PIRP irp = IoAllocateIrp(1, FALSE);
  // This routine stops the first completion and leaves the request unfreed, so the second
  // completion reaches a live, already completed request.
  IoSetCompletionRoutine(irp, [](PDEVICE_OBJECT, PIRP, PVOID) { return STATUS_MORE_PROCESSING_REQUIRED; }, nullptr, TRUE,
                         TRUE, TRUE);
  IoSetNextIrpStackLocation(irp);  // the driver's own location
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  IoSkipCurrentIrpStackLocation(irp);  // past the top: as if completed once more
  IoCompleteRequest(irp, IO_NO_INCREMENT);
}

// A two-device stack; the top copies its location to a next one that does not exist.
void NoStackLocationLeft() {
  TestDriver driver;
  PDEVICE_OBJECT bottom = driver.AddDevice(TestDriver::CompleteWith(STATUS_SUCCESS));
  PDEVICE_OBJECT top = driver.AddDevice(nullptr, bottom);
  driver.SetHandler(top, [bottom](PDEVICE_OBJECT, PIRP irp) {
    IoCopyCurrentIrpStackLocationToNext(irp);
    return IoCallDriver(bottom, irp);
  });
  IoCallDriver(top, IoAllocateIrp(1, FALSE));  // one location for a stack of two
}

void PagedPoolAtDispatchLevel() {
  KIRQL old;
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  // Paged pool requested at DISPATCH_LEVEL.
  ExAllocatePoolWithTag(PagedPool, 8, kWdmTag);
}

void WaitAtDispatchLevel() {
  KEVENT event;
  // The event starts signalled, so the wait would return at once; the stop comes from the IRQL
  // rule, not from blocking.
  KeInitializeEvent(&event, NotificationEvent, TRUE);
  KIRQL old;
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
}

void FreeTwice() {
  PVOID p = ExAllocatePoolWithTag(NonPagedPool, 8, kWdmTag);
  ExFreePool(p);
  // The second free of the same block.
  ExFreePool(p);
}

// The block is allocated with one tag and freed with another.
void FreeWithAnotherTag() { ExFreePoolWithTag(ExAllocatePoolWithTag(NonPagedPool, 8, kWdmTag), qvk::PoolTag("Othr")); }

void ReleaseAnUnheldSpinLock() {
  KSPIN_LOCK lock;
  KeInitializeSpinLock(&lock);
  KeReleaseSpinLock(&lock, PASSIVE_LEVEL);
}

void AcquireASpinLockTwice() {
  KSPIN_LOCK lock;
  KeInitializeSpinLock(&lock);
  KIRQL a, b;
  KeAcquireSpinLock(&lock, &a);
  // The same thread acquires the lock it already holds.
  KeAcquireSpinLock(&lock, &b);
}

void ReleaseAMutexNotOwned() {
  KMUTEX mutex;
  KeInitializeMutex(&mutex, 1);
  // No wait ever acquired the mutex, so this thread does not own it.
  KeReleaseMutex(&mutex, FALSE);
}

// A handle value that was never opened.
void CloseAnUnknownHandle() { ZwClose(reinterpret_cast<HANDLE>(0x1234)); }

void PageableCodeAtDispatchLevel() {
  KIRQL old;
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  // PAGED_CODE checks the current IRQL.
  PAGED_CODE();
}

// Each expectation starts with the stop code; some also require text later in the message, joined
// by ".*".
INSTANTIATE_TEST_SUITE_P(
    Cases, Misuse,
    ::testing::Values(MisuseCase{"CompletedWithCancelRoutine", CompleteWithCancelRoutine, "STOP: 0x00000048"},
                      MisuseCase{"CompletedWithPending", CompleteWithPending, "STOP: 0x000000C4.*STATUS_PENDING"},
                      MisuseCase{"CompletedTwice", CompleteTwice, "STOP: 0x00000044"},
                      MisuseCase{"NoStackLocationLeft", NoStackLocationLeft, "STOP: 0x00000035"},
                      MisuseCase{"PagedPoolAtDispatchLevel", PagedPoolAtDispatchLevel, "STOP: 0x0000000A.*paged pool"},
                      MisuseCase{"WaitAtDispatchLevel", WaitAtDispatchLevel, "STOP: 0x0000000A.*KeWaitForSingleObject"},
                      MisuseCase{"PoolFreedTwice", FreeTwice, "STOP: 0x000000C2"},
                      MisuseCase{"PoolFreedWithAnotherTag", FreeWithAnotherTag, "STOP: 0x000000C2.*tag"},
                      MisuseCase{"SpinLockReleasedUnheld", ReleaseAnUnheldSpinLock, "STOP: 0x00000010"},
                      MisuseCase{"SpinLockAcquiredTwice", AcquireASpinLockTwice, "STOP: 0x0000000F"},
                      MisuseCase{"MutexReleasedByAnother", ReleaseAMutexNotOwned, "STOP: 0x00000011"},
                      MisuseCase{"UnknownHandleClosed", CloseAnUnknownHandle, "STOP: 0x00000093"},
                      MisuseCase{"PageableCodeAtDispatchLevel", PageableCodeAtDispatchLevel, "STOP: 0x0000000A.*pageable"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
