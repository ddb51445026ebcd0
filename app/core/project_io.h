// Checked reading of a project file: every read is bounded by the bytes in
// memory, and the first fault (the file ends too early, or a count, length or
// index is out of range) is remembered with its description, so a reader can
// stop and the open command can refuse the whole file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace qv {

enum class ProjectFault { None, Unreadable, UnknownMagic, Truncated, Damaged };

class ProjectReader {
 public:
  explicit ProjectReader(std::string_view bytes) : in_(bytes) {}

  int32_t Int32() { return in_.Int32(); }
  double Double() { return in_.Double(); }
  void Bytes(void* out, size_t n) { in_.Bytes(out, n); }
  void Skip(size_t n) { in_.Skip(n); }
  // Reads n little-endian int32 values in one go.
  void Int32s(int32_t* out, size_t n);
  size_t Remaining() const { return in_.Remaining(); }
  size_t Position() const { return in_.Position(); }

  // True when `records` records of `size` bytes each remain; otherwise marks
  // the file as ending inside record (whole records left + 1) of `what`.
  bool NeedRecords(int64_t records, size_t size, const std::string& what);
  // True when n bytes remain; otherwise the file ends inside `what`.
  bool Need(size_t n, const std::string& what);
  // True when lo <= value <= hi; otherwise the file is damaged: `what`
  // followed by the value and the allowed range.
  bool InRange(int64_t value, int64_t lo, int64_t hi, const std::string& what);

  // Records a fault (the first one wins) and returns false.
  bool Fail(ProjectFault fault, std::string detail);
  bool ok() const { return fault_ == ProjectFault::None && !in_.Failed(); }
  ProjectFault fault() const {
    return fault_ == ProjectFault::None && in_.Failed() ? ProjectFault::Truncated : fault_;
  }
  const std::string& detail() const { return detail_; }

 private:
  BinaryReader in_;
  ProjectFault fault_ = ProjectFault::None;
  std::string detail_;
};

}  // namespace qv
