#include "lists.h"

VOID ListHead::Init(ULONG linkOffset) {
  InitializeListHead(&head_);
  linkOffset_ = linkOffset;
}

PVOID ListHead::First() const { return ElementOf(head_.Flink); }

PVOID ListHead::Next(PVOID element) const {
  if (element == nullptr) return First();
  return ElementOf(EntryOf(element)->Flink);
}

VOID ListHead::InsertTail(PVOID element) { InsertTailList(&head_, EntryOf(element)); }

PVOID ListHead::Remove(PVOID element) {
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
  for (const LIST_ENTRY* e = head_.Flink; e != &head_; e = e->Flink) ++n;
  return n;
}

VOID ListHead::Reset() { InitializeListHead(&head_); }

// ---------------------------------------------------------------------------

PVOID VirtualLockList::First() {
  Lock();
  PVOID element = list_.First();
  Unlock();
  return element;
}

PVOID VirtualLockList::Next(PVOID element) {
  Lock();
  PVOID next = list_.Next(element);
  Unlock();
  return next;
}

VOID VirtualLockList::InsertTail(PVOID element) {
  Lock();
  list_.InsertTail(element);
  Unlock();
}

PVOID VirtualLockList::Remove(PVOID element) {
  Lock();
  PVOID removed = list_.Remove(element);
  Unlock();
  return removed;
}

PVOID VirtualLockList::RemoveHead() {
  Lock();
  PVOID element = list_.RemoveHead();
  Unlock();
  return element;
}

ULONG VirtualLockList::Count() {
  Lock();
  ULONG n = list_.Count();
  Unlock();
  return n;
}

VOID VirtualLockList::Reset() {
  Lock();
  list_.Reset();
  Unlock();
}

// ---------------------------------------------------------------------------

LockedList::LockedList() : savedIrql_(PASSIVE_LEVEL) {
  list_.Init(FIELD_OFFSET(IRP, Tail.Overlay.ListEntry));
  KeInitializeSpinLock(&lock_);
}

VOID LockedList::InsertTail(PIRP irp) {
  Lock();
  list_.InsertTail(irp);
  Unlock();
}

PIRP LockedList::Remove(PIRP irp) {
  Lock();
  PVOID removed = list_.Remove(irp);
  Unlock();
  return static_cast<PIRP>(removed);
}

PIRP LockedList::RemoveHead() {
  Lock();
  PVOID element = list_.RemoveHead();
  Unlock();
  return static_cast<PIRP>(element);
}

BOOLEAN LockedList::IsEmpty() {
  Lock();
  BOOLEAN empty = list_.IsEmpty();
  Unlock();
  return empty;
}
