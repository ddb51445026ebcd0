// Small owners of kernel objects: memory descriptor lists, references to
// other devices, events and mutexes.
#pragma once

#include "kernel.h"

class NamedDevice;

// A memory descriptor list allocated for a buffer.
class MdlBuffer {
 public:
  MdlBuffer(PVOID address, ULONG length, BOOLEAN secondary, BOOLEAN chargeQuota, PIRP irp);
  ~MdlBuffer() { Release(); }
  MdlBuffer(const MdlBuffer&) = delete;
  MdlBuffer& operator=(const MdlBuffer&) = delete;

  // Describes nonpaged pool unless the list is already mapped, locked, built
  // for nonpaged pool or partial; returns the list's page array.
  PPFN_NUMBER BuildForNonPagedPool();
  VOID Release();
  // Hands the list over to the caller, who frees it with IoFreeMdl.
  PMDL Detach();
  PMDL Mdl() const { return mdl_; }

 private:
  PMDL mdl_;
  BOOLEAN owned_;
};

// A referenced device object (and the file object that holds the reference).
class DevicePointerRef {
 public:
  DevicePointerRef() : status_(STATUS_SUCCESS), device_(nullptr), file_(nullptr) {}
  ~DevicePointerRef() { Release(); }
  DevicePointerRef(const DevicePointerRef&) = delete;
  DevicePointerRef& operator=(const DevicePointerRef&) = delete;

  NTSTATUS Open(PUNICODE_STRING name, ACCESS_MASK access);
  // Sends a device control (internal or not) and waits for it.
  NTSTATUS IoControl(ULONG code, PVOID input, ULONG inputLength, PVOID output, ULONG outputLength, BOOLEAN internal,
                     ULONG_PTR* information);
  VOID Release();

  NTSTATUS Status() const { return status_; }
  PDEVICE_OBJECT Device() const { return device_; }
  PFILE_OBJECT File() const { return file_; }

 protected:
  NTSTATUS status_;
  PDEVICE_OBJECT device_;
  PFILE_OBJECT file_;
};

// The device below a device of this driver, with the physical device object
// at the bottom of the stack.
class LowerDeviceLink : public DevicePointerRef {
 public:
  LowerDeviceLink() : physicalDevice_(nullptr) {}
  VOID Clear() {
    status_ = STATUS_SUCCESS;
    device_ = nullptr;
    file_ = nullptr;
  }
  VOID Set(NTSTATUS status, PDEVICE_OBJECT device, PDEVICE_OBJECT physicalDevice) {
    status_ = status;
    device_ = device;
    physicalDevice_ = physicalDevice;
  }
  PDEVICE_OBJECT PhysicalDevice() const { return physicalDevice_; }

  // Gives back the request's count on the device and calls the device below
  // (with IoCallDriver, or PoCallDriver for a power request).
  NTSTATUS CallDriverAndRelease(NamedDevice* device, PIRP irp);
  NTSTATUS PoCallDriverAndRelease(NamedDevice* device, PIRP irp);
  // Calls the device below with the next stack location as the caller
  // prepared it and waits until the request comes back. A completion routine
  // already in the next location runs first and decides; without one, the
  // request stays with the caller (keep) or completes on upwards. Returns the
  // request's status, and its Information when asked.
  NTSTATUS CallDriverAndWait(PIRP irp, BOOLEAN keep, ULONG_PTR* information);

 protected:
  PDEVICE_OBJECT physicalDevice_;
};

// A kernel event, embedded in the object.
class EventObject {
 public:
  EventObject(EVENT_TYPE type, BOOLEAN state);
  ~EventObject() { Close(); }
  EventObject(const EventObject&) = delete;
  EventObject& operator=(const EventObject&) = delete;

  PKEVENT Object() const { return event_; }
  LONG Set() { return KeSetEvent(event_, IO_NO_INCREMENT, FALSE); }
  VOID Clear() { KeClearEvent(event_); }
  LONG State() { return KeReadStateEvent(event_); }
  // Waits with a relative time-out in 100 ns units (0: none).
  NTSTATUS Wait(ULONGLONG timeout);
  VOID Release();
  VOID Close();

 private:
  HANDLE handle_;  // the marker kSeparate for an event allocated on its own
  PKEVENT event_;
  BOOLEAN referenced_;
  BOOLEAN openedByHandle_;
  KEVENT embedded_;
};

// A kernel mutex, embedded in the object.
class MutexObject {
 public:
  explicit MutexObject(ULONG level);
  ~MutexObject() { Release(); }
  MutexObject(const MutexObject&) = delete;
  MutexObject& operator=(const MutexObject&) = delete;

  PKMUTEX Object() const { return mutex_; }
  NTSTATUS Lock() { return KeWaitForSingleObject(mutex_, Executive, KernelMode, FALSE, nullptr); }
  VOID Unlock() { KeReleaseMutex(mutex_, FALSE); }
  VOID Release() { mutex_ = nullptr; }

 private:
  PKMUTEX mutex_;
  KMUTEX embedded_;
};
