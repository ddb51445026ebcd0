/*
 * Implements intrusive lists over LIST_ENTRY. ListHead converts between element pointers and the
 * links at a fixed offset. VirtualLockList runs each ListHead operation between its virtual Lock
 * and Unlock. LockedList queues requests under a spin lock. Init must run before any other call,
 * because only then do the head's links point to itself.
 */
#include "lists.h"

VOID ListHead::Init(ULONG linkOffset) {
  InitializeListHead(&head_);
  linkOffset_ = linkOffset;
}

// An empty list's Flink is the head itself, which ElementOf turns into null.
PVOID ListHead::First() const { return ElementOf(head_.Flink); }

PVOID ListHead::Next(PVOID element) const {
  // Null starts an iteration, so a walk can begin with Next(nullptr) and stop at null.
  if (element == nullptr) return First();
  return ElementOf(EntryOf(element)->Flink);
}

VOID ListHead::InsertTail(PVOID element) { InsertTailList(&head_, EntryOf(element)); }

PVOID ListHead::Remove(PVOID element) {
  // Removing null does nothing and returns null.
  if (element != nullptr) RemoveEntryList(EntryOf(element));
  return element;
}

PVOID ListHead::RemoveHead() {
  if (IsListEmpty(&head_)) return nullptr;
  return ElementOf(RemoveHeadList(&head_));
}

BOOLEAN ListHead::IsEmpty() const { return IsListEmpty(&head_); }

ULONG ListHead::Count() const {
  ULONG n = 0;
  // Walks every entry, so the cost grows with the list's length.
  for (const LIST_ENTRY* e = head_.Flink; e != &head_; e = e->Flink) ++n;
  return n;
}

VOID ListHead::Reset() { InitializeListHead(&head_); }

// ---------------------------------------------------------------------------

PVOID VirtualLockList::First() {
  // Each call locks on its own, so a walk through First and Next is not atomic against other users
  // of the list.
  return Locked([](ListHead& list) { return list.First(); });
}

PVOID VirtualLockList::Next(PVOID element) {
  return Locked([element](ListHead& list) { return list.Next(element); });
}

VOID VirtualLockList::InsertTail(PVOID element) {
  Locked([element](ListHead& list) {
    list.InsertTail(element);
    return 0;
  });
}

PVOID VirtualLockList::Remove(PVOID element) {
  return Locked([element](ListHead& list) { return list.Remove(element); });
}

PVOID VirtualLockList::RemoveHead() {
  return Locked([](ListHead& list) { return list.RemoveHead(); });
}

ULONG VirtualLockList::Count() {
  return Locked([](ListHead& list) { return list.Count(); });
}

VOID VirtualLockList::Reset() {
  Locked([](ListHead& list) {
    list.Reset();
    return 0;
  });
}

// ---------------------------------------------------------------------------

LockedList::LockedList() : savedIrql_(PASSIVE_LEVEL) {
  // Requests are linked through Tail.Overlay.ListEntry, so a request can be on only one such list
  // at a time.
  list_.Init(FIELD_OFFSET(IRP, Tail.Overlay.ListEntry));
  KeInitializeSpinLock(&lock_);
}

VOID LockedList::InsertTail(PIRP irp) {
  Locked([irp](ListHead& list) {
    list.InsertTail(irp);
    return 0;
  });
}

PIRP LockedList::Remove(PIRP irp) {
  return static_cast<PIRP>(Locked([irp](ListHead& list) { return list.Remove(irp); }));
}

PIRP LockedList::RemoveHead() {
  return static_cast<PIRP>(Locked([](ListHead& list) { return list.RemoveHead(); }));
}

BOOLEAN LockedList::IsEmpty() {
  return Locked([](ListHead& list) { return list.IsEmpty(); });
}
