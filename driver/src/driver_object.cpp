/*
 * Runs the image entry, keeps the one driver object and routes the system's dispatch, AddDevice
 * and unload calls to it. DriverEntryPoint first runs the driver's static initialisers and probes
 * two registry keys to set OsFamilyFlag. It then calls Initialize, which creates the object
 * through CreateDriverObject, copies the registry path, hooks the major functions and calls the
 * virtual DriverEntry. Requests reach the NamedDevice stored in each device extension. On unload,
 * or on a failed entry, the devices and the object are deleted, and only then does the exit list
 * run.
 */
#include "driver_object.h"

#include "registry_key.h"

DriverObjectBase* TheDriver;
BOOLEAN OsFamilyFlag;
BOOLEAN DispatchFilterSwitch;

namespace {

struct ExitNode {
  ExitNode* next;
  VOID (*function)();
};

ExitNode* g_exitList;

}  // namespace

// The node is pushed at the head, so RunExitList calls functions last registered first.
NTSTATUS AtExit(VOID (*function)()) {
  auto* node = static_cast<ExitNode*>(PoolNew(sizeof(ExitNode)));
  if (node == nullptr) {
    function();
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  node->function = function;
  node->next = g_exitList;
  g_exitList = node;
  return STATUS_SUCCESS;
}

// Each node is unlinked before its function runs. A function that registers another through AtExit
// therefore has it run next, in this same loop.
VOID RunExitList() {
  while (g_exitList != nullptr) {
    ExitNode* node = g_exitList;
    g_exitList = node->next;
    node->function();
    PoolDelete(node);
  }
}

// ---------------------------------------------------------------------------

DriverObjectBase::DriverObjectBase() : driverObject_(nullptr), devicesCreated_(FALSE), handlerFlags_(0) {
  registryPath_.Length = registryPath_.MaximumLength = 0;
  registryPath_.Buffer = nullptr;
  // Only the first object constructed becomes TheDriver; the destructor clears the global only for
  // that object.
  if (TheDriver == nullptr) TheDriver = this;
}

QV_PAGED_CODE DriverObjectBase::~DriverObjectBase() {
  PAGED_CODE();
  PoolDelete(registryPath_.Buffer);
  registryPath_.Buffer = nullptr;
  if (TheDriver == this) TheDriver = nullptr;
}

QV_INIT_CODE NTSTATUS DriverObjectBase::Initialize(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath) {
  DriverObjectBase* driver = CreateDriverObject();
  if (driver == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  driver->driverObject_ = driverObject;

  // The kernel's registry path lives only as long as the entry: keep a copy.
  const ULONG characters = registryPath->Length / sizeof(WCHAR);
  // If this allocation fails, the path stays empty (null buffer, zero lengths), and DriverEntry
  // still runs with it.
  auto* copy = static_cast<PWSTR>(PoolNewTyped((characters + 1) * sizeof(WCHAR), PagedPool));
  if (copy != nullptr) {
    // Length counts bytes. For example, a Length of 20 gives 10 characters: 22 bytes are
    // allocated, 20 are copied and a terminator is added.
    RtlCopyMemory(copy, registryPath->Buffer, characters * sizeof(WCHAR));
    copy[characters] = 0;
    driver->registryPath_.Buffer = copy;
    driver->registryPath_.Length = USHORT(characters * sizeof(WCHAR));
    driver->registryPath_.MaximumLength = USHORT((characters + 1) * sizeof(WCHAR));
  }

  driver->SetDispatchRoutines();
  const NTSTATUS status = driver->DriverEntry(&driver->registryPath_);
  // Unload deletes no device objects unless this flag was set here.
  if (driverObject->DeviceObject != nullptr) driver->devicesCreated_ = TRUE;
  return status;
}

QV_INIT_CODE VOID DriverObjectBase::SetDispatchRoutines() {
  static const UCHAR kHooked[] = {IRP_MJ_CREATE, IRP_MJ_CLOSE,  IRP_MJ_READ,           IRP_MJ_WRITE, IRP_MJ_DEVICE_CONTROL,
                                  IRP_MJ_CLEANUP, IRP_MJ_POWER, IRP_MJ_SYSTEM_CONTROL, IRP_MJ_PNP};
  for (UCHAR major : kHooked) driverObject_->MajorFunction[major] = DispatchCallback;
  handlerFlags_ &= ~(kCombinedCreateClose | kCombinedReadWrite | kUnusedHandlerFlag);
  driverObject_->DriverUnload = UnloadCallback;
  driverObject_->DriverExtension->AddDevice = AddDeviceCallback;
}

NTSTATUS DriverObjectBase::DispatchCallback(PDEVICE_OBJECT deviceObject, PIRP irp) {
  auto* device = static_cast<NamedDevice*>(deviceObject->DeviceExtension);
  if (device == nullptr) {
    // The class object is gone (a pool object that left its device object).
    irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_INVALID_DEVICE_REQUEST;
  }
  if (DispatchFilterSwitch)
    return TheDriver->DispatchFilter(device, irp, MajorFunctionTable[IoGetCurrentIrpStackLocation(irp)->MajorFunction]);
  return device->DispatchIrp(irp);
}

NTSTATUS DriverObjectBase::DispatchFilter(NamedDevice* device, PIRP irp, MajorHandler entry) {
  return device->DispatchIrp(irp);
}

QV_PAGED_CODE NTSTATUS DriverObjectBase::AddDeviceCallback(PDRIVER_OBJECT driverObject, PDEVICE_OBJECT physicalDevice) {
  PAGED_CODE();
  const NTSTATUS status = TheDriver->AddDevice(physicalDevice);
  if (NT_SUCCESS(status)) {
    // After success, the initializing flag is cleared on every device object of the driver, not
    // only the new one.
    for (PDEVICE_OBJECT d = driverObject->DeviceObject; d != nullptr; d = d->NextDevice)
      d->Flags &= ~ULONG(DO_DEVICE_INITIALIZING);
  }
  return status;
}

QV_PAGED_CODE VOID DriverObjectBase::Unload() {
  PAGED_CODE();
  if (!devicesCreated_) return;
  // The newest device object heads the driver's list: the last made goes first.
  while (PDEVICE_OBJECT deviceObject = driverObject_->DeviceObject) {
    auto* device = static_cast<NamedDevice*>(deviceObject->DeviceExtension);
    // DeleteThis may itself delete the device object. IoDeleteDevice is called only if that object
    // still heads the list, so no object is deleted twice.
    if (device != nullptr) device->DeleteThis();
    if (driverObject_->DeviceObject == deviceObject) IoDeleteDevice(deviceObject);
  }
}

QV_PAGED_CODE VOID DriverObjectBase::UnloadCallback(PDRIVER_OBJECT driverObject) {
  PAGED_CODE();
  TheDriver->Unload();
  delete TheDriver;
  TheDriver = nullptr;
  // Exit functions run only after the driver object has been destroyed.
  RunExitList();
}

// ---------------------------------------------------------------------------

extern "C" QV_INIT_CODE NTSTATUS NTAPI DriverEntryPoint(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath) {
  NTSTATUS status = DriverStaticInitialize();
  // Only error codes stop the entry; informational and warning codes go on. Running the exit list
  // undoes whatever the static initialisers registered.
  if (NT_ERROR(status)) {
    RunExitList();
    return status;
  }
  RegistryKeyObject control(2, WSTR("Class"), FALSE, 0, KEY_READ, OBJ_CASE_INSENSITIVE);
  RegistryKeyObject services(1, WSTR("Class"), FALSE, 0, KEY_READ, OBJ_CASE_INSENSITIVE);
  // The flag is TRUE only when the `control` key fails to open and the `services` key opens. In
  // every other case it is FALSE.
  OsFamilyFlag = NT_SUCCESS(control.Status()) ? FALSE : NT_SUCCESS(services.Status()) ? TRUE : FALSE;

  status = DriverObjectBase::Initialize(driverObject, registryPath);
  if (!NT_SUCCESS(status)) {
    // The kernel calls no unload routine after a failed entry: undo it all here.
    if (TheDriver != nullptr) {
      TheDriver->Unload();
      delete TheDriver;
      TheDriver = nullptr;
    }
    RunExitList();
  }
  return status;
}
