// A small Plug-and-Play and power manager: loads and unloads a driver, makes
// the physical device objects of a bus and hands them to AddDevice, keeps
// device interfaces; the power manager is power_manager.cpp.
#include <array>
#include <atomic>
#include <map>

#include "kernel_internal.h"

namespace qvk {
namespace {

using namespace internal;

// LoadDriver appends the service name to this prefix to build both the registry path handed to the
// driver entry and the key it creates; the trailing backslash lets the name join directly.
const std::u16string kServicesKey = u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\";

// One registered interface. DeviceInterfaces copies out only `visible`, and `reference` is kept
// beside it.
struct InterfaceRecord {
  DeviceInterface visible;
  std::u16string reference;
};

// What the bus answers for one physical device object, and what it saw.
struct BusAnswers {
  NTSTATUS startStatus = STATUS_SUCCESS;
  bool hasCapabilities = false;
  DEVICE_CAPABILITIES capabilities{};
  // When true, read, write and device-control requests are pended and later completed with success
  // on the completion thread. When false, they fail at once with STATUS_INVALID_DEVICE_REQUEST.
  bool transfersLater = false;
  // Indexed by the minor function. A UCHAR minor is at most 255, so every minor falls inside the
  // 256 entries.
  std::array<unsigned, 256> pnpCounts{};
};

struct PnpState {
  std::mutex lock;
  std::vector<InterfaceRecord> interfaces;
  // Keyed by device object pointer. Entries appear on first lookup through operator[] and are
  // removed only in DeletePhysicalDevice.
  std::map<PDEVICE_OBJECT, BusAnswers> answers;
};

PnpState& Pnp() {
  // Built on first use behind a function-local static pointer, so no destructor runs for it at
  // program exit.
  static PnpState* state = new PnpState;
  return *state;
}

// LoadDriver installs this for every major function, so a request the driver never claims
// completes as a failure with no information.
NTSTATUS InvalidDeviceRequest(PDEVICE_OBJECT, PIRP Irp) {
  Irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
  Irp->IoStatus.Information = 0;
  IoCompleteRequest(Irp, IO_NO_INCREMENT);
  return STATUS_INVALID_DEVICE_REQUEST;
}

// A copy of what the bus answers for the device, after counting the request
// when it is a Plug-and-Play request.
BusAnswers AnswersFor(PDEVICE_OBJECT device, PIO_STACK_LOCATION stack) {
  PnpState& p = Pnp();
  std::lock_guard<std::mutex> guard(p.lock);
  BusAnswers& answers = p.answers[device];
  // The count is bumped before the copy so the returned answers already include this request. For
  // an unseen device, operator[] first inserts defaults: start succeeds, no stored capabilities,
  // and transfers fail.
  if (stack->MajorFunction == IRP_MJ_PNP) ++answers.pnpCounts[stack->MinorFunction];
  return answers;
}

// The caller must already hold Pnp().lock. operator[] inserts default answers for an unknown
// device.
BusAnswers& AnswersLocked(PDEVICE_OBJECT pdo) { return Pnp().answers[pdo]; }

// The bus driver's answer for its physical device objects.
NTSTATUS BusDispatch(PDEVICE_OBJECT device, PIRP Irp) {
  // A handler set through SetPhysicalDeviceHandler takes every request for this device; otherwise
  // the stored bus answers apply.
  if (DataOf(device)->handler) return DataOf(device)->handler(device, Irp);
  return AnswerAsBus(device, Irp);
}

}  // namespace

NTSTATUS AnswerAsBus(PDEVICE_OBJECT device, PIRP Irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
  const BusAnswers answers = AnswersFor(device, stack);
  // Starts from the status already in the IRP, so Plug-and-Play minors that reach the default case
  // complete with that status unchanged.
  NTSTATUS status = Irp->IoStatus.Status;
  switch (stack->MajorFunction) {
    case IRP_MJ_PNP:
      switch (stack->MinorFunction) {
        case IRP_MN_START_DEVICE:
          status = answers.startStatus;
          break;
        case IRP_MN_QUERY_STOP_DEVICE:
        case IRP_MN_STOP_DEVICE:
        case IRP_MN_CANCEL_STOP_DEVICE:
        case IRP_MN_QUERY_REMOVE_DEVICE:
        case IRP_MN_CANCEL_REMOVE_DEVICE:
        case IRP_MN_REMOVE_DEVICE:
        case IRP_MN_SURPRISE_REMOVAL:
          status = STATUS_SUCCESS;
          break;
        case IRP_MN_QUERY_CAPABILITIES: {
          PDEVICE_CAPABILITIES caps = stack->Parameters.DeviceCapabilities.Capabilities;
          // With no capabilities buffer, the status is left as it was.
          if (caps == nullptr) break;
          if (answers.hasCapabilities) {
            DEVICE_CAPABILITIES given = answers.capabilities;
            // Size, Version, Address and UINumber keep the requester's values; every other field
            // comes from the stored answer set by SetCapabilities.
            given.Size = caps->Size;
            given.Version = caps->Version;
            given.Address = caps->Address;
            given.UINumber = caps->UINumber;
            *caps = given;
            status = STATUS_SUCCESS;
            break;
          }
          // Default answer: D0 in the working state, and D3 for each state from
          // PowerSystemSleeping1 up to but not including PowerSystemMaximum. No wake states, and
          // surprise removal is allowed; other fields are left as the requester filled them.
          caps->DeviceState[PowerSystemWorking] = PowerDeviceD0;
          for (int s = PowerSystemSleeping1; s < PowerSystemMaximum; ++s) caps->DeviceState[s] = PowerDeviceD3;
          caps->SystemWake = PowerSystemUnspecified;
          caps->DeviceWake = PowerDeviceUnspecified;
          caps->SurpriseRemovalOK = TRUE;
          status = STATUS_SUCCESS;
          break;
        }
        default:
          break;
      }
      break;
    case IRP_MJ_POWER:
      // The power manager answers and completes power requests itself, so this returns before the
      // shared completion below.
      return BusPowerAnswer(device, Irp);
    case IRP_MJ_CREATE:
    case IRP_MJ_CLEANUP:
    case IRP_MJ_CLOSE:
      status = STATUS_SUCCESS;
      break;
    case IRP_MJ_READ:
    case IRP_MJ_WRITE:
    case IRP_MJ_DEVICE_CONTROL:
    case IRP_MJ_INTERNAL_DEVICE_CONTROL:
      if (!answers.transfersLater) {
        status = STATUS_INVALID_DEVICE_REQUEST;
        break;
      }
      // The IRP must be marked pending before it is handed off, because the completion thread may
      // complete it before this function returns. The caller then sees STATUS_PENDING.
      IoMarkIrpPending(Irp);
      RunOnCompletionThread([Irp] {
        Irp->IoStatus.Status = STATUS_SUCCESS;
        Irp->IoStatus.Information = 0;
        IoCompleteRequest(Irp, IO_NO_INCREMENT);
      });
      return STATUS_PENDING;
    default:
      status = STATUS_INVALID_DEVICE_REQUEST;
      break;
  }
  // Single completion point for every case that broke out of the switch.
  Irp->IoStatus.Status = status;
  IoCompleteRequest(Irp, IO_NO_INCREMENT);
  return status;
}

namespace {

PDRIVER_OBJECT BusDriver() {
  // Built once. Its extension is a static, and every major function routes through BusDispatch.
  static DRIVER_OBJECT* bus = [] {
    auto* driver = new DRIVER_OBJECT{};
    static DRIVER_EXTENSION extension{};
    driver->Type = IO_TYPE_DRIVER;
    driver->Size = sizeof(DRIVER_OBJECT);
    driver->DriverExtension = &extension;
    extension.DriverObject = driver;
    RtlInitUnicodeString(&driver->DriverName, u"\\Driver\\QvBus");
    for (auto& routine : driver->MajorFunction) routine = BusDispatch;
    return driver;
  }();
  return bus;
}

std::u16string GuidText(const GUID& g) {
  char text[40];
  // Formats the GUID in brace form with uppercase hex, such as
  // {0123ABCD-0001-0002-0304-05060708090A}. That is 38 characters plus the terminator, which fits
  // in 40.
  snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1), g.Data2, g.Data3,
           g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return Wide(text);
}

}  // namespace

NTSTATUS LoadDriver(PDRIVER_INITIALIZE entry, const std::u16string& serviceName, PDRIVER_OBJECT* driver) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "loading a driver");
  *driver = nullptr;
  // One pool block holds the driver object followed directly by its extension, which object + 1
  // addresses. Freeing the object therefore frees both.
  const size_t total = sizeof(DRIVER_OBJECT) + sizeof(DRIVER_EXTENSION);
  auto* object = static_cast<PDRIVER_OBJECT>(ExAllocatePoolWithTag(NonPagedPool, total, TagDriver));
  if (object == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  memset(object, 0, total);
  object->Type = IO_TYPE_DRIVER;
  object->Size = sizeof(DRIVER_OBJECT);
  object->DriverExtension = reinterpret_cast<PDRIVER_EXTENSION>(object + 1);
  object->DriverExtension->DriverObject = object;
  object->DriverInit = entry;
  for (auto& routine : object->MajorFunction) routine = InvalidDeviceRequest;
  const std::u16string keyPath = kServicesKey + serviceName;
  UNICODE_STRING registryPath{};
  // Both names are freed whichever conversion failed; a name never built is still zero from the
  // memset.
  if (!NT_SUCCESS(MakeCounted(u"\\Driver\\" + serviceName, &object->DriverName)) ||
      !NT_SUCCESS(MakeCounted(serviceName, &object->DriverExtension->ServiceKeyName)) ||
      !NT_SUCCESS(MakeCounted(keyPath, &registryPath))) {
    RtlFreeUnicodeString(&object->DriverName);
    RtlFreeUnicodeString(&object->DriverExtension->ServiceKeyName);
    ExFreePool(object);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  // The service key exists before the entry runs, so the driver can open it.
  RegistryCreateKey(keyPath);
  const NTSTATUS status = entry(object, &registryPath);
  // The registry path is the kernel's: a driver that keeps it must copy it.
  RtlFreeUnicodeString(&registryPath);
  if (!NT_SUCCESS(status)) {
    // If a failing entry already created device objects, the driver object stays allocated because
    // those devices refer to it. *driver stays null in either case.
    if (object->DeviceObject == nullptr) {
      RtlFreeUnicodeString(&object->DriverName);
      RtlFreeUnicodeString(&object->DriverExtension->ServiceKeyName);
      ExFreePool(object);
    }
    return status;
  }
  *driver = object;
  return status;
}

bool UnloadDriver(PDRIVER_OBJECT driver) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "unloading a driver");
  // Without an unload routine nothing is freed and false is returned. False is also returned, with
  // the object kept, when the unload routine leaves device objects behind.
  if (driver->DriverUnload == nullptr) return false;
  driver->DriverUnload(driver);
  if (driver->DeviceObject != nullptr) return false;
  RtlFreeUnicodeString(&driver->DriverName);
  RtlFreeUnicodeString(&driver->DriverExtension->ServiceKeyName);
  ExFreePool(driver);
  return true;
}

NTSTATUS SendPnp(PDEVICE_OBJECT pdo, UCHAR minor) {
  // Sent to the top of the stack attached to the physical device object, so the driver that
  // attached in AddDevice sees it first. SendAndWait returns the final status.
  return SendAndWait(IoGetAttachedDevice(pdo), IRP_MJ_PNP, minor, nullptr);
}

PDEVICE_OBJECT CreatePhysicalDevice() {
  PDEVICE_OBJECT pdo = nullptr;
  NTSTATUS status = IoCreateDevice(BusDriver(), 0, nullptr, FILE_DEVICE_UNKNOWN, FILE_AUTOGENERATED_DEVICE_NAME,
                                   FALSE, &pdo);
  if (!NT_SUCCESS(status)) BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "the bus could not create a physical device object");
  DataOf(pdo)->physical = true;
  // The bus finishes initialization here, so the initializing flag is cleared before any driver
  // attaches.
  pdo->Flags |= DO_BUS_ENUMERATED_DEVICE | DO_POWER_PAGABLE;
  pdo->Flags &= ~ULONG(DO_DEVICE_INITIALIZING);
  return pdo;
}

void DeletePhysicalDevice(PDEVICE_OBJECT pdo) {
  if (pdo->AttachedDevice != nullptr)
    BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "physical device object deleted while a device is attached to it");
  {
    // Interfaces, bus answers and power data keyed by this pointer are dropped before deletion.
    // Otherwise a later device allocated at the same address would inherit them.
    PnpState& p = Pnp();
    std::lock_guard<std::mutex> guard(p.lock);
    std::erase_if(p.interfaces, [pdo](const InterfaceRecord& r) { return r.visible.pdo == pdo; });
  }
  {
    PnpState& p = Pnp();
    std::lock_guard<std::mutex> guard(p.lock);
    p.answers.erase(pdo);
  }
  ForgetPowerData(pdo);
  IoDeleteDevice(pdo);
}

void SetStartStatus(PDEVICE_OBJECT pdo, NTSTATUS status) {
  std::lock_guard<std::mutex> guard(Pnp().lock);
  AnswersLocked(pdo).startStatus = status;
}

void SetCapabilities(PDEVICE_OBJECT pdo, const DEVICE_CAPABILITIES& capabilities) {
  std::lock_guard<std::mutex> guard(Pnp().lock);
  AnswersLocked(pdo).capabilities = capabilities;
  // Setting this flag switches capability queries from the built-in defaults to the stored copy.
  AnswersLocked(pdo).hasCapabilities = true;
}

unsigned PnpRequestCount(PDEVICE_OBJECT pdo, UCHAR minor) {
  std::lock_guard<std::mutex> guard(Pnp().lock);
  // Counts only requests that reached AnswerAsBus. A handler that completes requests itself leaves
  // them uncounted.
  return AnswersLocked(pdo).pnpCounts[minor];
}

void SetTransfersCompleteLater(PDEVICE_OBJECT pdo, bool later) {
  std::lock_guard<std::mutex> guard(Pnp().lock);
  AnswersLocked(pdo).transfersLater = later;
}

void SetPhysicalDeviceHandler(PDEVICE_OBJECT pdo, PhysicalDeviceHandler handler) { DataOf(pdo)->handler = std::move(handler); }

NTSTATUS AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "AddDevice");
  // Expects DriverEntry to have set AddDevice in the driver extension.
  return driver->DriverExtension->AddDevice(driver, pdo);
}

std::vector<DeviceInterface> DeviceInterfaces() {
  PnpState& p = Pnp();
  std::lock_guard<std::mutex> guard(p.lock);
  std::vector<DeviceInterface> result;
  // Copied under the lock, so the caller gets a snapshot that later registrations do not change.
  for (const auto& r : p.interfaces) result.push_back(r.visible);
  return result;
}

void ResetKernel() {
  // Clears debugger, pool, registry and power state. The interfaces and bus answers held here are
  // not cleared.
  ResetDebugger();
  ResetPool();
  ResetRegistry();
  ResetPower();
}

}  // namespace qvk

using namespace qvk;
using namespace qvk::internal;

extern "C" {

NTSTATUS IoRegisterDeviceInterface(PDEVICE_OBJECT PhysicalDeviceObject, const GUID* InterfaceClassGuid,
                                   PUNICODE_STRING ReferenceString, PUNICODE_STRING SymbolicLinkName) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "IoRegisterDeviceInterface");
  // Only objects made by CreatePhysicalDevice carry the physical mark.
  if (!DataOf(PhysicalDeviceObject)->physical) return STATUS_INVALID_DEVICE_REQUEST;
  const std::u16string reference = FromCounted(ReferenceString);
  std::u16string pdoName = DataOf(PhysicalDeviceObject)->name;
  // Keeps the last path component, so "\Device\X" gives "X". With no backslash, rfind returns
  // npos, npos + 1 wraps to 0, and the whole name is kept.
  pdoName = pdoName.substr(pdoName.rfind(u'\\') + 1);
  std::u16string link = u"\\??\\ROOT#QVBUS#" + pdoName + u"#" + GuidText(*InterfaceClassGuid);
  // A non-empty reference string gives a distinct link for the same device and class.
  if (!reference.empty()) link += u"\\" + reference;
  const NTSTATUS status = MakeCounted(link, SymbolicLinkName);
  if (!NT_SUCCESS(status)) return status;
  PnpState& p = Pnp();
  std::lock_guard<std::mutex> guard(p.lock);
  bool known = false;
  // Links are compared case-folded. Registering the same link again returns it but adds no second
  // record and leaves its enabled state as it was.
  for (const auto& r : p.interfaces) known |= Fold(r.visible.link) == Fold(link);
  if (!known) {
    InterfaceRecord record;
    record.visible.pdo = PhysicalDeviceObject;
    record.visible.guid = *InterfaceClassGuid;
    record.visible.link = link;
    // New interfaces start disabled until IoSetDeviceInterfaceState enables them.
    record.visible.enabled = false;
    record.reference = reference;
    p.interfaces.push_back(std::move(record));
  }
  return STATUS_SUCCESS;
}

NTSTATUS IoSetDeviceInterfaceState(PUNICODE_STRING SymbolicLinkName, BOOLEAN Enable) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "IoSetDeviceInterfaceState");
  const std::u16string link = Fold(FromCounted(SymbolicLinkName));
  PnpState& p = Pnp();
  std::lock_guard<std::mutex> guard(p.lock);
  for (auto& r : p.interfaces) {
    // The first case-folded match is updated; setting a state it already has still succeeds. A
    // link never registered gives STATUS_OBJECT_NAME_NOT_FOUND.
    if (Fold(r.visible.link) == link) {
      r.visible.enabled = Enable != FALSE;
      return STATUS_SUCCESS;
    }
  }
  return STATUS_OBJECT_NAME_NOT_FOUND;
}

}  // extern "C"
