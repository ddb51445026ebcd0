// IRQL per thread, spin locks, events, mutexes, waits and device queues.
#include <chrono>
#include <condition_variable>
#include <sched.h>

#include "kernel_internal.h"

namespace qvk::internal {
namespace {

// Per-thread IRQL, starting at PASSIVE_LEVEL; raising or lowering changes only this thread's value
// and masks nothing, so it exists only for the checks below.
thread_local KIRQL t_irql = PASSIVE_LEVEL;
// Only the address of this byte is used. It is the thread's identity for KeGetCurrentThread, for
// spin lock words and for mutex owners, and it is never zero, unlike a free lock word.
thread_local char t_threadIdentity;

// Dispatcher object types as the kernel numbers them.
enum : UCHAR { EventNotificationObject = 0, EventSynchronizationObject = 1, MutantObject = 2 };

// One condition variable serves all events and mutexes: each signal wakes every waiter, and each
// waiter re-checks its own object under DispatcherLock. It is never deleted, so it outlives static
// destruction.
std::condition_variable& DispatcherSignal() {
  static std::condition_variable* signal = new std::condition_variable;
  return *signal;
}

const char* IrqlName(KIRQL irql) {
  switch (irql) {
    case PASSIVE_LEVEL: return "PASSIVE_LEVEL";
    case APC_LEVEL: return "APC_LEVEL";
    case DISPATCH_LEVEL: return "DISPATCH_LEVEL";
    default: return "a device IRQL";
  }
}

// 100 ns units since 1601 (the kernel's system time).
LONGLONG SystemTimeNow() {
  using namespace std::chrono;
  // Offset from the 1970 epoch of system_clock to the 1601 epoch, in 100 ns units.
  constexpr LONGLONG kEpochDifference = 116444736000000000LL;
  return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100 + kEpochDifference;
}

}  // namespace

// Guards the state and owner of every dispatcher object; waiters release it only inside the
// condition variable wait.
std::mutex& DispatcherLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

void NotifyDispatcher() { DispatcherSignal().notify_all(); }

void RequireIrqlAtMost(KIRQL most, const char* routine) {
  if (t_irql > most)
    BugCheck(IRQL_NOT_LESS_OR_EQUAL,
             std::string(routine) + " called at " + IrqlName(t_irql) + ", above " + IrqlName(most));
}

}  // namespace qvk::internal

using namespace qvk::internal;

extern "C" {

KIRQL KeGetCurrentIrql(VOID) { return t_irql; }

// Raising to the current level is allowed; only a lower target bug checks. The returned old level
// is what the caller later passes to KeLowerIrql.
KIRQL KfRaiseIrql(KIRQL NewIrql) {
  KIRQL old = t_irql;
  if (NewIrql < old) BugCheck(IRQL_NOT_GREATER_OR_EQUAL, "KeRaiseIrql to a lower IRQL", old, NewIrql);
  t_irql = NewIrql;
  return old;
}

VOID KeLowerIrql(KIRQL NewIrql) {
  if (NewIrql > t_irql) BugCheck(IRQL_NOT_LESS_OR_EQUAL, "KeLowerIrql to a higher IRQL", t_irql, NewIrql);
  t_irql = NewIrql;
}

KIRQL KeRaiseIrqlToDpcLevel(VOID) { return KfRaiseIrql(DISPATCH_LEVEL); }

PKTHREAD KeGetCurrentThread(VOID) { return &t_threadIdentity; }

VOID KeCheckPagedCode(const char* Function) {
  if (t_irql > APC_LEVEL)
    BugCheck(IRQL_NOT_LESS_OR_EQUAL, std::string("pageable code ") + Function + " called at " + IrqlName(t_irql));
}

// ---------------------------------------------------------------------------
// Spin locks: the lock word holds the owning thread's identity.

VOID KeInitializeSpinLock(PKSPIN_LOCK SpinLock) { __atomic_store_n(SpinLock, 0, __ATOMIC_RELEASE); }

// The lock word is 0 when free and the owner's identity when held. The caller must already be at
// DISPATCH_LEVEL; nothing is raised here.
VOID KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK SpinLock) {
  if (t_irql < DISPATCH_LEVEL) BugCheck(IRQL_NOT_GREATER_OR_EQUAL, "KeAcquireSpinLockAtDpcLevel below DISPATCH_LEVEL");
  const ULONG_PTR self = ULONG_PTR(&t_threadIdentity);
  for (;;) {
    ULONG_PTR expected = 0;
    // On failure the exchange writes the current owner into expected, which the next line checks.
    if (__atomic_compare_exchange_n(SpinLock, &expected, self, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) return;
    // Waiting on a lock the thread already holds would spin forever, so it is reported instead.
    if (expected == self) BugCheck(SPIN_LOCK_ALREADY_OWNED, "spin lock acquired twice by one thread", ULONG_PTR(SpinLock));
    sched_yield();
  }
}

VOID KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK SpinLock) {
  const ULONG_PTR self = ULONG_PTR(&t_threadIdentity);
  ULONG_PTR expected = self;
  // Succeeds only if the word holds the caller's identity; releasing a free lock or another
  // thread's lock bug checks and leaves the word as it was.
  if (!__atomic_compare_exchange_n(SpinLock, &expected, 0, false, __ATOMIC_RELEASE, __ATOMIC_RELAXED))
    BugCheck(SPIN_LOCK_NOT_OWNED, "spin lock released by a thread that does not hold it", ULONG_PTR(SpinLock));
}

// Raises before acquiring because the acquire demands DISPATCH_LEVEL.
KIRQL KeAcquireSpinLockRaiseToDpc(PKSPIN_LOCK SpinLock) {
  RequireIrqlAtMost(DISPATCH_LEVEL, "KeAcquireSpinLock");
  KIRQL old = KfRaiseIrql(DISPATCH_LEVEL);
  KeAcquireSpinLockAtDpcLevel(SpinLock);
  return old;
}

VOID KeReleaseSpinLock(PKSPIN_LOCK SpinLock, KIRQL NewIrql) {
  KeReleaseSpinLockFromDpcLevel(SpinLock);
  KeLowerIrql(NewIrql);
}

// ---------------------------------------------------------------------------
// Events and mutexes

VOID KeInitializeEvent(PRKEVENT Event, EVENT_TYPE Type, BOOLEAN State) {
  Event->Header.Type = Type == NotificationEvent ? EventNotificationObject : EventSynchronizationObject;
  Event->Header.Size = sizeof(KEVENT) / sizeof(LONG);
  Event->Header.SignalState = State ? 1 : 0;
  InitializeListHead(&Event->Header.WaitListHead);
}

// Sets the state to 1 and returns the previous one; Increment and Wait do not change the result.
LONG KeSetEvent(PRKEVENT Event, LONG Increment, BOOLEAN Wait) {
  RequireIrqlAtMost(DISPATCH_LEVEL, "KeSetEvent");
  LONG previous;
  {
    std::lock_guard<std::mutex> guard(DispatcherLock());
    previous = Event->Header.SignalState;
    Event->Header.SignalState = 1;
  }
  NotifyDispatcher();
  return previous;
}

LONG KeResetEvent(PRKEVENT Event) {
  RequireIrqlAtMost(DISPATCH_LEVEL, "KeResetEvent");
  std::lock_guard<std::mutex> guard(DispatcherLock());
  LONG previous = Event->Header.SignalState;
  Event->Header.SignalState = 0;
  return previous;
}

VOID KeClearEvent(PRKEVENT Event) { KeResetEvent(Event); }

LONG KeReadStateEvent(PRKEVENT Event) {
  std::lock_guard<std::mutex> guard(DispatcherLock());
  return Event->Header.SignalState;
}

// SignalState 1 means free. Each acquisition subtracts one and each release adds one, so nested
// acquisitions by the owner go below zero. Level is not stored.
VOID KeInitializeMutex(PRKMUTEX Mutex, ULONG Level) {
  Mutex->Header.Type = MutantObject;
  Mutex->Header.Size = sizeof(KMUTEX) / sizeof(LONG);
  Mutex->Header.SignalState = 1;
  InitializeListHead(&Mutex->Header.WaitListHead);
  Mutex->OwnerThread = nullptr;
  Mutex->Abandoned = FALSE;
  Mutex->ApcDisable = 1;
}

// Only the owner may release. Example: two waits by one thread take the state from 1 to 0 to -1;
// the first release gives 0 and keeps the owner, the second gives 1 and clears it.
LONG KeReleaseMutex(PRKMUTEX Mutex, BOOLEAN Wait) {
  RequireIrqlAtMost(DISPATCH_LEVEL, "KeReleaseMutex");
  LONG previous;
  {
    std::lock_guard<std::mutex> guard(DispatcherLock());
    if (Mutex->OwnerThread != KeGetCurrentThread())
      BugCheck(THREAD_NOT_MUTEX_OWNER, "KeReleaseMutex by a thread that does not own the mutex", ULONG_PTR(Mutex));
    previous = Mutex->Header.SignalState;
    Mutex->Header.SignalState = Mutex->Header.SignalState + 1;
    if (Mutex->Header.SignalState == 1) Mutex->OwnerThread = nullptr;
  }
  NotifyDispatcher();
  return previous;
}

LONG KeReadStateMutex(PRKMUTEX Mutex) {
  std::lock_guard<std::mutex> guard(DispatcherLock());
  return Mutex->Header.SignalState;
}

// WaitReason, WaitMode and Alertable are unused, and a null Timeout waits without limit. Returns
// STATUS_SUCCESS once the object is acquired, STATUS_TIMEOUT otherwise.
NTSTATUS KeWaitForSingleObject(PVOID Object, KWAIT_REASON WaitReason, KPROCESSOR_MODE WaitMode, BOOLEAN Alertable,
                               PLARGE_INTEGER Timeout) {
  // A zero timeout only tests the object, so it is allowed at DISPATCH_LEVEL; blocking waits need
  // APC_LEVEL or below.
  const bool poll = Timeout != nullptr && Timeout->QuadPart == 0;
  RequireIrqlAtMost(poll ? DISPATCH_LEVEL : APC_LEVEL, "KeWaitForSingleObject");
  auto* header = static_cast<PDISPATCHER_HEADER>(Object);
  PKTHREAD self = KeGetCurrentThread();

  using clock = std::chrono::steady_clock;
  clock::time_point deadline = clock::time_point::max();
  if (Timeout != nullptr) {
    LONGLONG ticks = Timeout->QuadPart;  // negative: relative; positive: absolute system time
    // An absolute time becomes a negative relative one: 1 s in the future gives -10,000,000. A
    // time already past is clamped to 0 on the next line.
    if (ticks > 0) ticks = -(ticks - SystemTimeNow());
    if (ticks > 0) ticks = 0;
    // -10,000,000 ticks of 100 ns give a deadline 1 s ahead on the steady clock, which ignores
    // wall-clock changes.
    deadline = clock::now() + std::chrono::nanoseconds(-ticks * 100);
  }

  std::unique_lock<std::mutex> lock(DispatcherLock());
  for (;;) {
    switch (header->Type) {
      case EventNotificationObject:
        if (header->SignalState > 0) return STATUS_SUCCESS;
        break;
      case EventSynchronizationObject:
        // Consuming the signal lets one waiter through per KeSetEvent; the others see 0 and keep
        // waiting.
        if (header->SignalState > 0) {
          header->SignalState = 0;
          return STATUS_SUCCESS;
        }
        break;
      case MutantObject: {
        auto* mutex = reinterpret_cast<PKMUTEX>(header);
        if (header->SignalState > 0 || mutex->OwnerThread == self) {
          // The state reaching 0 marks the first acquisition, which records the owner; nested
          // acquisitions go further below zero.
          header->SignalState = header->SignalState - 1;
          if (header->SignalState == 0) mutex->OwnerThread = self;
          return STATUS_SUCCESS;
        }
        break;
      }
      default:
        BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "KeWaitForSingleObject on an object that is not a dispatcher object");
    }
    if (poll) return STATUS_TIMEOUT;
    if (deadline == clock::time_point::max()) {
      DispatcherSignal().wait(lock);
    } else if (DispatcherSignal().wait_until(lock, deadline) == std::cv_status::timeout) {
      // One last look: the object may have been signalled as the time ran out.
      if (clock::now() >= deadline && !(header->SignalState > 0)) return STATUS_TIMEOUT;
    }
  }
}

// Waits on an event that nothing can signal, so only Interval ends the wait, with the same
// negative-relative, positive-absolute meaning. A null Interval never returns.
NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE WaitMode, BOOLEAN Alertable, PLARGE_INTEGER Interval) {
  RequireIrqlAtMost(APC_LEVEL, "KeDelayExecutionThread");
  KEVENT never;
  KeInitializeEvent(&never, NotificationEvent, FALSE);
  KeWaitForSingleObject(&never, Executive, KernelMode, FALSE, Interval);
  return STATUS_SUCCESS;
}

VOID KeQuerySystemTime(PLARGE_INTEGER CurrentTime) { CurrentTime->QuadPart = SystemTimeNow(); }

// ---------------------------------------------------------------------------
// Device queues

VOID KeInitializeDeviceQueue(PKDEVICE_QUEUE DeviceQueue) {
  DeviceQueue->Type = 20;
  DeviceQueue->Size = sizeof(KDEVICE_QUEUE);
  InitializeListHead(&DeviceQueue->DeviceListHead);
  KeInitializeSpinLock(&DeviceQueue->Lock);
  DeviceQueue->Busy = FALSE;
}

// An idle queue is marked busy and FALSE is returned without queuing, so the caller starts the
// entry itself. Otherwise the entry is queued at the tail and TRUE is returned. Requires
// DISPATCH_LEVEL.
BOOLEAN KeInsertDeviceQueue(PKDEVICE_QUEUE DeviceQueue, PKDEVICE_QUEUE_ENTRY DeviceQueueEntry) {
  KeAcquireSpinLockAtDpcLevel(&DeviceQueue->Lock);
  BOOLEAN inserted = DeviceQueue->Busy;
  if (inserted) {
    InsertTailList(&DeviceQueue->DeviceListHead, &DeviceQueueEntry->DeviceListEntry);
  } else {
    DeviceQueue->Busy = TRUE;
  }
  DeviceQueueEntry->Inserted = inserted;
  KeReleaseSpinLockFromDpcLevel(&DeviceQueue->Lock);
  return inserted;
}

// Removes entries first in, first out. An empty list clears Busy and returns null, so the next
// insert is again started directly.
PKDEVICE_QUEUE_ENTRY KeRemoveDeviceQueue(PKDEVICE_QUEUE DeviceQueue) {
  KeAcquireSpinLockAtDpcLevel(&DeviceQueue->Lock);
  PKDEVICE_QUEUE_ENTRY entry = nullptr;
  if (IsListEmpty(&DeviceQueue->DeviceListHead)) {
    DeviceQueue->Busy = FALSE;
  } else {
    entry = CONTAINING_RECORD(RemoveHeadList(&DeviceQueue->DeviceListHead), KDEVICE_QUEUE_ENTRY, DeviceListEntry);
    entry->Inserted = FALSE;
  }
  KeReleaseSpinLockFromDpcLevel(&DeviceQueue->Lock);
  return entry;
}

// Takes the lock through KeAcquireSpinLock, which returns the prior IRQL in old, so unlike the two
// routines above it needs no raise beforehand. Removes the entry only if Inserted is set, and
// leaves Busy as it is.
BOOLEAN KeRemoveEntryDeviceQueue(PKDEVICE_QUEUE DeviceQueue, PKDEVICE_QUEUE_ENTRY DeviceQueueEntry) {
  KIRQL old;
  KeAcquireSpinLock(&DeviceQueue->Lock, &old);
  BOOLEAN wasInserted = DeviceQueueEntry->Inserted;
  if (wasInserted) {
    DeviceQueueEntry->Inserted = FALSE;
    RemoveEntryList(&DeviceQueueEntry->DeviceListEntry);
  }
  KeReleaseSpinLock(&DeviceQueue->Lock, old);
  return wasInserted;
}

}  // extern "C"
