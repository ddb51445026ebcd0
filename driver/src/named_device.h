// Device classes tied to a DEVICE_OBJECT: the class object lives in the
// device extension (or in pool) and the extension pointer leads back to it.
#pragma once

#include "kernel.h"
#include "unicode_string.h"

// How the class object was made (the magic word).
constexpr ULONG kMagicInExtension = 0x204B4458;  // 'XDK ': placed in a device extension
constexpr ULONG kMagicInPool = 0x7E4B4458;       // 'XDK~': allocated from pool
constexpr ULONG kMagicDeleteByOperator = 0x80000000;  // the device object goes with operator delete
constexpr ULONG kDeleteMemory = 0x1;             // deleting-destructor flag: free the memory

// What CreateDeviceObject made for a class object that is yet to be
// constructed in the device extension; its constructors take it over. A
// class object allocated from pool is constructed from a creation that holds
// only the magic word kMagicInPool, and gets its device object afterwards
// from CreateDeviceObject.
struct DeviceCreation {
  PDEVICE_OBJECT deviceObject = nullptr;
  ULONG magic = 0;
  NTSTATUS status = STATUS_SUCCESS;
  UnicodeStringObject ntName;  // handed over to the class object
  UnicodeStringObject linkName;
};

class DeviceObjectBase {
 public:
  // Runs the destructors and, with kDeleteMemory, gives the object's memory
  // back as its magic word says (for an object in a device extension,
  // deleting the device object releases it).
  VOID Destroy(ULONG flags);
  // Destroy(kDeleteMemory).
  VOID DeleteThis() { Destroy(kDeleteMemory); }

  PDEVICE_OBJECT DeviceObject() const { return deviceObject_; }
  ULONG Magic() const { return magic_; }

  // Placement in storage that CreateDeviceObject prepared.
  static void* operator new(size_t, void* storage) noexcept { return storage; }
  // Deletion goes through Destroy; a delete expression frees nothing.
  static void operator delete(void*) noexcept {}

 protected:
  explicit DeviceObjectBase(DeviceCreation* creation);
  virtual ~DeviceObjectBase();

  PDEVICE_OBJECT deviceObject_;
  ULONG magic_;

  friend PVOID CreateDeviceObject(class NamedDevice* object, ULONG extensionSize, PCWSTR name, DEVICE_TYPE deviceType,
                                  PCWSTR linkName, ULONG characteristics, ULONG flags, DeviceCreation* creation);
};

class NamedDevice;
using MajorHandler = NTSTATUS (NamedDevice::*)(PIRP irp);

// The handler of each IRP major code, 0x00 to 0x1B, shared by every device.
extern MajorHandler MajorFunctionTable[IRP_MJ_MAXIMUM_FUNCTION + 1];
// Back to the separate handlers (done at every load).
VOID ResetMajorFunctionTable();

class NamedDevice : public DeviceObjectBase {
 public:
  virtual NTSTATUS DispatchIrp(PIRP irp);

  // One handler per major code; each defaults to UnhandledIrp.
  virtual NTSTATUS Create(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS CreateClose(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS CreateNamedPipe(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS Close(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS Read(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS ReadWrite(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS Write(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS QueryInformation(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS SetInformation(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS QueryEa(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS SetEa(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS FlushBuffers(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS QueryVolumeInformation(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS SetVolumeInformation(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS DirectoryControl(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS FileSystemControl(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS DeviceControl(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS InternalDeviceControl(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS Shutdown(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS LockControl(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS CleanUp(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS CreateMailslot(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS QuerySecurity(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS SetSecurity(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS Power(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS SystemControl(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS DeviceChange(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS QueryQuota(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS SetQuota(PIRP irp) { return UnhandledIrp(irp); }
  virtual NTSTATUS Pnp(PIRP irp) { return UnhandledIrp(irp); }

  virtual VOID EmptyHook(PVOID) {}

  // The answer of a handler that a device class leaves at its default:
  // completes with STATUS_NOT_IMPLEMENTED, no priority boost.
  virtual NTSTATUS UnhandledIrp(PIRP irp);
  // Gives back the count a request holds on the device; a class that counts
  // its requests says how. Returns the remaining count.
  virtual LONG ReleaseIoCount() { return 0; }

  PCUNICODE_STRING NtName() const { return ntName_.String(); }
  PCUNICODE_STRING LinkName() const { return linkName_.String(); }
  NTSTATUS ConstructionStatus() const { return constructionStatus_; }

 protected:
  explicit NamedDevice(DeviceCreation* creation);
  ~NamedDevice() override;

  UnicodeStringObject ntName_;
  UnicodeStringObject linkName_;
  NTSTATUS constructionStatus_;
  UCHAR initialized_;

  friend PVOID CreateDeviceObject(NamedDevice* object, ULONG extensionSize, PCWSTR name, DEVICE_TYPE deviceType,
                                  PCWSTR linkName, ULONG characteristics, ULONG flags, DeviceCreation* creation);
};

// A device name that the system generates.
#define GENERATED_DEVICE_NAME (reinterpret_cast<PCWSTR>(~ULONG_PTR(0)))

// Creates a device object. With no object, the result is the device
// extension, ready for the class object to be constructed in it from
// *creation; with an object (constructed in pool), the device object is
// created for it and the object is the result. Null on failure, with the
// status in creation->status and nothing left behind.
PVOID CreateDeviceObject(NamedDevice* object, ULONG extensionSize, PCWSTR name, DEVICE_TYPE deviceType,
                         PCWSTR linkName, ULONG characteristics, ULONG flags, DeviceCreation* creation);
// CreateDeviceObject with no object, marked so that the device object is
// deleted by operator delete after all destructors have run.
PVOID DeviceOperatorNew(ULONG extensionSize, PCWSTR name, DEVICE_TYPE deviceType, PCWSTR linkName,
                        ULONG characteristics, ULONG flags, DeviceCreation* creation);
// Gives back the memory of a destroyed class object by its magic word.
VOID DeviceOperatorDelete(PVOID storage, ULONG magic, PDEVICE_OBJECT deviceObject);

// Sets the status, completes the request and then gives back its count on
// the device. Returns the status.
NTSTATUS CompleteIrpAndRelease(PIRP irp, NamedDevice* device, NTSTATUS status, CCHAR boost);
