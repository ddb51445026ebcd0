/*
 * Keeps pointers in one zeroed pool block that grows in whole multiples of the grow step.
 * Initialize allocates the first block. SetAt and Append both go through EnsureIndex, which
 * reallocates and copies when an index lies past the capacity, and Free releases the block. Every
 * operation leaves its result in status_. highest_ holds the largest index written so far, and
 * Append writes one past it.
 */
#include "pointer_array.h"

#include "pool.h"

PointerArray::PointerArray()
    : capacity_(0), growStep_(1), poolType_(NonPagedPool), highest_(-1), storage_(nullptr), status_(STATUS_UNSUCCESSFUL) {}

PointerArray::~PointerArray() { Free(); }

NTSTATUS PointerArray::Initialize(ULONG count, ULONG growStep, POOL_TYPE poolType) {
  Free();  // a second initialisation must not leak the first storage
  capacity_ = 0;
  highest_ = -1;
  status_ = STATUS_SUCCESS;
  growStep_ = growStep;
  poolType_ = poolType;
  // With count 0 there is no block yet; the first SetAt grows one through EnsureIndex.
  if (count == 0) return status_;
  const SIZE_T bytes = SIZE_T(count) * sizeof(PVOID);
  storage_ = static_cast<PVOID*>(PoolNewTyped(bytes, poolType));
  if (storage_ == nullptr) {
    growStep_ = 0;
    status_ = STATUS_INSUFFICIENT_RESOURCES;
    return status_;
  }
  RtlZeroMemory(storage_, bytes);
  capacity_ = count;
  return status_;
}

NTSTATUS PointerArray::EnsureIndex(ULONG index) {
  status_ = STATUS_SUCCESS;
  if (index < capacity_) return status_;
  // A failed initialisation leaves no grow step: the array cannot grow.
  if (growStep_ == 0) return status_ = STATUS_UNSUCCESSFUL;
  // Rounds the shortfall up to whole steps: capacity 4, step 3 and index 9 give (3 + 5) / 3 = 2
  // steps and a new capacity of 10.
  const ULONGLONG steps = (ULONGLONG(growStep_) + (index - capacity_)) / growStep_;
  const ULONGLONG capacity = capacity_ + ULONGLONG(growStep_) * steps;
  // Keeps the byte size of the new block at most 0x7FFFFFFF.
  if (capacity > 0x7FFFFFFF / sizeof(PVOID)) return status_ = STATUS_INSUFFICIENT_RESOURCES;
  auto* storage = static_cast<PVOID*>(PoolNewTyped(SIZE_T(capacity) * sizeof(PVOID), poolType_));
  if (storage == nullptr) return status_ = STATUS_INSUFFICIENT_RESOURCES;
  RtlZeroMemory(storage, SIZE_T(capacity) * sizeof(PVOID));
  // Old slots are copied and the new ones stay zero; if the allocation failed above, the old block
  // is kept as it was.
  if (storage_ != nullptr) RtlCopyMemory(storage, storage_, SIZE_T(capacity_) * sizeof(PVOID));
  PoolDelete(storage_);
  storage_ = storage;
  capacity_ = ULONG(capacity);
  return status_;
}

NTSTATUS PointerArray::SetAt(ULONG index, PVOID pointer) {
  if (!NT_SUCCESS(EnsureIndex(index))) return status_;
  storage_[index] = pointer;
  // highest_ only ever rises, so SetAt on a lower index leaves Append's next slot where it was.
  if (LONG(index) > highest_) highest_ = LONG(index);
  return status_;
}

NTSTATUS PointerArray::Append(PVOID pointer, LONG* index) {
  NTSTATUS status = SetAt(ULONG(highest_ + 1), pointer);
  // The caller gets the slot just written, or -1 when the array could not grow.
  if (index != nullptr) *index = NT_SUCCESS(status) ? highest_ : -1;
  return status;
}

VOID PointerArray::Free() {
  PoolDelete(storage_);
  storage_ = nullptr;
  capacity_ = 0;
  // A zero grow step makes EnsureIndex refuse to grow until Initialize runs again; highest_ is
  // left as it was.
  growStep_ = 0;
}
