// Pool: tagged allocations with their pool type, leak accounting and an
// injectable failure of the nth allocation.
#include <cstdlib>
#include <unordered_map>

#include "kernel_internal.h"

namespace qvk {
namespace {

// State shared by every pool call and guarded by lock: blocks maps each live address to its tag,
// type and size, history lists every allocation request in call order including refused ones, and
// failCountdown with failTag arm the injected failure.
struct PoolState {
  std::mutex lock;
  std::unordered_map<void*, PoolBlock> blocks;
  std::vector<PoolBlock> history;
  unsigned failCountdown = 0;  // 0: no failure armed
  ULONG failTag = 0;
};

// Because the state is never destroyed, pool calls made while static objects are being torn down
// still find it.
PoolState& Pool() {
  static PoolState* state = new PoolState;  // lives as long as the process
  return *state;
}

// Fresh pool is not zeroed; a pattern makes reliance on that visible.
constexpr unsigned char kFreshPattern = 0xA5;

}  // namespace

// Odd pool type values are paged and even ones nonpaged; NonPagedPoolNx is tested first and counts
// as nonpaged.
PoolKind KindOf(POOL_TYPE type) {
  if (type == NonPagedPoolNx) return PoolKind::NonPaged;
  return (int(type) & 1) ? PoolKind::Paged : PoolKind::NonPaged;
}

// Emits the four tag bytes lowest byte first, one character per byte, including any zero bytes.
std::string TagText(ULONG tag) {
  std::string text;
  for (int i = 0; i < 4; ++i) text += char((tag >> (8 * i)) & 0xFF);
  return text;
}

// Copies the live blocks under the lock so that callers such as OutstandingCount can scan the copy
// without holding it; the order follows the hash map, not the order of allocation.
std::vector<PoolBlock> OutstandingBlocks() {
  PoolState& pool = Pool();
  std::lock_guard<std::mutex> guard(pool.lock);
  std::vector<PoolBlock> result;
  for (const auto& [address, block] : pool.blocks) result.push_back(block);
  return result;
}

// Counts live blocks that carry this tag; each comparison adds 0 or 1.
size_t OutstandingCount(ULONG tag) {
  size_t n = 0;
  for (const PoolBlock& b : OutstandingBlocks()) n += b.tag == tag;
  return n;
}

size_t OutstandingCount(ULONG tag, PoolKind kind) {
  size_t n = 0;
  for (const PoolBlock& b : OutstandingBlocks()) n += b.tag == tag && KindOf(b.type) == kind;
  return n;
}

std::vector<PoolBlock> AllocationHistory() {
  PoolState& pool = Pool();
  std::lock_guard<std::mutex> guard(pool.lock);
  return pool.history;
}

void ClearAllocationHistory() {
  PoolState& pool = Pool();
  std::lock_guard<std::mutex> guard(pool.lock);
  pool.history.clear();
}

// Arms a failure of the nth matching allocation after this call; tag 0 matches every tag and nth 0
// disarms. Example: with nth 2 and tag 0, the next allocation takes the countdown to 1 and
// succeeds, the one after takes it to 0 and returns null, and later ones succeed again.
void FailPoolAllocation(unsigned nth, ULONG tag) {
  PoolState& pool = Pool();
  std::lock_guard<std::mutex> guard(pool.lock);
  pool.failCountdown = nth;
  pool.failTag = tag;
}

void ClearPoolFailure() { FailPoolAllocation(0, 0); }

bool PoolFailurePending() {
  PoolState& pool = Pool();
  std::lock_guard<std::mutex> guard(pool.lock);
  return pool.failCountdown != 0;
}

namespace internal {
// True when the whole range from address to address+length lies inside one live block, and then
// kind is set from that block; otherwise kind is left untouched. Example: a 16-byte block at s
// covers s+8 with length 8 but not with length 9. Every block is scanned in turn.
bool InPool(const void* address, size_t length, PoolKind* kind) {
  PoolState& pool = Pool();
  std::lock_guard<std::mutex> guard(pool.lock);
  auto a = reinterpret_cast<uintptr_t>(address);
  for (const auto& [start, block] : pool.blocks) {
    auto s = reinterpret_cast<uintptr_t>(start);
    if (a >= s && a + length <= s + block.size) {
      *kind = KindOf(block.type);
      return true;
    }
  }
  return false;
}

// Live blocks are left in place, so blocks allocated before a reset still count as outstanding
// afterwards.
void ResetPool() {
  ClearPoolFailure();
  ClearAllocationHistory();
}
}  // namespace internal

}  // namespace qvk

using namespace qvk;
using namespace qvk::internal;

extern "C" {

// The IRQL limit depends on the pool kind: paged pool allows at most APC_LEVEL and nonpaged pool
// at most DISPATCH_LEVEL.
PVOID ExAllocatePoolWithTag(POOL_TYPE PoolType, SIZE_T NumberOfBytes, ULONG Tag) {
  if (KindOf(PoolType) == PoolKind::Paged)
    RequireIrqlAtMost(APC_LEVEL, "ExAllocatePoolWithTag (paged pool)");
  else
    RequireIrqlAtMost(DISPATCH_LEVEL, "ExAllocatePoolWithTag");
  if (Tag == 0) BugCheck(BAD_POOL_CALLER, "pool tag 0");
  PoolState& pool = Pool();
  {
    std::lock_guard<std::mutex> guard(pool.lock);
    // Recorded before the failure check, so history also lists requests that the injected failure
    // turned down.
    pool.history.push_back(PoolBlock{Tag, PoolType, NumberOfBytes});
    // Only requests with the armed tag, or with any tag when failTag is 0, move the countdown;
    // other requests leave it untouched.
    if (pool.failCountdown != 0 && (pool.failTag == 0 || pool.failTag == Tag)) {
      if (--pool.failCountdown == 0) return nullptr;
    }
  }
  if (NumberOfBytes == 0) NumberOfBytes = 1;  // the kernel hands out a block for 0 bytes too
  // The lock is not held across malloc and the fill; the block enters blocks only once it is ready
  // to be handed out.
  void* p = std::malloc(NumberOfBytes);
  if (p == nullptr) return nullptr;
  memset(p, kFreshPattern, NumberOfBytes);
  std::lock_guard<std::mutex> guard(pool.lock);
  pool.blocks[p] = PoolBlock{Tag, PoolType, NumberOfBytes};
  return p;
}

PVOID ExAllocatePool(POOL_TYPE PoolType, SIZE_T NumberOfBytes) {
  return ExAllocatePoolWithTag(PoolType, NumberOfBytes, PoolTag("None"));
}

// Tag 0 skips the tag check, and ExFreePool passes 0. An address that is not a live block,
// including a block that was already freed, stops with BAD_POOL_CALLER.
VOID ExFreePoolWithTag(PVOID P, ULONG Tag) {
  if (P == nullptr) BugCheck(BAD_POOL_CALLER, "ExFreePool of a null pointer");
  PoolState& pool = Pool();
  PoolBlock block;
  {
    std::lock_guard<std::mutex> guard(pool.lock);
    auto it = pool.blocks.find(P);
    if (it == pool.blocks.end()) BugCheck(BAD_POOL_CALLER, "ExFreePool of memory that is not an allocated pool block", ULONG_PTR(P));
    block = it->second;
    if (Tag != 0 && Tag != block.tag)
      BugCheck(BAD_POOL_CALLER, "ExFreePoolWithTag with tag " + TagText(Tag) + " for a block tagged " + TagText(block.tag));
    // The entry is removed under the lock before the IRQL check and the fill, so any later free of
    // P finds no entry.
    pool.blocks.erase(it);
  }
  if (KindOf(block.type) == PoolKind::Paged)
    RequireIrqlAtMost(APC_LEVEL, "ExFreePool (paged pool)");
  else
    RequireIrqlAtMost(DISPATCH_LEVEL, "ExFreePool");
  // Overwrites the whole block with a fixed byte before releasing it, so reads through a stale
  // pointer do not return the old contents.
  memset(P, 0xDD, block.size);
  std::free(P);
}

VOID ExFreePool(PVOID P) { ExFreePoolWithTag(P, 0); }

}  // extern "C"
