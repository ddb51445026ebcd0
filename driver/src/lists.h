// Intrusive lists: the element carries a LIST_ENTRY at a fixed offset, and
// the list hands out element pointers (the entry's address minus the offset).
#pragma once

#include "kernel.h"

class ListHead {
 public:
  ListHead() = default;
  ListHead(const ListHead&) = delete;
  ListHead& operator=(const ListHead&) = delete;

  VOID Init(ULONG linkOffset);
  PVOID First() const;
  PVOID Next(PVOID element) const;  // the first for null; null at the end
  VOID InsertTail(PVOID element);
  PVOID Remove(PVOID element);  // null: nothing
  PVOID RemoveHead();
  BOOLEAN IsEmpty() const;
  ULONG Count() const;
  VOID Reset();  // empty again; the elements are not touched

 private:
  PLIST_ENTRY EntryOf(PVOID element) const { return reinterpret_cast<PLIST_ENTRY>(static_cast<PUCHAR>(element) + linkOffset_); }
  PVOID ElementOf(const LIST_ENTRY* entry) const {
    return entry == &head_ ? nullptr : const_cast<PUCHAR>(reinterpret_cast<const UCHAR*>(entry)) - linkOffset_;
  }

  LIST_ENTRY head_;
  ULONG linkOffset_;
};

// A list whose operations run between the object's own lock and unlock.
class VirtualLockList {
 public:
  explicit VirtualLockList(ULONG linkOffset) { list_.Init(linkOffset); }

  // A list locks nothing unless a derived class says how.
  virtual VOID Lock() {}
  virtual VOID Unlock() {}

  PVOID First();
  PVOID Next(PVOID element);
  VOID InsertTail(PVOID element);
  PVOID Remove(PVOID element);
  PVOID RemoveHead();
  ULONG Count();
  VOID Reset();

 protected:
  ~VirtualLockList() = default;

 private:
  // Runs one list operation between Lock and Unlock.
  template <typename Operation>
  auto Locked(Operation operation) {
    Lock();
    auto result = operation(list_);
    Unlock();
    return result;
  }

  ListHead list_;
};

// A list for users that serialise their own access.
class UnlockedList : public VirtualLockList {
 public:
  explicit UnlockedList(ULONG linkOffset) : VirtualLockList(linkOffset) {}
  VOID Lock() override {}
  VOID Unlock() override {}
};

// A queue of requests, linked through their Tail.Overlay.ListEntry, behind a
// spin lock; usable at up to DISPATCH_LEVEL.
class LockedList {
 public:
  LockedList();
  LockedList(const LockedList&) = delete;
  LockedList& operator=(const LockedList&) = delete;

  VOID InsertTail(PIRP irp);
  PIRP Remove(PIRP irp);
  PIRP RemoveHead();
  BOOLEAN IsEmpty();

 private:
  template <typename Operation>
  auto Locked(Operation operation) {
    KeAcquireSpinLock(&lock_, &savedIrql_);
    auto result = operation(list_);
    KeReleaseSpinLock(&lock_, savedIrql_);
    return result;
  }

  ListHead list_;
  KSPIN_LOCK lock_;
  KIRQL savedIrql_;
};
