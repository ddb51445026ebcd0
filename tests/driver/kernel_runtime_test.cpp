// The user-mode kernel layer's pool, IRQL and synchronisation, formatted
// output, counted strings and registry.
#include <atomic>
#include <thread>

#include "kernel_fixture.h"

namespace {

// Every runtime test gets the kernel reset and the pool, handle and IRQL checks of KernelTest.
class RuntimeTest : public KernelTest {};

// ---------------------------------------------------------------------------
// Pool

TEST_F(RuntimeTest, PoolKeepsTagAndTypeOfEveryBlock) {
  PVOID nonpaged = ExAllocatePoolWithTag(NonPagedPool, 24, kWdmTag);
  PVOID paged = ExAllocatePoolWithTag(PagedPool, 8, kWdmTag);
  // NonPagedPoolNx counts as the nonpaged kind, as the count below shows.
  PVOID other = ExAllocatePoolWithTag(NonPagedPoolNx, 8, qvk::PoolTag("Othr"));
  EXPECT_EQ(qvk::OutstandingCount(kWdmTag), 2u);
  EXPECT_EQ(qvk::OutstandingCount(kWdmTag, qvk::PoolKind::Paged), 1u);
  EXPECT_EQ(qvk::OutstandingCount(kWdmTag, qvk::PoolKind::NonPaged), 1u);
  EXPECT_EQ(qvk::OutstandingCount(qvk::PoolTag("Othr"), qvk::PoolKind::NonPaged), 1u);
  ExFreePool(nonpaged);
  ExFreePoolWithTag(paged, kWdmTag);
  ExFreePool(other);
  EXPECT_EQ(qvk::OutstandingCount(kWdmTag), 0u);
  // The history keeps freed blocks, in allocation order: entry 0 is the 24-byte block and entry 1
  // the paged one.
  const auto history = qvk::AllocationHistory();
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0].size, 24u);
  EXPECT_EQ(history[1].type, PagedPool);
}

TEST_F(RuntimeTest, TheNthAllocationFailsOnce) {
  // Tag 0 counts every allocation. kWdmTag counts only blocks with that tag, shown by the "Othr"
  // allocations between them not moving the count.
  for (ULONG tag : {0u, kWdmTag}) {
    // Only the third counted allocation returns null, and only once.
    qvk::FailPoolAllocation(3, tag);
    std::vector<PVOID> blocks;
    std::vector<bool> got;
    for (int i = 0; i < 5; ++i) {
      if (tag != 0) ExFreePool(ExAllocatePoolWithTag(NonPagedPool, 4, qvk::PoolTag("Othr")));  // not counted
      PVOID p = ExAllocatePoolWithTag(NonPagedPool, 4, kWdmTag);
      got.push_back(p != nullptr);
      if (p) blocks.push_back(p);
    }
    EXPECT_EQ(got, (std::vector<bool>{true, true, false, true, true})) << "tag " << tag;
    // The planned failure was used up, and TearDown clears any that remain.
    EXPECT_FALSE(qvk::PoolFailurePending());
    for (PVOID p : blocks) ExFreePool(p);
  }
}

// ---------------------------------------------------------------------------
// IRQL, spin locks, events, mutexes

TEST_F(RuntimeTest, SpinLockRaisesToDispatchLevelAndRestores) {
  KSPIN_LOCK lock;
  KeInitializeSpinLock(&lock);
  KIRQL old;
  KeAcquireSpinLock(&lock, &old);
  EXPECT_EQ(old, PASSIVE_LEVEL);
  // Acquiring raises the thread to DISPATCH_LEVEL and hands back the old level for the release.
  EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
  KeReleaseSpinLock(&lock, old);
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
}

TEST_F(RuntimeTest, SpinLockSerialisesThreads) {
  KSPIN_LOCK lock;
  KeInitializeSpinLock(&lock);
  // Guarded only by the spin lock: 4 threads times 2000 increments give 8000 only if no two
  // increments overlap.
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        KIRQL old;
        KeAcquireSpinLock(&lock, &old);
        ++counter;
        KeReleaseSpinLock(&lock, old);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 8000);
}

TEST_F(RuntimeTest, EventKinds) {
  KEVENT notification, synchronization;
  KeInitializeEvent(&notification, NotificationEvent, FALSE);
  KeInitializeEvent(&synchronization, SynchronizationEvent, FALSE);
  LARGE_INTEGER poll;
  // A zero timeout makes the wait a poll.
  poll.QuadPart = 0;
  EXPECT_EQ(KeWaitForSingleObject(&notification, Executive, KernelMode, FALSE, &poll), STATUS_TIMEOUT);
  // KeSetEvent returns the previous state, 0 because the event was not set.
  EXPECT_EQ(KeSetEvent(&notification, IO_NO_INCREMENT, FALSE), 0);
  EXPECT_EQ(KeWaitForSingleObject(&notification, Executive, KernelMode, FALSE, &poll), STATUS_SUCCESS);
  EXPECT_EQ(KeReadStateEvent(&notification), 1);  // a notification event stays set
  KeSetEvent(&synchronization, IO_NO_INCREMENT, FALSE);
  EXPECT_EQ(KeWaitForSingleObject(&synchronization, Executive, KernelMode, FALSE, &poll), STATUS_SUCCESS);
  EXPECT_EQ(KeReadStateEvent(&synchronization), 0);  // a synchronization event resets on the wait
  LARGE_INTEGER shortly;
  shortly.QuadPart = -10000;  // 1 ms, relative
  // The previous wait reset the event, so this 1 ms wait times out.
  EXPECT_EQ(KeWaitForSingleObject(&synchronization, Executive, KernelMode, FALSE, &shortly), STATUS_TIMEOUT);
}

TEST_F(RuntimeTest, EventWakesAWaitingThread) {
  KEVENT event;
  // A synchronization event stays set until one wait consumes it, so the waiter succeeds whether
  // it starts before or after KeSetEvent.
  KeInitializeEvent(&event, SynchronizationEvent, FALSE);
  std::atomic<bool> woke{false};
  std::thread waiter([&] {
    EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    woke = true;
  });
  KeSetEvent(&event, IO_NO_INCREMENT, FALSE);
  waiter.join();
  EXPECT_TRUE(woke);
}

TEST_F(RuntimeTest, MutexIsRecursiveForItsOwnerAndExcludesOthers) {
  KMUTEX mutex;
  KeInitializeMutex(&mutex, 1);
  EXPECT_EQ(KeWaitForSingleObject(&mutex, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
  // The owner acquires the mutex a second time without blocking.
  EXPECT_EQ(KeWaitForSingleObject(&mutex, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
  std::thread other([&] {
    LARGE_INTEGER poll;
    poll.QuadPart = 0;
    // While the mutex is held, another thread polling for it times out.
    EXPECT_EQ(KeWaitForSingleObject(&mutex, Executive, KernelMode, FALSE, &poll), STATUS_TIMEOUT);
  });
  other.join();
  KeReleaseMutex(&mutex, FALSE);
  KeReleaseMutex(&mutex, FALSE);
  // After as many releases as acquisitions, the mutex is signalled again.
  EXPECT_EQ(KeReadStateMutex(&mutex), 1);
  std::thread later([&] {
    EXPECT_EQ(KeWaitForSingleObject(&mutex, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    KeReleaseMutex(&mutex, FALSE);
  });
  later.join();
}

TEST_F(RuntimeTest, IrqlIsPerThread) {
  KIRQL old;
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  // The new thread starts at PASSIVE_LEVEL, although the main thread is raised.
  std::thread other([] { EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL); });
  other.join();
  // Lowering back to `old` lets TearDown's IRQL check pass.
  KeLowerIrql(old);
}

// ---------------------------------------------------------------------------
// Formatted output, with the kernel's rules for sizes

struct FormatCase {
  const char* name;
  std::function<int(char*, size_t)> format;
  const char* expected;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class Formats : public ::testing::TestWithParam<FormatCase> {};

// Both the text and the return value are checked; the return is the length without the terminator.
TEST_P(Formats, FormatAsTheKernelDoes) {
  char buffer[128];
  int n = GetParam().format(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), GetParam().expected);
  EXPECT_EQ(n, int(strlen(GetParam().expected)));
}

// The returned string points into the literal, so it stays valid for the whole call.
UNICODE_STRING Counted(const char16_t* text) {
  UNICODE_STRING s;
  RtlInitUnicodeString(&s, text);
  return s;
}

// Short shows the h size: 0x12345 keeps its low 16 bits, 2345, and 0x18000 becomes 0x8000, which
// reads as -32768 when signed. Pointer prints 16 upper-case hex digits padded with zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, Formats,
    ::testing::Values(
        FormatCase{"LongIs32Bits", [](char* b, size_t n) { return _snprintf(b, n, "0x%08lx", ULONG(0xC000009A)); }, "0xc000009a"},
        FormatCase{"LongPadded", [](char* b, size_t n) { return _snprintf(b, n, "0x%08lx", ULONG(0)); }, "0x00000000"},
        FormatCase{"Unsigned", [](char* b, size_t n) { return _snprintf(b, n, "%u", ULONG(4294967295u)); }, "4294967295"},
        FormatCase{"Signed", [](char* b, size_t n) { return _snprintf(b, n, "%d|%5d|%-5d|", -42, 7, 7); }, "-42|    7|7    |"},
        FormatCase{"Hex", [](char* b, size_t n) { return _snprintf(b, n, "%x %X %#x %#X", 0xabu, 0xabu, 0xabu, 0xabu); }, "ab AB 0xab 0XAB"},
        FormatCase{"I64", [](char* b, size_t n) { return _snprintf(b, n, "%I64x %llu", 0x123456789ULL, 18446744073709551615ULL); }, "123456789 18446744073709551615"},
        FormatCase{"PointerSized", [](char* b, size_t n) { return _snprintf(b, n, "%Iu", SIZE_T(1) << 40); }, "1099511627776"},
        FormatCase{"Pointer", [](char* b, size_t n) { return _snprintf(b, n, "%p", reinterpret_cast<void*>(0xABCDEF)); }, "0000000000ABCDEF"},
        FormatCase{"Strings", [](char* b, size_t n) { return _snprintf(b, n, "[%s][%.3s][%6s][%-4s]", "abc", "abcdef", "ab", "x"); }, "[abc][abc][    ab][x   ]"},
        FormatCase{"NullString", [](char* b, size_t n) { return _snprintf(b, n, "%s", static_cast<char*>(nullptr)); }, "(null)"},
        FormatCase{"WideString", [](char* b, size_t n) { return _snprintf(b, n, "%ws|%S|%ls", u"wide", u"W", u"l"); }, "wide|W|l"},
        FormatCase{"CountedWide", [](char* b, size_t n) { UNICODE_STRING s = Counted(u"\\Device\\X"); return _snprintf(b, n, "%wZ", &s); }, "\\Device\\X"},
        FormatCase{"Characters", [](char* b, size_t n) { return _snprintf(b, n, "%c%wc%C", 'a', int(u'b'), int(u'c')); }, "abc"},
        FormatCase{"Percent", [](char* b, size_t n) { return _snprintf(b, n, "100%% %d%%", 5); }, "100% 5%"},
        FormatCase{"Star", [](char* b, size_t n) { return _snprintf(b, n, "%*d|%.*s", 4, 1, 2, "xyz"); }, "   1|xy"},
        FormatCase{"Short", [](char* b, size_t n) { return _snprintf(b, n, "%hx %hd", 0x12345u, 0x18000); }, "2345 -32768"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatBounds, VsnprintfReturnsAsTheKernelDoes) {
  char buffer[8];
  // Filling with '#' shows exactly which bytes the call wrote.
  memset(buffer, '#', sizeof buffer);
  // Three characters plus a terminator fit in eight bytes.
  EXPECT_EQ(_snprintf(buffer, 8, "%s", "abc"), 3);
  EXPECT_STREQ(buffer, "abc");
  memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(_snprintf(buffer, 4, "%s", "abcd"), 4);  // exactly full: no terminator
  EXPECT_EQ(std::string(buffer, 5), "abcd#");
  memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(_snprintf(buffer, 4, "%s", "abcdef"), -1);  // too long: cut, no terminator
  EXPECT_EQ(std::string(buffer, 5), "abcd#");
}

TEST_F(RuntimeTest, DbgPrintIsCapturedFormatted) {
  std::vector<std::string> seen;
  qvk::SetDebugPrintHook([&](const std::string& text) { seen.push_back(text); });
  // Formatted with the same rules as _snprintf.
  DbgPrint("status 0x%08lx at %s\n", ULONG(STATUS_CANCELLED), "unit");
  // The breakpoint is counted, and the test goes on.
  DbgBreakPoint();
  EXPECT_EQ(qvk::DebuggerOutput(), "status 0xc0000120 at unit\n");
  EXPECT_EQ(seen, std::vector<std::string>{"status 0xc0000120 at unit\n"});
  EXPECT_EQ(qvk::BreakpointCount(), 1u);
}

// ---------------------------------------------------------------------------
// Counted strings of 16-bit characters

TEST(RtlStrings, CharactersAreSixteenBits) {
  static_assert(sizeof(WCHAR) == 2);
  UNICODE_STRING s;
  RtlInitUnicodeString(&s, u"abc");
  // Length is in bytes without the terminator, 3 times 2 = 6; MaximumLength also counts the
  // terminator, 8.
  EXPECT_EQ(s.Length, 6);
  EXPECT_EQ(s.MaximumLength, 8);
}

// maximumLength is in bytes; `text` is checked only when the status is a success.
struct IntegerCase {
  ULONG value, base;
  USHORT maximumLength;
  NTSTATUS status;
  const char* text;
};

void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.value << " radix " << c.base; }

class IntegerToString : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerToString, ConvertsIntoTheGivenRoom) {
  const IntegerCase& c = GetParam();
  WCHAR buffer[40];
  // Starts empty. The 40-character buffer is 80 bytes, the largest room any case gives.
  UNICODE_STRING s{0, c.maximumLength, buffer};
  EXPECT_EQ(RtlIntegerToUnicodeString(c.value, c.base, &s), c.status);
  if (NT_SUCCESS(c.status)) {
    EXPECT_EQ(qvk::Narrow(&s), c.text);
  }
}

// 4294967295 in 20 bytes succeeds with exactly 10 characters, so no terminator is needed. 12345 in
// 8 bytes fails, since its 5 characters need 10 bytes.
INSTANTIATE_TEST_SUITE_P(Cases, IntegerToString,
                         ::testing::Values(IntegerCase{12, 10, 80, STATUS_SUCCESS, "12"},
                                           IntegerCase{255, 16, 80, STATUS_SUCCESS, "FF"},
                                           IntegerCase{5, 2, 80, STATUS_SUCCESS, "101"},
                                           IntegerCase{0, 0, 80, STATUS_SUCCESS, "0"},
                                           IntegerCase{4294967295u, 10, 20, STATUS_SUCCESS, "4294967295"},
                                           IntegerCase{12345, 10, 8, STATUS_BUFFER_OVERFLOW, ""},
                                           IntegerCase{12, 7, 80, STATUS_INVALID_PARAMETER, ""}));

// Room for five characters, ten bytes.
TEST(RtlStrings, AppendRefusesWhatDoesNotFitAndChangesNothing) {
  WCHAR buffer[5] = {};
  UNICODE_STRING dest{0, sizeof buffer, buffer};
  EXPECT_EQ(RtlAppendUnicodeToString(&dest, u"abc"), STATUS_SUCCESS);
  // Six more bytes would make 12 of 10, so the append is refused and the string keeps its length.
  EXPECT_EQ(RtlAppendUnicodeToString(&dest, u"def"), STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(qvk::Narrow(&dest), "abc");
  // "de" fills the buffer exactly, ten bytes, with no room left for a terminator.
  EXPECT_EQ(RtlAppendUnicodeToString(&dest, u"de"), STATUS_SUCCESS);
  EXPECT_EQ(qvk::Narrow(&dest), "abcde");
}

// ---------------------------------------------------------------------------
// Registry

HANDLE OpenKey(const char16_t* path, bool create, NTSTATUS* status, ULONG* disposition = nullptr) {
  UNICODE_STRING name;
  RtlInitUnicodeString(&name, path);
  OBJECT_ATTRIBUTES attributes;
  // There is no root directory, so each path must be absolute.
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  HANDLE handle = nullptr;
  *status = create ? ZwCreateKey(&handle, KEY_ALL_ACCESS, &attributes, 0, nullptr, 0, disposition)
                   : ZwOpenKey(&handle, KEY_READ, &attributes);
  // Each handle returned with a success status must be closed with ZwClose, since TearDown expects
  // no open handles.
  return handle;
}

TEST_F(RuntimeTest, RegistryOpensExistingKeysAndCreatesUnderExistingParents) {
  NTSTATUS status;
  HANDLE h = OpenKey(u"\\REGISTRY\\MACHINE\\System\\CurrentControlSet\\Control\\Class", false, &status);
  EXPECT_EQ(status, STATUS_SUCCESS);
  // The handle counts as open until it is closed.
  EXPECT_EQ(qvk::OpenHandleCount(), 1u);
  ZwClose(h);
  // The Services key has no Class subkey.
  OpenKey(u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\Class", false, &status);
  EXPECT_EQ(status, STATUS_OBJECT_NAME_NOT_FOUND);
  // Creation does not make missing parent keys.
  OpenKey(u"\\Registry\\Machine\\Nowhere\\Key", true, &status);
  EXPECT_EQ(status, STATUS_OBJECT_NAME_NOT_FOUND);
  ULONG disposition = 0;
  h = OpenKey(u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\Qv", true, &status, &disposition);
  EXPECT_EQ(status, STATUS_SUCCESS);
  // Qv did not exist before, so it is created new.
  EXPECT_EQ(disposition, ULONG(REG_CREATED_NEW_KEY));
  ZwClose(h);
  // The lower-case name opens the same key, because key names match without regard to case.
  h = OpenKey(u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\qv", true, &status, &disposition);
  EXPECT_EQ(disposition, ULONG(REG_OPENED_EXISTING_KEY));
  ZwClose(h);
  // A path without its leading backslash is refused as an invalid name.
  OpenKey(u"Registry\\Machine", false, &status);
  EXPECT_EQ(status, STATUS_OBJECT_NAME_INVALID);
}

}  // namespace
