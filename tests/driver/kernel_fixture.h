// Shared pieces of the driver tests: a fixture that checks that each test
// leaves no pool and no handle behind, and a small test driver whose device
// objects answer requests through per-device functions.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kernel_control.h"

constexpr ULONG kWdmTag = qvk::PoolTag("Wdm ");

inline std::string PoolReport(const std::vector<qvk::PoolBlock>& blocks) {
  std::string text;
  for (const auto& b : blocks)
    text += "  " + qvk::TagText(b.tag) + (qvk::KindOf(b.type) == qvk::PoolKind::Paged ? " paged " : " nonpaged ") +
            std::to_string(b.size) + " bytes\n";
  return text;
}

class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvk::ResetKernel();
    baseline_ = qvk::OutstandingBlocks().size();
  }
  void TearDown() override {
    qvk::ClearPoolFailure();
    qvk::SetDebugPrintHook(nullptr);
    const auto blocks = qvk::OutstandingBlocks();
    EXPECT_EQ(blocks.size(), baseline_) << "pool left behind:\n" << PoolReport(blocks);
    EXPECT_EQ(qvk::OpenHandleCount(), 0u);
    EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
  }
  size_t baseline_ = 0;
};

// A driver of the test whose devices answer through functions.
class TestDriver {
 public:
  using Handler = std::function<NTSTATUS(PDEVICE_OBJECT, PIRP)>;

  TestDriver() { EXPECT_EQ(qvk::LoadDriver(Entry, u"QvTestDriver", &driver_), STATUS_SUCCESS); }
  ~TestDriver() {
    while (driver_->DeviceObject != nullptr) {
      PDEVICE_OBJECT d = driver_->DeviceObject;
      if (d->DeviceObjectExtension->AttachedTo != nullptr) IoDetachDevice(d->DeviceObjectExtension->AttachedTo);
      Handlers().erase(d);
      IoDeleteDevice(d);
    }
    EXPECT_TRUE(qvk::UnloadDriver(driver_));
  }

  // A device object of this driver, on top of `below` when given.
  PDEVICE_OBJECT AddDevice(Handler handler, PDEVICE_OBJECT below = nullptr, const char16_t* name = nullptr,
                           ULONG flags = 0) {
    UNICODE_STRING text;
    RtlInitUnicodeString(&text, name);
    PDEVICE_OBJECT device = nullptr;
    EXPECT_EQ(IoCreateDevice(driver_, 0, name ? &text : nullptr, FILE_DEVICE_UNKNOWN, 0, FALSE, &device), STATUS_SUCCESS);
    device->Flags |= flags;
    device->Flags &= ~ULONG(DO_DEVICE_INITIALIZING);
    if (below != nullptr) {
      EXPECT_NE(IoAttachDeviceToDeviceStack(device, below), nullptr);
    }
    Handlers()[device] = std::move(handler);
    return device;
  }

  VOID SetHandler(PDEVICE_OBJECT device, Handler handler) { Handlers()[device] = std::move(handler); }
  PDRIVER_OBJECT Object() const { return driver_; }

  // Handlers for the usual answers.
  static Handler CompleteWith(NTSTATUS status, ULONG_PTR information = 0) {
    return [status, information](PDEVICE_OBJECT, PIRP irp) {
      irp->IoStatus.Status = status;
      irp->IoStatus.Information = information;
      IoCompleteRequest(irp, IO_NO_INCREMENT);
      return status;
    };
  }
  static Handler PassDown(PDEVICE_OBJECT below) {
    return [below](PDEVICE_OBJECT, PIRP irp) {
      IoSkipCurrentIrpStackLocation(irp);
      return IoCallDriver(below, irp);
    };
  }

 private:
  static std::map<PDEVICE_OBJECT, Handler>& Handlers() {
    static std::map<PDEVICE_OBJECT, Handler> handlers;
    return handlers;
  }
  static NTSTATUS Dispatch(PDEVICE_OBJECT device, PIRP irp) { return Handlers().at(device)(device, irp); }
  static VOID Unload(PDRIVER_OBJECT) {}
  static NTSTATUS Entry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
    for (auto& routine : driver->MajorFunction) routine = Dispatch;
    driver->DriverUnload = Unload;
    return STATUS_SUCCESS;
  }

  PDRIVER_OBJECT driver_ = nullptr;
};

// Runs a request built for the top of the stack and returns its final status
// block (waiting when it is pending).
inline IO_STATUS_BLOCK SendSynchronous(PDEVICE_OBJECT top, UCHAR major, PVOID buffer = nullptr, ULONG length = 0) {
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  IO_STATUS_BLOCK iosb{};
  PIRP irp = IoBuildSynchronousFsdRequest(major, top, buffer, length, nullptr, &event, &iosb);
  EXPECT_NE(irp, nullptr);
  if (IoCallDriver(top, irp) == STATUS_PENDING) KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
  return iosb;
}
