// Loading Qavir6_Serial, creating and naming its devices, dispatching to
// them, and unloading with no pool left behind.
#include "driver_object.h"
#include "kernel_fixture.h"
#include "qavir6_serial_device.h"
#include "qavir6_serial_driver.h"

namespace {

// The service key the loader passes to the entry point; the tests compare the driver's copy with
// it and use its length to pick out that copy's allocation.
const std::u16string kServiceKey = u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\Qavir6_Serial";
const std::string kPrefix = "Qavir6_SerialDriver: ";

// The class object sits in the device extension, so a device object can be mapped back to it by a
// cast.
Qavir6_SerialDevice* ClassObject(PDEVICE_OBJECT device) {
  return static_cast<Qavir6_SerialDevice*>(device->DeviceExtension);
}

// Whether the text has the shape: '#' stands for a digit, 'A' for a capital,
// 'a' for a small letter, '?' for any character; the rest stands for itself.
bool HasShape(const std::string& text, const std::string& shape) {
  // A shape only matches text of the same length; no character stands for a run of characters.
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (shape[i]) {
      case '#': if (c < '0' || c > '9') return false; break;
      case 'A': if (c < 'A' || c > 'Z') return false; break;
      case 'a': if (c < 'a' || c > 'z') return false; break;
      case '?': break;
      // Any other shape character must match the text exactly, so ":" and spaces in the shape are
      // literal.
      default: if (c != shape[i]) return false;
    }
  }
  return true;
}

class DriverTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    // Each test adds devices on top of a fresh physical device object.
    pdo_ = qvk::CreatePhysicalDevice();
  }
  void TearDown() override {
    // Tests that unload by themselves leave driver_ null, so the driver is not unloaded twice.
    if (driver_ != nullptr) Unload();
    qvk::DeletePhysicalDevice(pdo_);
    KernelTest::TearDown();
  }

  NTSTATUS Load() { return qvk::LoadDriver(DriverEntryPoint, u"Qavir6_Serial", &driver_); }

  // Deletes the devices as the removal will (through the class object), then unloads.
  void Unload() {
    // The loop ends only because DeleteThis unlinks each device from driver_->DeviceObject; a
    // device left in that list would keep it running.
    while (PDEVICE_OBJECT device = driver_->DeviceObject) {
      // A device is detached from the one below it before it is deleted, as a removal would do.
      if (PDEVICE_OBJECT below = device->DeviceObjectExtension->AttachedTo) IoDetachDevice(below);
      ClassObject(device)->DeleteThis();
    }
    EXPECT_TRUE(qvk::UnloadDriver(driver_));
    driver_ = nullptr;
    // A full unload clears both globals and leaves no block with the driver's tag.
    EXPECT_EQ(TheDriver, nullptr);
    EXPECT_EQ(TheTrace, nullptr);
    EXPECT_EQ(qvk::OutstandingCount(kWdmTag), 0u) << PoolReport(qvk::OutstandingBlocks());
  }

  PDEVICE_OBJECT Added(NTSTATUS* status = nullptr) {
    NTSTATUS s = qvk::AddDevice(driver_, pdo_);
    if (status != nullptr) *status = s;
    // On success the head of the driver's device list is taken to be the device just added.
    return NT_SUCCESS(s) ? driver_->DeviceObject : nullptr;
  }

  PDRIVER_OBJECT driver_ = nullptr;
  PDEVICE_OBJECT pdo_ = nullptr;
};

TEST_F(DriverTest, LoadsAndHooksItsNineMajors) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  ASSERT_NE(TheDriver, nullptr);
  // The compile time and date come from __TIME__ and __DATE__; '?' accepts the space that pads a
  // day below ten.
  EXPECT_TRUE(HasShape(qvk::DebuggerOutput(), kPrefix + "In DriverEntry Compiled at ##:##:## on Aaa ?# ####\n"))
      << qvk::DebuggerOutput();
  const std::vector<UCHAR> hooked = {IRP_MJ_CREATE, IRP_MJ_CLOSE,  IRP_MJ_READ,           IRP_MJ_WRITE, IRP_MJ_DEVICE_CONTROL,
                                     IRP_MJ_CLEANUP, IRP_MJ_POWER, IRP_MJ_SYSTEM_CONTROL, IRP_MJ_PNP};
  // FLUSH_BUFFERS is not among the hooked majors, so its entry serves as the system default that
  // every unhooked major must equal.
  const PDRIVER_DISPATCH systemDefault = driver_->MajorFunction[IRP_MJ_FLUSH_BUFFERS];
  for (UCHAR m = 0; m <= IRP_MJ_MAXIMUM_FUNCTION; ++m) {
    const bool isHooked = std::find(hooked.begin(), hooked.end(), m) != hooked.end();
    EXPECT_EQ(driver_->MajorFunction[m], isHooked ? &DriverObjectBase::DispatchCallback : systemDefault) << int(m);
  }
  EXPECT_EQ(driver_->DriverUnload, &DriverObjectBase::UnloadCallback);
  EXPECT_EQ(driver_->DriverExtension->AddDevice, &DriverObjectBase::AddDeviceCallback);
  EXPECT_FALSE(TheDriver->DevicesCreated());
  EXPECT_EQ(TheDriver->HandlerFlags(), 0u);
  // Its own copy of the registry path, which the kernel frees after the entry.
  EXPECT_EQ(qvk::Narrow(TheDriver->RegistryPath()), qvk::Narrow(kServiceKey));
  // Length counts bytes, so Length/2 indexes the WCHAR just past the text, which must be a
  // terminating zero.
  EXPECT_EQ(TheDriver->RegistryPath()->Buffer[TheDriver->RegistryPath()->Length / 2], 0);
  // Pool: the registry-path copy in paged pool; driver object, trace prefix and exit node nonpaged.
  EXPECT_EQ(qvk::OutstandingCount(kWdmTag, qvk::PoolKind::Paged), 1u);
  // Three nonpaged blocks: the driver object, the trace prefix and the exit node.
  EXPECT_EQ(qvk::OutstandingCount(kWdmTag, qvk::PoolKind::NonPaged), 3u);
  for (const auto& block : qvk::OutstandingBlocks()) {
    if (block.tag == kWdmTag && qvk::KindOf(block.type) == qvk::PoolKind::Paged) {
      // One extra WCHAR makes room for the terminator checked above.
      EXPECT_EQ(block.size, (kServiceKey.size() + 1) * sizeof(WCHAR));
    }
  }
}

TEST_F(DriverTest, UnloadWithNoDeviceFreesTheDriverObjectAndTheTrace) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  Unload();
  EXPECT_EQ(qvk::OpenHandleCount(), 0u);
}

TEST_F(DriverTest, DevicesAreNumberedFromZero) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  // Clearing the entry's output leaves only the AddDevice and constructor lines to compare.
  qvk::ClearDebuggerOutput();
  PDEVICE_OBJECT first = Added();
  PDEVICE_OBJECT second = Added();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(qvk::DeviceName(first), u"\\Device\\Qavir6_SerialDevice0");
  EXPECT_EQ(qvk::DeviceName(second), u"\\Device\\Qavir6_SerialDevice1");
  EXPECT_EQ(qvk::Narrow(ClassObject(first)->NtName()), "\\Device\\Qavir6_SerialDevice0");
  EXPECT_EQ(ClassObject(second)->Unit(), 1u);
  EXPECT_EQ(static_cast<Qavir6_SerialDriver*>(TheDriver)->UnitCounter(), 2u);
  // Each AddDevice logs two lines: one on entry and one from the class constructor.
  EXPECT_EQ(qvk::DebuggerOutput(), kPrefix + "AddDevice called\n" + kPrefix +
                                       "Entering Stovik_4Device::Qavir6_SerialDevice (constructor)\n" + kPrefix +
                                       "AddDevice called\n" + kPrefix +
                                       "Entering Stovik_4Device::Qavir6_SerialDevice (constructor)\n");
}

TEST_F(DriverTest, ANewDeviceIsReadyInD0WithNoSymbolicLink) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  PDEVICE_OBJECT device = Added();
  ASSERT_NE(device, nullptr);
  // AddDevice clears DO_DEVICE_INITIALIZING, which a device must lose before it can receive
  // requests.
  EXPECT_EQ(device->Flags & DO_DEVICE_INITIALIZING, 0u);
  EXPECT_EQ(device->Flags & (DO_BUFFERED_IO | DO_POWER_PAGABLE), ULONG(DO_BUFFERED_IO | DO_POWER_PAGABLE));
  EXPECT_EQ(device->DeviceType, ULONG(FILE_DEVICE_UNKNOWN));
  EXPECT_EQ(device->Characteristics, 0u);
  // The class object sits in the extension right after the device object.
  EXPECT_EQ(device->DeviceExtension, static_cast<PVOID>(device + 1));
  Qavir6_SerialDevice* object = ClassObject(device);
  EXPECT_EQ(object->DeviceObject(), device);
  EXPECT_EQ(object->Magic(), 0xA04B4458u);
  EXPECT_EQ(object->ConstructionStatus(), STATUS_SUCCESS);
  EXPECT_EQ(object->PhysicalDevice(), pdo_);
  EXPECT_EQ(qvk::ReportedDevicePowerState(device), PowerDeviceD0);
  EXPECT_EQ(object->PowerState(), PowerDeviceD0);
  EXPECT_TRUE(qvk::SymbolicLinks().empty());
  // No link is made, so LinkName stays empty; the only way in is the interface below.
  EXPECT_EQ(object->LinkName()->Length, 0);
  // Applications find it through its device interface class.
  const auto interfaces = qvk::DeviceInterfaces();
  ASSERT_EQ(interfaces.size(), 1u);
  EXPECT_EQ(interfaces[0].pdo, pdo_);
  EXPECT_EQ(memcmp(&interfaces[0].guid, &DeviceInterfaceGuid, sizeof(GUID)), 0);
  // The registered link names the interface class GUID.
  EXPECT_NE(interfaces[0].link.find(u"{13B4FF8B-4523-4EE1-A7AC-B04AEB253CC8}"), std::u16string::npos);
}

// A registry layout, plus the OsFamilyFlag value the entry must derive from it.
struct RegistryCase {
  const char* name;
  bool controlClass, servicesClass;
  BOOLEAN osFamilyFlag;
};

// Lets gtest print a case by its name.
void PrintTo(const RegistryCase& c, std::ostream* os) { *os << c.name; }

class OsFamily : public DriverTest, public ::testing::WithParamInterface<RegistryCase> {};

// Only the case with Services\Class but no Control\Class sets the flag. Whatever the flag is,
// AddDevice makes no symbolic link.
TEST_P(OsFamily, NoSymbolicLinkWhateverTheFlagSays) {
  const RegistryCase& c = GetParam();
  const std::u16string control = u"\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Class";
  const std::u16string services = u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\Class";
  // Control\Class is deleted when the case wants it absent, and Services\Class is created when the
  // case wants it present.
  if (!c.controlClass) qvk::RegistryDeleteKey(control);
  if (c.servicesClass) qvk::RegistryCreateKey(services);
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  EXPECT_EQ(OsFamilyFlag, c.osFamilyFlag);
  const auto opened = qvk::RegistryOpenedPaths();
  EXPECT_NE(std::find(opened.begin(), opened.end(), control), opened.end());
  EXPECT_NE(std::find(opened.begin(), opened.end(), services), opened.end());
  // Both keys are opened during the entry and closed again before it returns.
  EXPECT_EQ(qvk::OpenHandleCount(), 0u);  // both keys closed again
  ASSERT_NE(Added(), nullptr);
  EXPECT_TRUE(qvk::SymbolicLinks().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, OsFamily,
                         ::testing::Values(RegistryCase{"ControlClass", true, false, FALSE},
                                           RegistryCase{"BothKeys", true, true, FALSE},
                                           RegistryCase{"ServicesClassOnly", false, true, TRUE},
                                           RegistryCase{"Neither", false, false, FALSE}),
                         [](const auto& info) { return std::string(info.param.name); });

// The failed attempt prints 0 as its number, and the next successful device is still Device0.
TEST_F(DriverTest, AFailedCreationDoesNotUseUpItsNumber) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  qvk::ClearDebuggerOutput();
  // The first allocation tagged "Devi" fails, so creation stops before any constructor runs.
  qvk::FailPoolAllocation(1, qvk::PoolTag("Devi"));  // the device object itself
  NTSTATUS status;
  EXPECT_EQ(Added(&status), nullptr);
  EXPECT_EQ(status, STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(qvk::DebuggerOutput(),
            kPrefix + "AddDevice called\n" + kPrefix + "Error creating device Qavir6_SerialDevice0x00000000\n");
  EXPECT_EQ(driver_->DeviceObject, nullptr);
  PDEVICE_OBJECT device = Added();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(qvk::DeviceName(device), u"\\Device\\Qavir6_SerialDevice0");
}

TEST_F(DriverTest, AFailedConstructionDeletesTheDeviceAndKeepsTheNumber) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  ASSERT_NE(Added(), nullptr);  // unit 0
  const auto before = qvk::OutstandingBlocks().size();
  qvk::ClearDebuggerOutput();
  // Unit 0 already exists, so this attempt is unit 1. Its constructor runs and fails, the
  // destructor runs, and the device object is deleted.
  qvk::FailPoolAllocation(1, qvk::PoolTag("KStr"));  // the interface's symbolic link name
  NTSTATUS status;
  EXPECT_EQ(Added(&status), nullptr);
  EXPECT_EQ(status, STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(qvk::DebuggerOutput(),
            kPrefix + "AddDevice called\n" + kPrefix + "Entering Stovik_4Device::Qavir6_SerialDevice (constructor)\n" +
                kPrefix + "Error constructing device Qavir6_SerialDevice0x00000001 status 0xc000009a\n" + kPrefix +
                "Entering Qavir6_SerialDevice::~Qavir6_SerialDevice() (destructor)\n");
  // Only unit 0 remains and the pool is back to its earlier size, yet the next device still gets
  // number 1.
  EXPECT_EQ(qvk::FindDevice(u"\\Device\\Qavir6_SerialDevice1"), nullptr);
  EXPECT_EQ(qvk::DriverDevices(driver_).size(), 1u);
  EXPECT_EQ(qvk::OutstandingBlocks().size(), before);
  PDEVICE_OBJECT next = Added();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(qvk::DeviceName(next), u"\\Device\\Qavir6_SerialDevice1");
}

// Every allocation of AddDevice fails in turn: each failure leaves no device
// object, no pool and no enabled interface behind, and the number is not used up.
TEST_F(DriverTest, EveryFailingAllocationOfAddDeviceLeavesNothingBehind) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  const auto before = qvk::OutstandingBlocks().size();
  unsigned failures = 0;
  // Fails the nth allocation of each attempt in turn, until an attempt makes fewer allocations
  // than nth and succeeds.
  for (unsigned nth = 1;; ++nth) {
    qvk::FailPoolAllocation(nth);
    NTSTATUS status;
    PDEVICE_OBJECT device = Added(&status);
    // A failure counts only when the planned allocation failure was actually used up and no device
    // came back.
    const bool failed = qvk::PoolFailurePending() == false && device == nullptr;
    // Clearing it keeps an unused planned failure from hitting a later allocation.
    qvk::ClearPoolFailure();
    if (device != nullptr) {
      // The first success is named Device0, which shows that none of the failed attempts used up a
      // number.
      EXPECT_EQ(qvk::DeviceName(device), u"\\Device\\Qavir6_SerialDevice0") << "after " << failures << " failures";
      break;
    }
    ASSERT_TRUE(failed) << nth;
    ++failures;
    EXPECT_EQ(status, STATUS_INSUFFICIENT_RESOURCES) << nth;
    EXPECT_EQ(driver_->DeviceObject, nullptr) << nth;
    // A registration made before the failure persists, as the system keeps
    // it, but it is never enabled and never doubled.
    const auto interfaces = qvk::DeviceInterfaces();
    EXPECT_LE(interfaces.size(), 1u) << nth;
    for (const auto& i : interfaces) EXPECT_FALSE(i.enabled) << nth;
    // Every failed attempt must return the pool to the block count it had after loading.
    EXPECT_EQ(qvk::OutstandingBlocks().size(), before) << nth << "\n" << PoolReport(qvk::OutstandingBlocks());
  }
  EXPECT_GE(failures, 4u);  // name, full name, device object, NT name, interface record and link
}

// Every allocation of the load fails in turn: the entry fails and nothing is left.
TEST_F(DriverTest, EveryFailingAllocationOfTheEntryLeavesNothingBehind) {
  // Only allocations with the driver's tag are counted, so the kernel's own blocks do not shift
  // the order.
  for (unsigned nth = 1;; ++nth) {
    qvk::FailPoolAllocation(nth, kWdmTag);
    const NTSTATUS status = Load();
    // hit means the nth tagged allocation happened. If it did not, the load made fewer than nth
    // allocations, so it must succeed and the loop stops; TearDown unloads it.
    const bool hit = !qvk::PoolFailurePending();
    qvk::ClearPoolFailure();
    if (!hit) {
      ASSERT_EQ(status, STATUS_SUCCESS);
      break;
    }
    if (NT_SUCCESS(status)) {
      // Only the registry-path copy and the trace prefix may fail without failing the load.
      Unload();
      continue;
    }
    EXPECT_EQ(status, STATUS_INSUFFICIENT_RESOURCES) << nth;
    EXPECT_EQ(driver_, nullptr);
    EXPECT_EQ(TheDriver, nullptr);
    EXPECT_EQ(TheTrace, nullptr);
    EXPECT_EQ(qvk::OutstandingBlocks().size(), baseline_ + 1) << nth << "\n" << PoolReport(qvk::OutstandingBlocks());
  }
}

// Which allocation of the load, counting only the driver's, is the registry-path copy.
unsigned RegistryPathAllocation() {
  // nth counts only the driver's tagged allocations. found keeps the ordinal of the paged block of
  // the registry-copy size, and stays 0 if there is none.
  unsigned nth = 0, found = 0;
  for (const auto& block : qvk::AllocationHistory()) {
    if (block.tag != kWdmTag) continue;
    ++nth;
    if (block.type == PagedPool && block.size == (kServiceKey.size() + 1) * sizeof(WCHAR)) found = nth;
  }
  return found;
}

TEST_F(DriverTest, WithoutPoolForTheRegistryPathLoadingGoesOn) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  // The ordinal is taken from a successful load, then exactly that allocation is made to fail on
  // the next load.
  const unsigned nth = RegistryPathAllocation();
  ASSERT_NE(nth, 0u);
  Unload();
  qvk::FailPoolAllocation(nth, kWdmTag);
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  EXPECT_FALSE(qvk::PoolFailurePending());
  // Without the copy, the registry path stays empty: a null Buffer and zero Length.
  EXPECT_EQ(TheDriver->RegistryPath()->Buffer, nullptr);
  EXPECT_EQ(TheDriver->RegistryPath()->Length, 0);
}

TEST_F(DriverTest, WithoutPoolForTheExitListTheEntryFails) {
  // The second tagged allocation of the entry is the exit-list node; without it the entry fails
  // and frees everything it made.
  qvk::FailPoolAllocation(2, kWdmTag);
  EXPECT_EQ(Load(), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(TheTrace, nullptr);  // destroyed at once
  EXPECT_EQ(qvk::OutstandingCount(kWdmTag), 0u);
}

// A device class that leaves its handlers at their defaults.
class PlainDevice : public NamedDevice {
 public:
  explicit PlainDevice(DeviceCreation* creation) : NamedDevice(creation) {}
};

TEST_F(DriverTest, RequestsReachTheHandlerOfTheirMajor) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  DeviceCreation creation;
  // DeviceOperatorNew makes a device object whose extension is big enough for the class and
  // returns that extension as storage; creation carries the status and whatever the constructor
  // needs.
  PVOID storage = DeviceOperatorNew(sizeof(PlainDevice), WSTR("QvPlain"), FILE_DEVICE_UNKNOWN, nullptr, 0, 0, &creation);
  ASSERT_NE(storage, nullptr);
  // Placement new builds the class object inside the extension.
  auto* plain = new (storage) PlainDevice(&creation);
  PDEVICE_OBJECT device = plain->DeviceObject();
  EXPECT_EQ(qvk::Narrow(plain->NtName()), "\\Device\\QvPlain");
  // A hooked major left at its default handler.
  EXPECT_EQ(SendSynchronous(device, IRP_MJ_READ).Status, STATUS_NOT_IMPLEMENTED);
  EXPECT_EQ(SendSynchronous(device, IRP_MJ_CLEANUP).Status, STATUS_NOT_IMPLEMENTED);
  // A major the driver does not hook never reaches the device: the system answers.
  EXPECT_EQ(SendSynchronous(device, IRP_MJ_FLUSH_BUFFERS).Status, STATUS_INVALID_DEVICE_REQUEST);
  EXPECT_EQ(SendSynchronous(device, IRP_MJ_SHUTDOWN).Status, STATUS_INVALID_DEVICE_REQUEST);
  plain->DeleteThis();
  EXPECT_EQ(qvk::FindDevice(u"\\Device\\QvPlain"), nullptr);
}

TEST_F(DriverTest, ANamedDeviceWithALinkRemovesItWhenDeleted) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  for (BOOLEAN family : {FALSE, TRUE}) {
    OsFamilyFlag = family;
    DeviceCreation creation;
    PVOID storage =
        DeviceOperatorNew(sizeof(PlainDevice), WSTR("QvLinked"), FILE_DEVICE_UNKNOWN, WSTR("QvLink"), 0, 0, &creation);
    ASSERT_NE(storage, nullptr);
    auto* plain = new (storage) PlainDevice(&creation);
    const std::u16string expected = family ? u"\\DosDevices\\QvLink" : u"\\??\\QvLink";
    EXPECT_EQ(qvk::SymbolicLinks(), std::vector<std::u16string>{expected});
    EXPECT_EQ(qvk::Narrow(plain->LinkName()), qvk::Narrow(expected));
    plain->DeleteThis();
    // DeleteThis removes the link together with the device.
    EXPECT_TRUE(qvk::SymbolicLinks().empty());
  }
}

TEST_F(DriverTest, ADeviceWhoseLinkCannotBeMadeIsNotCreated) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  UNICODE_STRING link, target;
  RtlInitUnicodeString(&link, u"\\??\\QvTaken");
  RtlInitUnicodeString(&target, u"\\Device\\Elsewhere");
  // A link already holding the name makes the device's own link fail with a name collision;
  // neither the device object nor its pool blocks remain.
  IoCreateSymbolicLink(&link, &target);
  const auto before = qvk::OutstandingBlocks().size();
  DeviceCreation creation;
  EXPECT_EQ(DeviceOperatorNew(sizeof(PlainDevice), WSTR("QvLinked"), FILE_DEVICE_UNKNOWN, WSTR("QvTaken"), 0, 0, &creation),
            nullptr);
  EXPECT_EQ(creation.status, STATUS_OBJECT_NAME_COLLISION);
  EXPECT_EQ(driver_->DeviceObject, nullptr);
  EXPECT_EQ(qvk::OutstandingBlocks().size(), before);
  // The link made by the test is removed again.
  IoDeleteSymbolicLink(&link);
}

TEST_F(DriverTest, AClassObjectFromPoolGetsItsDeviceObjectAfterConstruction) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  PVOID memory = PoolNew(sizeof(PlainDevice));
  DeviceCreation pooled;
  // kMagicInPool marks a class object built in pool rather than in an extension, so it starts with
  // no device object.
  pooled.magic = kMagicInPool;
  auto* plain = new (memory) PlainDevice(&pooled);
  EXPECT_EQ(plain->DeviceObject(), nullptr);
  DeviceCreation creation;
  // CreateDeviceObject returns the same object, now bound to a new device object whose extension
  // points back at it; GENERATED_DEVICE_NAME leads to a name that is set to
  // FILE_AUTOGENERATED_DEVICE_NAME.
  EXPECT_EQ(CreateDeviceObject(plain, 0, GENERATED_DEVICE_NAME, FILE_DEVICE_UNKNOWN, nullptr, 0, 0, &creation), plain);
  PDEVICE_OBJECT device = plain->DeviceObject();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->DeviceExtension, plain);
  EXPECT_EQ(qvk::Narrow(plain->NtName()), qvk::Narrow(qvk::DeviceName(device)));
  EXPECT_EQ(device->Characteristics & FILE_AUTOGENERATED_DEVICE_NAME, ULONG(FILE_AUTOGENERATED_DEVICE_NAME));
  EXPECT_EQ(SendSynchronous(device, IRP_MJ_WRITE).Status, STATUS_NOT_IMPLEMENTED);
  // Its destructor deletes the device object; operator delete frees the pool.
  plain->Destroy(kDeleteMemory);
  EXPECT_EQ(driver_->DeviceObject, nullptr);
}

}  // namespace
