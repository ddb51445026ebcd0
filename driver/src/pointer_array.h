// A growable array of pointers in pool, grown by whole steps as it is
// appended to.
#pragma once

#include "kernel.h"

class PointerArray {
 public:
  PointerArray();  // not initialised: status STATUS_UNSUCCESSFUL
  ~PointerArray();
  PointerArray(const PointerArray&) = delete;
  PointerArray& operator=(const PointerArray&) = delete;

  NTSTATUS Initialize(ULONG count, ULONG growStep, POOL_TYPE poolType);
  NTSTATUS EnsureIndex(ULONG index);
  NTSTATUS SetAt(ULONG index, PVOID pointer);
  NTSTATUS Append(PVOID pointer, LONG* index);
  VOID Free();

  PVOID At(ULONG index) const { return storage_[index]; }
  ULONG Capacity() const { return capacity_; }
  ULONG GrowStep() const { return growStep_; }
  LONG Highest() const { return highest_; }
  NTSTATUS Status() const { return status_; }
  BOOLEAN HasStorage() const { return storage_ != nullptr; }

 private:
  ULONG capacity_;
  ULONG growStep_;
  POOL_TYPE poolType_;
  LONG highest_;
  PVOID* storage_;
  NTSTATUS status_;
};
