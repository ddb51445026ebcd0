// Shared pieces of the user-mode kernel layer's implementation.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "kernel_control.h"
#include "nt_api.h"

namespace qvk::internal {

// Bug check codes the layer raises.
enum : ULONG {
  IRQL_NOT_GREATER_OR_EQUAL = 0x09,
  IRQL_NOT_LESS_OR_EQUAL = 0x0A,
  SPIN_LOCK_ALREADY_OWNED = 0x0F,
  SPIN_LOCK_NOT_OWNED = 0x10,
  THREAD_NOT_MUTEX_OWNER = 0x11,
  BAD_POOL_CALLER = 0xC2,
  NO_MORE_IRP_STACK_LOCATIONS = 0x35,
  MULTIPLE_IRP_COMPLETE_REQUESTS = 0x44,
  CANCEL_STATE_IN_COMPLETED_IRP = 0x48,
  INVALID_KERNEL_HANDLE = 0x93,
  DRIVER_VERIFIER_DETECTED_VIOLATION = 0xC4,
  REFERENCE_BY_POINTER = 0x18,
};

// Stops the process with the stop code and the reason, as a bug check would.
[[noreturn]] void BugCheck(ULONG code, const std::string& reason, ULONG_PTR p1 = 0, ULONG_PTR p2 = 0);

void RequireIrqlAtMost(KIRQL most, const char* routine);

// Kernel pool tags of the layer's own objects.
constexpr ULONG TagDevice = PoolTag("Devi");
constexpr ULONG TagDriver = PoolTag("Driv");
constexpr ULONG TagIrp = PoolTag("Irp ");
constexpr ULONG TagMdl = PoolTag("Mdl ");
constexpr ULONG TagFile = PoolTag("File");
constexpr ULONG TagBuffer = PoolTag("IoBu");
constexpr ULONG TagString = PoolTag("KStr");
constexpr ULONG TagPower = PoolTag("PoRq");

// Upper-cased copy for case-insensitive names.
std::u16string Fold(const std::u16string& text);
std::u16string FromCounted(PCUNICODE_STRING text);
// A kernel-allocated counted string (paged pool, kernel tag), freed with RtlFreeUnicodeString.
NTSTATUS MakeCounted(const std::u16string& text, PUNICODE_STRING out);

// Per-device data the kernel keeps beside a device object.
struct DeviceData {
  std::u16string name;
  DEVICE_POWER_STATE reportedPower = PowerDeviceUnspecified;
  bool deletePending = false;
  bool physical = false;
  PhysicalDeviceHandler handler;
};
DeviceData* DataOf(PDEVICE_OBJECT device);

// One lock for the dispatcher objects, as the kernel's dispatcher database lock.
std::mutex& DispatcherLock();
void NotifyDispatcher();

// Sends a request built for the top of the device's stack and waits for it
// (the calling thread must be at PASSIVE_LEVEL).
NTSTATUS SendAndWait(PDEVICE_OBJECT top, UCHAR major, UCHAR minor, PFILE_OBJECT file);

// Frees a device object whose deletion was deferred, once unreferenced.
void FreeDeviceIfUnreferenced(PDEVICE_OBJECT device);

// Whether [address, address + length) lies inside one allocated pool block.
bool InPool(const void* address, size_t length, PoolKind* kind);

void ResetRegistry();
void ResetDebugger();
void ResetPool();
void ResetPower();
// Drops what the bus keeps about a physical device object's power.
void ForgetPowerData(PDEVICE_OBJECT device);

}  // namespace qvk::internal
