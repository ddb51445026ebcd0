// The driver's kernel utility classes, one table: each row exercises one
// behaviour and reports what it saw as text.
#include <sstream>

#include "kernel_fixture.h"
#include "kernel_objects.h"
#include "lists.h"
#include "pointer_array.h"
#include "pool.h"
#include "registry_key.h"
#include "requests.h"
#include "unicode_string.h"

namespace {

// Formats a status or value as eight zero-padded lowercase hex digits, so STATUS_SUCCESS prints as
// "00000000" and failures as "c000009a" and the like, which is the form the expected strings in
// the table use.
std::string Hex(ULONG value) {
  char text[16];
  snprintf(text, sizeof text, "%08x", unsigned(value));
  return text;
}

// A string with no buffer reads "(none)". This lets the NumberedName rows tell a name that was
// never built apart from one that was built, without dereferencing a null buffer.
std::string Text(PCUNICODE_STRING s) { return s->Buffer == nullptr ? "(none)" : qvk::Narrow(s); }

// Returns the pool kind of the earliest kWdmTag block in the allocation history, or "?" if there
// is none. The history is cleared before each row, so this is the first tagged block that row
// allocated.
std::string Kind(PVOID block) {
  for (const auto& b : qvk::AllocationHistory())
    if (b.tag == kWdmTag) return qvk::KindOf(b.type) == qvk::PoolKind::Paged ? "paged" : "nonpaged";
  return "?";
}

// The link sits after the value, so it is not at offset zero. The list classes get
// offsetof(Element, link) and must convert between the entry and the element; a wrong offset would
// show up as wrong values in Walk.
struct Element {
  int value;
  LIST_ENTRY link;
};

// Follows First then Next until null and concatenates the values, so a list holding 1, 2, 3 reads
// "123".
std::string Walk(ListHead& list) {
  std::string text;
  for (PVOID e = list.First(); e != nullptr; e = list.Next(e)) text += std::to_string(static_cast<Element*>(e)->value);
  return text;
}

// Expected "empty 123 count 3 next(null)=1 13 head 1 null reset": Next(nullptr) gives the first
// element, removing the middle element leaves "13", and Remove(nullptr) returns null.
std::string ListHeadRow() {
  Element a{1, {}}, b{2, {}}, c{3, {}};
  ListHead list;
  list.Init(offsetof(Element, link));
  std::string text = list.IsEmpty() ? "empty" : "?";
  list.InsertTail(&a);
  list.InsertTail(&b);
  list.InsertTail(&c);
  text += " " + Walk(list) + " count " + std::to_string(list.Count());
  text += std::string(" next(null)=") + std::to_string(static_cast<Element*>(list.Next(nullptr))->value);
  list.Remove(&b);
  text += " " + Walk(list);
  text += " head " + std::to_string(static_cast<Element*>(list.RemoveHead())->value);
  text += list.Remove(nullptr) == nullptr ? " null" : " ?";
  // After Reset the list must report empty and RemoveHead must return null rather than a stale
  // element.
  list.Reset();
  text += list.IsEmpty() && list.RemoveHead() == nullptr ? " reset" : " ?";
  return text;
}

// Counts every Lock and Unlock the base class issues, so the row can check they stay balanced. Its
// seven list calls are expected to produce seven of each.
class CountingList : public VirtualLockList {
 public:
  CountingList() : VirtualLockList(offsetof(Element, link)) {}
  VOID Lock() override { ++locks; }
  VOID Unlock() override { ++unlocks; }
  int locks = 0, unlocks = 0;
};

std::string VirtualLockListRow() {
  Element a{1, {}}, b{2, {}};
  CountingList list;
  list.InsertTail(&a);
  list.InsertTail(&b);
  // Count gives "2" and the element after First has value 2, so this part of the text reads "22".
  std::string text = std::to_string(list.Count());
  text += std::to_string(static_cast<Element*>(list.Next(list.First()))->value);
  list.RemoveHead();
  list.Reset();
  text += " locks " + std::to_string(list.locks) + " unlocks " + std::to_string(list.unlocks);
  // Element a has already left the counting list through RemoveHead and Reset, so it can be linked
  // into this second list; the count of 1 is read without any overridden lock.
  UnlockedList plain(offsetof(Element, link));
  plain.InsertTail(&a);
  text += " plain " + std::to_string(plain.Count());
  return text;
}

std::string LockedListRow() {
  PIRP first = IoAllocateIrp(1, FALSE), second = IoAllocateIrp(1, FALSE);
  LockedList queue;
  std::string text = queue.IsEmpty() ? "empty" : "?";
  queue.InsertTail(first);
  queue.InsertTail(second);
  text += queue.IsEmpty() ? " ?" : " two";
  text += first->Tail.Overlay.ListEntry.Flink == &second->Tail.Overlay.ListEntry ? " linked-through-Tail.Overlay" : " ?";
  text += queue.RemoveHead() == first ? " first" : " ?";
  text += queue.Remove(second) == second ? " second" : " ?";
  text += queue.IsEmpty() && queue.RemoveHead() == nullptr ? " empty" : " ?";
  text += KeGetCurrentIrql() == PASSIVE_LEVEL ? " passive" : " ?";
  // Both IRPs are out of the queue before they are freed, so the queue holds no links into freed
  // memory.
  IoFreeIrp(first);
  IoFreeIrp(second);
  return text;
}

// Appends the same pointer several times and records "index:capacity" for each append. With
// initial 0 and step 3, the first append grows capacity to 3, indexes 0 to 2 fit, and index 3
// grows it to 6. With initial 2 and step 5, the result is "0:2 1:2 2:7".
std::string Capacities(ULONG initial, ULONG step, int appends) {
  PointerArray array;
  array.Initialize(initial, step, NonPagedPool);
  std::string text;
  int x = 0;
  for (int i = 0; i < appends; ++i) {
    // Starts at -9 so that an Append which never writes the index would be visible in the text.
    LONG index = -9;
    array.Append(&x, &index);
    text += (i ? " " : "") + std::to_string(index) + ":" + std::to_string(array.Capacity());
  }
  return text;
}

// Rows report through a stream: its << evaluates left to right.
std::string PointerArrayFailedInitRow() {
  PointerArray array;
  std::ostringstream out;
  // A fresh, uninitialised array reports status c0000001 and grow step 1.
  out << "new " << Hex(ULONG(array.Status())) << " step " << array.GrowStep();
  // Makes a kWdmTag allocation fail, so Initialize is expected to return c000009a (insufficient
  // resources) and drop the step to 0. A later Append then fails with c0000001 and writes index
  // -1.
  qvk::FailPoolAllocation(1, kWdmTag);
  out << " init " << Hex(ULONG(array.Initialize(4, 3, NonPagedPool))) << " step " << array.GrowStep();
  LONG index = 0;
  int x = 0;
  out << " append " << Hex(ULONG(array.Append(&x, &index))) << " index " << index;
  return out.str();
}

// Capacity 1 and step 1 mean the second Append must grow. The failed growth returns c000009a and
// index -1, keeps capacity 1 and keeps element 0. Free then resets the step to 0 and leaves no
// storage.
std::string PointerArrayFailedGrowthRow() {
  PointerArray array;
  int a = 0, b = 0;
  array.Initialize(1, 1, NonPagedPool);
  LONG index;
  array.Append(&a, &index);
  qvk::FailPoolAllocation(1, kWdmTag);
  std::ostringstream out;
  out << Hex(ULONG(array.Append(&b, &index))) << " index " << index;
  out << " capacity " << array.Capacity() << (array.At(0) == &a ? " kept" : " lost");
  array.Free();
  out << " freed step " << array.GrowStep() << (array.HasStorage() ? " ?" : " none");
  return out.str();
}

std::string CopyTooSmallRow() {
  UnicodeStringObject s;
  // Six bytes hold exactly the three wide characters of "abc". Copying the eight-byte "abcd" fails
  // with c0000023 and leaves both the text and the maximum length unchanged.
  s.Allocate(6, NonPagedPool);
  s.AssignWide(WSTR("abc"));
  UNICODE_STRING longer;
  RtlInitUnicodeString(&longer, WSTR("abcd"));
  std::ostringstream out;
  out << Hex(ULONG(s.Copy(&longer))) << " " << Text(s.String()) << " max " << s.MaximumLength();
  return out.str();
}

std::string AllocateRow() {
  UnicodeStringObject s;
  std::ostringstream out;
  // Allocate(7) reports a maximum of 6, so an odd byte count ends up as whole wide characters. The
  // buffer is owned and comes from paged pool.
  out << Hex(ULONG(s.Allocate(7, PagedPool))) << " max " << s.MaximumLength() << (s.Owned() ? " owned " : " ? ")
      << Kind(nullptr);
  // The failing Allocate(8) leaves max 0 and not owned, so the object does not keep the buffer it
  // held before the call.
  qvk::FailPoolAllocation(1, kWdmTag);
  out << " fail " << Hex(ULONG(s.Allocate(8, PagedPool))) << " max " << s.MaximumLength()
      << (s.Owned() ? " ?" : " not-owned");
  return out.str();
}

std::string AssignConcatRow() {
  UnicodeStringObject s;
  std::ostringstream out;
  out << Hex(ULONG(s.AssignConcat(WSTR("\\Device\\"), WSTR("Qv"), PagedPool)));
  out << " " << Text(s.String()) << " max " << s.MaximumLength() << " " << Kind(nullptr);
  out << (s.Buffer()[s.Length() / 2] == 0 ? " terminated" : " ?");
  out << " append " << Hex(ULONG(s.AppendWide(WSTR("x"))));
  return out.str();
}

std::string GrowRow() {
  // Built from a literal, the string does not own its buffer until Grow copies it into pool. After
  // Grow(3) the text "ab" is kept in an owned buffer with maximum 12.
  UnicodeStringObject s(WSTR("ab"));
  std::ostringstream out;
  out << (s.Owned() ? "?" : "not-owned") << " grow " << Hex(ULONG(s.Grow(3, NonPagedPool)));
  out << " " << Text(s.String()) << " max " << s.MaximumLength() << (s.Owned() ? " owned" : " ?");
  // 40000 wide characters need more bytes than a UNICODE_STRING's USHORT MaximumLength can hold.
  // The expected c000009a with max still 12 shows that the failure keeps the existing buffer.
  out << " huge " << Hex(ULONG(s.Grow(40000, NonPagedPool))) << " max " << s.MaximumLength();
  s.Release();
  out << (s.Buffer() == nullptr && s.Length() == 0 ? " released" : " ?");
  return out.str();
}

// Appends the number in the given radix to the base name. Radix 10 and 16 work (255 gives "FF" in
// upper case), radix 8 builds nothing, and 4294967295 gives all ten digits. The buffer is checked
// first because indexing a null buffer would fault.
std::string NumberedNameRow(ULONG number, ULONG radix) {
  NumberedName name(WSTR("Qavir6_SerialDevice"), number, radix);
  std::string text = Text(name.String());
  if (name.Buffer() != nullptr) {
    text += name.Buffer()[name.String()->Length / 2] == 0 ? " terminated " : " ? ";
    text += Kind(nullptr);
  }
  return text;
}

// Each row maps root 1 to the Services key and root 2 to the Control key, takes root 0 as an
// absolute path, and fails root 9 with c0000033. A leading separator in the subkey is not doubled,
// and an empty subkey opens the root itself.
std::string RegistryRow(ULONG root, const char16_t* subkey, BOOLEAN create) {
  std::string text;
  {
    RegistryKeyObject key(root, subkey, create, REG_OPTION_NON_VOLATILE, KEY_READ, OBJ_CASE_INSENSITIVE);
    const auto paths = qvk::RegistryOpenedPaths();
    text = (paths.empty() ? "(none)" : qvk::Narrow(paths.back())) + " " + Hex(ULONG(key.Status()));
    text += key.Handle() != nullptr ? " open" : " closed";
    // Disposition is read only when the key was created, where a new key must report
    // REG_CREATED_NEW_KEY.
    if (create) text += key.Disposition() == REG_CREATED_NEW_KEY ? " created" : " existing";
  }
  text += qvk::OpenHandleCount() == 0 ? " then closed" : " still open";
  return text;
}

std::string MdlRow() {
  PVOID block = ExAllocatePoolWithTag(NonPagedPool, 100, kWdmTag);
  std::string text;
  {
    MdlBuffer mdl(static_cast<PUCHAR>(block) + 10, 50, FALSE, FALSE, nullptr);
    PPFN_NUMBER pages = mdl.BuildForNonPagedPool();
    text = std::string(mdl.Mdl() != nullptr ? "mdl" : "none") + " flags " + Hex(ULONG(USHORT(mdl.Mdl()->MdlFlags)));
    text += pages == MmGetMdlPfnArray(mdl.Mdl()) ? " pages" : " ?";
    text += MmGetSystemAddressForMdlSafe(mdl.Mdl(), NormalPagePriority) == static_cast<PUCHAR>(block) + 10 ? " mapped" : " ?";
    mdl.Mdl()->MdlFlags = MDL_PARTIAL;  // already described: left as it is
    mdl.BuildForNonPagedPool();
    text += " partial " + Hex(ULONG(USHORT(mdl.Mdl()->MdlFlags)));
  }
  // Once the inner MdlBuffer is destroyed, no MDL tagged "Mdl " may remain outstanding.
  text += " mdls " + std::to_string(qvk::OutstandingCount(qvk::PoolTag("Mdl ")));
  MdlBuffer handed(block, 8, FALSE, FALSE, nullptr);
  // After Detach the wrapper no longer holds the MDL, so the caller frees it with IoFreeMdl. The
  // block it describes is freed only afterwards.
  PMDL mdl = handed.Detach();
  text += handed.Mdl() == nullptr ? " detached" : " ?";
  IoFreeMdl(mdl);
  ExFreePool(block);
  return text;
}

std::string DevicePointerRow() {
  TestDriver driver;
  std::string majors;
  // Records each major function the device receives. For an internal device control it fills the
  // whole output buffer with 0x5A and reports its length as the information.
  driver.AddDevice(
      [&](PDEVICE_OBJECT, PIRP irp) {
        PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
        majors += std::to_string(stack->MajorFunction) + " ";
        ULONG_PTR information = 0;
        if (stack->MajorFunction == IRP_MJ_INTERNAL_DEVICE_CONTROL) {
          memset(irp->UserBuffer, 0x5A, stack->Parameters.DeviceIoControl.OutputBufferLength);
          information = stack->Parameters.DeviceIoControl.OutputBufferLength;
        }
        // CompleteWith builds a dispatch callable; calling it here completes the IRP with success
        // and the computed information.
        return TestDriver::CompleteWith(STATUS_SUCCESS, information)(nullptr, irp);
      },
      nullptr, u"\\Device\\DebugMessageDevice");
  std::string text;
  {
    DevicePointerRef ref;
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, WSTR("\\Device\\DebugMessageDevice"));
    // The expected majors, "0 18 15 2", are create, cleanup, internal device control and close in
    // that order. The TRUE passed to IoControl therefore leads to IRP_MJ_INTERNAL_DEVICE_CONTROL.
    text = Hex(ULONG(ref.Open(&name, 0x1F01FF)));
    UCHAR output[12] = {};
    ULONG_PTR information = 0;
    text += " control " + Hex(ULONG(ref.IoControl(0x222003, nullptr, 0, output, sizeof output, TRUE, &information)));
    // The information equals the 12-byte output length, and the last byte checks that the whole
    // buffer was written.
    text += " information " + std::to_string(information) + (output[11] == 0x5A ? " filled" : " ?");
    ref.Release();
    text += ref.Device() == nullptr && ref.File() == nullptr ? " released" : " ?";
    RtlInitUnicodeString(&name, WSTR("\\Device\\Nowhere"));
    // Opening a name that does not exist fails with c0000034 and sends no request to the test
    // device.
    text += " missing " + Hex(ULONG(ref.Open(&name, 0x1F01FF)));
  }
  return text + " majors " + majors;
}

std::string EventRow() {
  // The notification event starts clear and the synchronization event starts signalled, so the
  // states read "01".
  EventObject notification(NotificationEvent, FALSE), synchronization(SynchronizationEvent, TRUE);
  std::ostringstream out;
  out << notification.State() << synchronization.State();
  notification.Set();
  // Waiting on a set notification event leaves it signalled, so its state stays 1.
  out << " wait " << Hex(ULONG(notification.Wait(0))) << " state " << notification.State();
  // A satisfied wait on a synchronization event clears it. The second wait therefore times out
  // with 00000102.
  out << " wait " << Hex(ULONG(synchronization.Wait(10000))) << " state " << synchronization.State();
  out << " again " << Hex(ULONG(synchronization.Wait(10000)));
  MutexObject mutex(1);
  mutex.Lock();
  // The mutex reads 0 while held and 1 after Unlock.
  out << " mutex " << KeReadStateMutex(mutex.Object());
  mutex.Unlock();
  out << KeReadStateMutex(mutex.Object());
  return out.str();
}

std::string CompletionControlRow() {
  // Two stack locations, so that a next location exists for SetCompletionRoutine to write.
  PIRP irp = IoAllocateIrp(2, FALSE);
  IrpRef ref(irp);
  auto routine = [](PDEVICE_OBJECT, PIRP, PVOID) { return STATUS_SUCCESS; };
  std::string text;
  for (int bits = 0; bits < 8; ++bits) {
    // Tries all eight combinations of the success, error and cancel flags. Only the last two hex
    // digits of Control are kept: success gives 40, error gives 80 and cancel gives 20, which
    // combine to 00 through e0.
    ref.SetCompletionRoutine(routine, nullptr, bits & 1, bits & 2, bits & 4);
    text += Hex(IoGetNextIrpStackLocation(irp)->Control).substr(6) + " ";
  }
  // With a null routine, Control stays 00 even though all three flags are TRUE.
  ref.SetCompletionRoutine(nullptr, nullptr, TRUE, TRUE, TRUE);
  text += "null " + Hex(IoGetNextIrpStackLocation(irp)->Control).substr(6);
  text += ref.WasCancelled(TRUE) ? " ?" : " not-cancelled";
  IoCancelIrp(irp);
  // After IoCancelIrp the IRP must read as cancelled whichever argument is passed.
  text += ref.WasCancelled(TRUE) && ref.WasCancelled(FALSE) ? " cancelled" : " ?";
  IoFreeIrp(irp);
  return text;
}

std::string SpinLockRow() {
  KSPIN_LOCK lock;
  KeInitializeSpinLock(&lock);
  SpinLockRef ref(&lock);
  // Taken at passive level, the lock returns the previous IRQL 0 and raises the IRQL to 2.
  KIRQL value = ref.Lock(FALSE);
  std::string text = "below " + std::to_string(value) + " at " + std::to_string(KeGetCurrentIrql());
  ref.Unlock(value);
  KIRQL old;
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  // Lock(TRUE) at DISPATCH_LEVEL returns 2, and the matching Unlock leaves the IRQL at 2.
  value = ref.Lock(TRUE);
  text += " dpc " + std::to_string(value);
  ref.Unlock(value);
  text += " still " + std::to_string(KeGetCurrentIrql());
  KeLowerIrql(old);
  // The global cancel lock saves the old IRQL 0 in CancelIrql while running at 2, and releasing it
  // restores 0.
  AcquireGlobalCancelSpinLock();
  text += " cancel-lock saved " + std::to_string(CancelIrql) + " at " + std::to_string(KeGetCurrentIrql());
  ReleaseGlobalCancelSpinLock();
  text += " back " + std::to_string(KeGetCurrentIrql());
  return text;
}

// Completion context for one queued IRP: its letter, and the trail that all four requests append
// to.
struct QueuedRequest {
  PIRP irp;
  std::string* trail;
  char name;
};

NTSTATUS Collect(PDEVICE_OBJECT, PIRP irp, PVOID context) {
  auto* q = static_cast<QueuedRequest*>(context);
  *q->trail += std::string(1, q->name) + (irp->IoStatus.Status == STATUS_CANCELLED ? "-cancelled " : "-? ");
  IoFreeIrp(irp);
  // The routine has already freed the IRP, so STATUS_MORE_PROCESSING_REQUIRED stops the I/O
  // manager from touching it again.
  return STATUS_MORE_PROCESSING_REQUIRED;
}

std::string DeviceQueueRow() {
  TestDriver driver;
  PDEVICE_OBJECT device = driver.AddDevice(TestDriver::CompleteWith(STATUS_SUCCESS));
  FILE_OBJECT fileA{}, fileB{};
  std::string trail;
  QueuedRequest requests[4];
  KIRQL old;
  // KeInsertDeviceQueue is called at DISPATCH_LEVEL for all four inserts.
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  for (int i = 0; i < 4; ++i) {
    PIRP irp = IoAllocateIrp(1, FALSE);
    requests[i] = {irp, &trail, char('a' + i)};
    IoSetCompletionRoutine(irp, Collect, &requests[i], TRUE, TRUE, TRUE);
    // The completion routine is written into the next location, and this step makes that location
    // current. It then carries the file and device objects as if the IRP had been dispatched to
    // the device.
    IoSetNextIrpStackLocation(irp);
    IoGetCurrentIrpStackLocation(irp)->FileObject = i % 2 ? &fileB : &fileA;
    IoGetCurrentIrpStackLocation(irp)->DeviceObject = device;
    KeInsertDeviceQueue(&device->DeviceQueue, &irp->Tail.Overlay.DeviceQueueEntry);
  }
  KeLowerIrql(old);
  // The first request made the queue busy and was not queued.
  DeviceQueueView view(device);
  // b is the first queued IRP, and asking for the IRP after d wraps around to b.
  std::string text = view.Next(nullptr) == requests[1].irp ? "first b" : "?";
  text += view.Next(requests[3].irp) == requests[1].irp ? " wraps" : " ?";
  text += view.IrpFromEntry(&requests[2].irp->Tail.Overlay.DeviceQueueEntry) == requests[2].irp ? " entry" : " ?";
  // Cancelling by file B completes only b and d, passing null then completes the remaining c, and
  // the queue ends empty.
  view.CancelIrps(device, &fileB);
  text += " file-b: " + trail;
  trail.clear();
  view.CancelIrps(device, nullptr);
  text += "all: " + trail;
  text += view.Next(nullptr) == nullptr ? "empty" : "?";
  // The request that never entered the queue is still its driver's.
  requests[0].irp->IoStatus.Status = STATUS_CANCELLED;
  IoSetCancelRoutine(requests[0].irp, nullptr);
  // Completing the first request runs Collect, which frees it. Its entry in the trail is not part
  // of the returned text.
  IoCompleteRequest(requests[0].irp, IO_NO_INCREMENT);
  return text;
}

std::string ObjectNameRow() {
  PDEVICE_OBJECT pdo = qvk::CreatePhysicalDevice();
  UnicodeStringObject name;
  std::string text = Hex(ULONG(ObjectNameFromHeader(pdo, &name, PagedPool)));
  text += Text(name.String()) == qvk::Narrow(qvk::DeviceName(pdo)) ? " same" : " ?";
  // The name is released before the device it came from is deleted.
  name.Release();
  qvk::DeletePhysicalDevice(pdo);
  return text;
}

// One table row: its name becomes the test name through the lambda at the end of the
// instantiation, so names must be unique identifiers. The row's result text must equal expected
// exactly.
struct UtilityCase {
  const char* name;
  std::function<std::string()> run;
  std::string expected;
};

// Lets gtest print a failing row as its name instead of as raw bytes.
void PrintTo(const UtilityCase& c, std::ostream* os) { *os << c.name; }

class Utilities : public KernelTest, public ::testing::WithParamInterface<UtilityCase> {};

TEST_P(Utilities, BehaveAsTheDriverReliesOn) {
  // Each row starts with an empty history, which Kind and the PoolNewOfNothing count of 0 depend
  // on.
  qvk::ClearAllocationHistory();
  EXPECT_EQ(GetParam().run(), GetParam().expected);
}

// Path prefixes the registry rows expect for root 2 (Control) and root 1 (Services).
const std::string kControl = "\\Registry\\Machine\\System\\CurrentControlSet\\Control";
const std::string kServices = "\\Registry\\Machine\\System\\CurrentControlSet\\Services";

INSTANTIATE_TEST_SUITE_P(
    Table, Utilities,
    ::testing::Values(
        UtilityCase{"PoolNewOfNothing", [] { return std::string(PoolNew(0) ? "block" : "null") + " " + std::to_string(qvk::AllocationHistory().size()); }, "null 0"},
        UtilityCase{"PoolTagsAndTypes",
                    [] {
                      PVOID a = PoolNew(8), b = PoolNewTyped(8, PagedPool);
                      std::string text;
                      for (const auto& blk : qvk::AllocationHistory())
                        text += qvk::TagText(blk.tag) + (qvk::KindOf(blk.type) == qvk::PoolKind::Paged ? "paged " : "nonpaged ");
                      PoolDelete(a);
                      PoolDelete(b);
                      PoolDelete(nullptr);
                      return text;
                    },
                    "Wdm nonpaged Wdm paged "},
        UtilityCase{"ListHead", ListHeadRow, "empty 123 count 3 next(null)=1 13 head 1 null reset"},
        UtilityCase{"VirtualLockList", VirtualLockListRow, "22 locks 7 unlocks 7 plain 1"},
        UtilityCase{"LockedList", LockedListRow, "empty two linked-through-Tail.Overlay first second empty passive"},
        UtilityCase{"PointerArrayGrowsByWholeSteps", [] { return Capacities(0, 3, 4); }, "0:3 1:3 2:3 3:6"},
        UtilityCase{"PointerArrayFromAnInitialCount", [] { return Capacities(2, 5, 3); }, "0:2 1:2 2:7"},
        UtilityCase{"PointerArrayFailedInitialisation", PointerArrayFailedInitRow,
                    "new c0000001 step 1 init c000009a step 0 append c0000001 index -1"},
        UtilityCase{"PointerArrayFailedGrowth", PointerArrayFailedGrowthRow,
                    "c000009a index -1 capacity 1 kept freed step 0 none"},
        UtilityCase{"UnicodeCopyTooSmall", CopyTooSmallRow, "c0000023 abc max 6"},
        UtilityCase{"UnicodeAllocate", AllocateRow, "00000000 max 6 owned paged fail c000009a max 0 not-owned"},
        UtilityCase{"UnicodeAssignConcat", AssignConcatRow, "00000000 \\Device\\Qv max 22 paged terminated append 00000000"},
        UtilityCase{"UnicodeGrow", GrowRow, "not-owned grow 00000000 ab max 12 owned huge c000009a max 12 released"},
        UtilityCase{"WideLengths", [] { return std::to_string(WideLength(WSTR("abcd"))) + " " + std::to_string(WideByteLength(WSTR("abcd"))); }, "4 8"},
        UtilityCase{"NumberedNameDecimal", [] { return NumberedNameRow(12, 10); }, "Qavir6_SerialDevice12 terminated paged"},
        UtilityCase{"NumberedNameHexadecimal", [] { return NumberedNameRow(255, 16); }, "Qavir6_SerialDeviceFF terminated paged"},
        UtilityCase{"NumberedNameOtherRadix", [] { return NumberedNameRow(12, 8); }, "(none)"},
        UtilityCase{"NumberedNameFiveDigits", [] { return NumberedNameRow(10000, 10); }, "Qavir6_SerialDevice10000 terminated paged"},
        UtilityCase{"NumberedNameLargest", [] { return NumberedNameRow(4294967295u, 10); }, "Qavir6_SerialDevice4294967295 terminated paged"},
        UtilityCase{"NumberedNameNoPool", [] { qvk::FailPoolAllocation(1, kWdmTag); return NumberedNameRow(1, 10); }, "(none)"},
        UtilityCase{"RegistryControlClass", [] { return RegistryRow(2, u"Class", FALSE); }, kControl + "\\Class 00000000 open then closed"},
        UtilityCase{"RegistryServicesClass", [] { return RegistryRow(1, u"Class", FALSE); }, kServices + "\\Class c0000034 closed then closed"},
        UtilityCase{"RegistrySubkeyWithSeparator", [] { return RegistryRow(2, u"\\Class", FALSE); }, kControl + "\\Class 00000000 open then closed"},
        UtilityCase{"RegistryRootAlone", [] { return RegistryRow(1, u"", FALSE); }, kServices + " 00000000 open then closed"},
        UtilityCase{"RegistryNoRoot", [] { return RegistryRow(0, u"\\Registry\\User", FALSE); }, "\\Registry\\User 00000000 open then closed"},
        UtilityCase{"RegistryUnknownRoot", [] { return RegistryRow(9, u"Class", FALSE); }, "Class c0000033 closed then closed"},
        UtilityCase{"RegistryCreate", [] { return RegistryRow(1, u"QvNew", TRUE); }, kServices + "\\QvNew 00000000 open created then closed"},
        UtilityCase{"MdlBuffer", MdlRow, "mdl flags 00000004 pages mapped partial 00000010 mdls 0 detached"},
        UtilityCase{"DevicePointerRef", DevicePointerRow,
                    "00000000 control 00000000 information 12 filled released missing c0000034 majors 0 18 15 2 "},
        UtilityCase{"EventAndMutexObjects", EventRow, "01 wait 00000000 state 1 wait 00000000 state 0 again 00000102 mutex 01"},
        UtilityCase{"IrpRefCompletionControl", CompletionControlRow,
                    "00 40 80 c0 20 60 a0 e0 null 00 not-cancelled cancelled"},
        UtilityCase{"SpinLockRefAndCancelLock", SpinLockRow, "below 0 at 2 dpc 2 still 2 cancel-lock saved 0 at 2 back 0"},
        UtilityCase{"DeviceQueueView", DeviceQueueRow, "first b wraps entry file-b: b-cancelled d-cancelled all: c-cancelled empty"},
        UtilityCase{"ObjectNameFromHeader", ObjectNameRow, "00000000 same"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
