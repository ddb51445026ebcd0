// Costs of the driver's hot paths on the user-mode kernel layer: a trace
// line against a plain DbgPrint of the same text, a request through a device
// stack with a completion routine at every level, device creation and
// deletion, and pointer-array growth.
#include <benchmark/benchmark.h>

#include "driver_object.h"
#include "kernel_control.h"
#include "pointer_array.h"
#include "qavir6_serial_device.h"
#include "qavir6_serial_driver.h"
#include "trace_log.h"

namespace {

// The debugger keeps everything printed; empty it now and then.
void Drain(int64_t& lines) {
  // The counter counts calls rather than printed lines; every 4096th call empties the debugger's
  // buffer so the kept output stays bounded.
  if (++lines % 4096 == 0) qvk::ClearDebuggerOutput();
}

// Both trace benchmarks use the same flags, so they differ only in the text they stream.
constexpr ULONG kTheTraceFlags = TraceLog::kToDebugger | TraceLog::kDoublePercent;

void TraceLine(benchmark::State& state) {
  qvk::ResetKernel();
  TraceLog trace("Qavir6_SerialDriver", kTheTraceFlags, 0, TraceLog::kSilentLevel);
  int64_t lines = 0;
  for (auto _ : state) {
    // Text, a ULONG status and a newline, the same three pieces DbgPrintReference prints directly.
    trace << "Qavir6_SerialDevice::Create Status " << ULONG(STATUS_SUCCESS) << "\n";
    Drain(lines);
  }
  qvk::ClearDebuggerOutput();
}
BENCHMARK(TraceLine);

void TraceLineWithPercents(benchmark::State& state) {
  qvk::ResetKernel();
  TraceLog trace("Qavir6_SerialDriver", kTheTraceFlags, 0, TraceLog::kSilentLevel);
  int64_t lines = 0;
  for (auto _ : state) {
    // Same flags and log as TraceLine; only the text changes: three '%' characters and no number.
    trace << "transfer 50% done, 100% queued, 0% lost\n";
    Drain(lines);
  }
  qvk::ClearDebuggerOutput();
}
BENCHMARK(TraceLineWithPercents);

// Reference: the same three pieces printed straight to the debugger.
void DbgPrintReference(benchmark::State& state) {
  qvk::ResetKernel();
  int64_t lines = 0;
  for (auto _ : state) {
    DbgPrint("Qavir6_SerialDriver: %s", "Qavir6_SerialDevice::Create Status ");
    DbgPrint("0x%08lx", ULONG(STATUS_SUCCESS));
    DbgPrint("\n");
    Drain(lines);
  }
  qvk::ClearDebuggerOutput();
}
BENCHMARK(DbgPrintReference);

// ---------------------------------------------------------------------------

NTSTATUS PassedUp(PDEVICE_OBJECT, PIRP irp, PVOID) {
  // A WDM rule: when a lower level returned pending, this level must mark the IRP pending too
  // before completion continues upward.
  if (irp->PendingReturned) IoMarkIrpPending(irp);
  return STATUS_SUCCESS;
}

NTSTATUS Dispatch(PDEVICE_OBJECT device, PIRP irp) {
  // The bottom device has nothing below it, so it completes the request itself.
  PDEVICE_OBJECT below = device->DeviceObjectExtension->AttachedTo;
  if (below == nullptr) {
    irp->IoStatus.Status = STATUS_SUCCESS;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_SUCCESS;
  }
  // The lower driver gets the same major function; the completion routine runs on success, error
  // and cancel alike.
  IoCopyCurrentIrpStackLocationToNext(irp);
  IoSetCompletionRoutine(irp, PassedUp, nullptr, TRUE, TRUE, TRUE);
  return IoCallDriver(below, irp);
}

NTSTATUS Entry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
  // Every major function goes to Dispatch; the empty unload routine only lets UnloadDriver run.
  for (auto& routine : driver->MajorFunction) routine = Dispatch;
  driver->DriverUnload = [](PDRIVER_OBJECT) {};
  return STATUS_SUCCESS;
}

// Returning STATUS_MORE_PROCESSING_REQUIRED halts completion at the top, so the benchmark keeps
// the IRP and reuses it.
NTSTATUS TakeBack(PDEVICE_OBJECT, PIRP, PVOID) { return STATUS_MORE_PROCESSING_REQUIRED; }

void RequestThroughStack(benchmark::State& state) {
  qvk::ResetKernel();
  PDRIVER_OBJECT driver;
  qvk::LoadDriver(Entry, u"QvBench", &driver);
  std::vector<PDEVICE_OBJECT> stack;
  for (int i = 0; i < state.range(0); ++i) {
    PDEVICE_OBJECT device;
    IoCreateDevice(driver, 0, nullptr, FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
    // Each new device sits on the previous one, giving a stack of state.range(0) levels.
    if (!stack.empty()) IoAttachDeviceToDeviceStack(device, stack.back());
    stack.push_back(device);
  }
  PDEVICE_OBJECT top = stack.back();
  // top->StackSize has grown with each attach, so the IRP has a stack location for every level.
  PIRP irp = IoAllocateIrp(top->StackSize, FALSE);
  for (auto _ : state) {
    // IoCallDriver moves to the next stack location, so each round resets the IRP and fills that
    // location first.
    IoReuseIrp(irp, STATUS_SUCCESS);
    IoGetNextIrpStackLocation(irp)->MajorFunction = IRP_MJ_READ;
    IoSetCompletionRoutine(irp, TakeBack, nullptr, TRUE, TRUE, TRUE);
    benchmark::DoNotOptimize(IoCallDriver(top, irp));
  }
  IoFreeIrp(irp);
  // The top device goes first: each device detaches from the one below, then is deleted.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if ((*it)->DeviceObjectExtension->AttachedTo != nullptr) IoDetachDevice((*it)->DeviceObjectExtension->AttachedTo);
    IoDeleteDevice(*it);
  }
  qvk::UnloadDriver(driver);
}
BENCHMARK(RequestThroughStack)->Arg(1)->Arg(3)->Arg(8);

// ---------------------------------------------------------------------------

void AddDeviceAndDelete(benchmark::State& state) {
  qvk::ResetKernel();
  PDRIVER_OBJECT driver;
  qvk::LoadDriver(DriverEntryPoint, u"Qavir6_Serial", &driver);
  PDEVICE_OBJECT pdo = qvk::CreatePhysicalDevice();
  int64_t lines = 0;
  for (auto _ : state) {
    qvk::AddDevice(driver, pdo);
    // driver->DeviceObject is the device AddDevice just created, the head of the driver's device
    // list.
    static_cast<Qavir6_SerialDevice*>(driver->DeviceObject->DeviceExtension)->DeleteThis();
    Drain(lines);
  }
  qvk::UnloadDriver(driver);
  qvk::DeletePhysicalDevice(pdo);
  qvk::ClearDebuggerOutput();
}
BENCHMARK(AddDeviceAndDelete);

void PointerArrayAppend(benchmark::State& state) {
  int x = 0;
  for (auto _ : state) {
    PointerArray array;
    // A fresh array each round, so every round measures growth from empty with the Arg value as
    // second argument.
    array.Initialize(0, ULONG(state.range(0)), NonPagedPool);
    LONG index;
    // The same pointer is appended 256 times; the returned index is not used.
    for (int i = 0; i < 256; ++i) array.Append(&x, &index);
    benchmark::DoNotOptimize(array.Highest());
  }
  state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(PointerArrayAppend)->Arg(3)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
