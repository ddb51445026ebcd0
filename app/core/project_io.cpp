/*
 * Implements ProjectReader's bulk word read and its checks. Need, NeedRecords and InRange return
 * false at once once any fault is set, so a reader can chain them and stop at the first failure.
 * Fail keeps the first fault's description for the open command's message.
 */
#include "core/project_io.h"

#include <bit>

#include "platform/text.h"

namespace qv {

// Reads the 4n bytes raw, then byte-swaps each word on a big-endian host only, so the bytes 01 00
// 00 00 give 1 on either host.
void ProjectReader::Int32s(int32_t* out, size_t n) {
  if (n == 0) return;
  in_.Bytes(out, 4 * n);
  if constexpr (std::endian::native == std::endian::big) {
    for (size_t i = 0; i < n; ++i) {
      uint32_t u = static_cast<uint32_t>(out[i]);
      out[i] = static_cast<int32_t>((u >> 24) | ((u >> 8) & 0xff00) | ((u << 8) & 0xff0000) | (u << 24));
    }
  }
}

// Later faults are dropped so the message names the first problem, and the constant false lets
// checks return it directly.
bool ProjectReader::Fail(ProjectFault fault, std::string detail) {
  if (fault_ == ProjectFault::None) {
    fault_ = fault;
    detail_ = std::move(detail);
  }
  return false;
}

// No records or a zero size need no bytes. Otherwise whole counts the complete records left: 250
// bytes of 100-byte records for 5 leaves 2, so the message names record 3 of 5.
bool ProjectReader::NeedRecords(int64_t records, size_t size, const std::string& what) {
  if (!ok()) return false;
  if (records <= 0 || size == 0) return true;
  uint64_t whole = Remaining() / size;
  if (whole >= static_cast<uint64_t>(records)) return true;
  return Fail(ProjectFault::Truncated, "文件在" + what + "的第 " + IntToStr(whole + 1) +
                                           " 条记录中结束 (共 " + IntToStr(records) + " 条)");
}

bool ProjectReader::Need(size_t n, const std::string& what) {
  if (!ok()) return false;
  if (Remaining() >= n) return true;
  return Fail(ProjectFault::Truncated, "文件在" + what + "中结束");
}

bool ProjectReader::InRange(int64_t value, int64_t lo, int64_t hi, const std::string& what) {
  if (!ok()) return false;
  if (value >= lo && value <= hi) return true;
  return Fail(ProjectFault::Damaged, what + " " + IntToStr(value) + " 超出范围 (" + IntToStr(lo) +
                                         " - " + IntToStr(hi) + ")");
}

}  // namespace qv
