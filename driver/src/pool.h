// Pool operators: every allocation of the driver carries the tag "Wdm ".
#pragma once

#include "kernel.h"

// The four bytes 'W', 'd', 'm', ' ' as they lie in memory.
constexpr ULONG kDriverPoolTag = 0x206D6457;

// Nonpaged pool; size 0 gives null without allocating.
PVOID PoolNew(SIZE_T size);
// The same from the given pool type.
PVOID PoolNewTyped(SIZE_T size, POOL_TYPE poolType);
// Frees a block of PoolNew; null is ignored.
VOID PoolDelete(PVOID block);

// Class-level allocation from pool for the driver's own classes: a failed
// allocation gives null and no constructor runs.
#define QV_POOL_OPERATORS                                                                    \
  static void* operator new(size_t size, POOL_TYPE poolType) noexcept {                      \
    return PoolNewTyped(size, poolType);                                                     \
  }                                                                                          \
  static void operator delete(void* block, POOL_TYPE) noexcept { PoolDelete(block); }        \
  static void operator delete(void* block) noexcept { PoolDelete(block); }
