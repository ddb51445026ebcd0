// Files: whole-file reads, a checked little-endian binary reader and writer,
// a buffered output sink that remembers write errors, the backup helper and
// the path join.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
// Writes bytes to a temporary file beside path and renames it over path, so
// an existing file is replaced only by a complete one.  Returns false (and
// leaves path as it was) on any failure.  beforeReplace, when given, runs
// once the temporary file is complete and before the rename (a backup of the
// old file, say); when it returns false nothing is replaced.
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         const std::function<bool()>& beforeReplace = {});

// The backup of a file: its own name with the extension ".BAK" in its own
// directory ("d/p.dxf" -> "d/p.BAK").
std::string BackupName(const std::string& path);
// Moves an existing file to its backup, replacing an older backup.  Returns
// false when the file exists and could not be moved; true when there was no
// file or it was moved.
bool MakeBackup(const std::string& path);

// Joins a directory and a file name with "/".
std::string PathJoin(const std::string& dir, const std::string& name);
bool FileExists(const std::string& path);
std::string CurrentDirectory();
bool SetCurrentDirectory(const std::string& dir);

// Little-endian reader over bytes in memory.  Every read is checked: a read
// past the end sets Failed() and yields zeros.
class BinaryReader {
 public:
  BinaryReader(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  explicit BinaryReader(std::string_view bytes) : BinaryReader(bytes.data(), bytes.size()) {}

  int32_t Int32();
  double Double();
  // Copies n bytes into out (zeros when fewer remain).
  void Bytes(void* out, size_t n);
  void Skip(size_t n);
  size_t Remaining() const { return failed_ ? 0 : size_ - pos_; }
  size_t Position() const { return pos_; }
  bool Failed() const { return failed_; }
  bool Has(size_t n) const { return !failed_ && size_ - pos_ >= n; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool failed_ = false;
};

// Little-endian writer into memory.
class BinaryWriter {
 public:
  void Int32(int32_t v);
  void Double(double v);
  void Bytes(const void* p, size_t n);
  void Zeros(size_t n) { buf_.append(n, '\0'); }
  size_t Size() const { return buf_.size(); }
  const std::string& Data() const { return buf_; }
  std::string& Data() { return buf_; }
  // Overwrites a 32-bit word already written at offset; false (and nothing
  // written) when the word does not lie within what was written.
  bool PatchInt32(size_t offset, int32_t v);

 private:
  std::string buf_;
};

// A buffered output file.  Writes go to memory and reach the file in large
// blocks; a failed open or write is remembered and reported by Close().
// A sink that was never opened keeps everything in memory (Buffer()), for a
// file that is written whole only once it is complete.
class OutputSink {
 public:
  OutputSink() = default;
  ~OutputSink();
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  bool Open(const std::string& path);  // creates or truncates
  bool IsOpen() const { return file_ != nullptr; }
  void Write(std::string_view s) {
    buf_.append(s);
    if (buf_.size() >= kFlushAt) Flush();
  }
  void Write(char c) {
    buf_.push_back(c);
    if (buf_.size() >= kFlushAt) Flush();
  }
  // Direct access to the buffer for formatting in place; call Commit after.
  std::string& Buffer() { return buf_; }
  void Commit() {
    if (buf_.size() >= kFlushAt) Flush();
  }
  // Flushes, closes and returns true when every write reached the file.
  bool Close();
  bool Failed() const { return failed_; }

 private:
  static constexpr size_t kFlushAt = 1 << 20;
  void Flush();
  std::FILE* file_ = nullptr;
  std::string buf_;
  bool failed_ = false;
};

}  // namespace qv
