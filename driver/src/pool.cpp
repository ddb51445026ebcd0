/*
 * Allocates and frees tagged pool blocks; a size of zero gives null without allocating, and
 * freeing null does nothing.
 */
#include "pool.h"

PVOID PoolNew(SIZE_T size) { return PoolNewTyped(size, NonPagedPool); }

PVOID PoolNewTyped(SIZE_T size, POOL_TYPE poolType) {
  if (size == 0) return nullptr;
  return ExAllocatePoolWithTag(poolType, size, kDriverPoolTag);
}

VOID PoolDelete(PVOID block) {
  if (block != nullptr) ExFreePool(block);
}
