#include "core/project_io.h"

#include "platform/text.h"

namespace qv {

bool ProjectReader::Fail(ProjectFault fault, std::string detail) {
  if (fault_ == ProjectFault::None) {
    fault_ = fault;
    detail_ = std::move(detail);
  }
  return false;
}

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
