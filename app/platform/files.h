// Files: whole-file reads of regular files, the one safe way to replace a
// file (with its backup), a checked little-endian binary reader and writer,
// a buffered output sink that writes through it, and the path join.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Why a file could not be read.
enum class ReadFault {
  None,
  Open,      // missing, or the user may not read it
  NotAFile,  // a folder, device, FIFO or socket: nothing is read
  Read,      // reading failed part way
};

struct ReadResult {
  ReadFault fault = ReadFault::None;
  int error = 0;  // errno of the failed call
  bool ok() const { return fault == ReadFault::None; }
  explicit operator bool() const { return ok(); }
};

// Reads a whole regular file.  Anything else (a folder, a device, a FIFO) is
// refused without reading a byte and without waiting for a writer.
ReadResult ReadWholeFile(const std::string& path, std::string& bytes);
// The message a command shows when a file it was asked to open cannot be read.
std::string ReadFailureMessage(const std::string& path, const ReadResult& r);

// Why a file could not be written.  Whatever the fault, the file and its
// older backup are as they were and no temporary file is left behind.
enum class WriteFault {
  None,
  Folder,     // the target is a folder
  Link,       // the target is a symbolic link: it is neither followed nor replaced
  Special,    // the target is a device, FIFO or socket
  ReadOnly,   // the user may not write the target
  NoFolder,   // the target's folder cannot be opened
  Create,     // no new file can be made in the target's folder
  Write,      // writing or flushing the new content failed (a full disk, a size limit)
  Backup,     // the old file could not become the backup
  Replace,    // the new file could not take the target's name
};

struct WriteResult {
  WriteFault fault = WriteFault::None;
  int error = 0;  // errno of the failed call
  // An ordinary file had the target's name when the replacement began (a
  // failure leaves it as it was); false for a new file, and for a folder,
  // link or device of that name, which nothing was written over.
  bool existed = false;
  bool ok() const { return fault == WriteFault::None; }
  explicit operator bool() const { return ok(); }
};

// The message a command shows when it could not write a file: the file, the
// reason and what became of it (an existing file did not change, or no file
// was written), in the program's language.
std::string WriteFailureMessage(const std::string& path, const WriteResult& r);

// The backup of a file: its whole name followed by ".BAK" in its own folder
// ("d/survey.qvr" -> "d/survey.qvr.BAK").
std::string BackupName(const std::string& path);

// Replaces a file safely, as a stream.  Open makes a new temporary file
// with a unique name in the target's folder (created exclusively, never
// through a symbolic link); Write appends to it; Commit flushes it to the
// disk, gives it the mode of the file it replaces (a new file gets the usual
// mode of the user's umask), renames it over the target and flushes the
// folder.  With a backup, an existing target becomes BackupName(target) only
// once the new content is complete and flushed, in one rename that replaces
// an older backup, so the target and one of the two backups exist at every
// moment.  A file that is not committed (Abort, a failed write, destruction)
// is removed and the target stays as it was.
//
// While its temporary file is written, the writer holds it (a lock on the
// open file, released when the file is closed or the program ends).  A
// program killed while writing leaves its temporary file, unheld: the next
// replacement of the same target removes those (see RemoveDeadTemporaries in
// files.cpp).
//
// The target's own name is taken as it stands: a folder, a symbolic link, a
// device or a file the user may not write is refused before anything is
// written.  Only the chosen folder is ever written to.
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile() { Abort(); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  WriteResult Open(const std::string& path, bool keepBackup = false);
  bool IsOpen() const { return fd_ >= 0; }
  // Appends bytes; false once any write has failed (the failure is kept and
  // reported by Commit).
  bool Write(const void* data, size_t size);
  bool Write(std::string_view s) { return Write(s.data(), s.size()); }
  // Completes the replacement; on any failure nothing is replaced.
  WriteResult Commit();
  // Abandons the new content: the temporary file is removed.
  void Abort();
  const WriteResult& Status() const { return status_; }

 private:
  void Fail(WriteFault fault, int error);
  WriteResult Backup();
  int dir_ = -1;
  int fd_ = -1;
  int hold_ = -1;  // keeps the temporary file held from its close until its rename
  std::string base_;  // the target's name within its folder
  std::string temp_;  // the temporary file's name within the folder
  bool exists_ = false;
  bool keepBackup_ = false;
  unsigned mode_ = 0;
  WriteResult status_;
  // Bytes written, and how many of them were handed to the disk early.
  static constexpr uint64_t kQueueEvery = 8 << 20;
  uint64_t written_ = 0, queued_ = 0;
};

// Writes bytes as the whole new content of path through a ReplacingFile.
WriteResult ReplaceFile(const std::string& path, std::string_view bytes, bool keepBackup = false);

// Temporary names: the n-th candidate for a target named base.  Candidates
// are drawn from a per-process sequence; tests may fix its start to know the
// names that will be tried.
std::string TemporaryName(std::string_view base, uint64_t n);
void SetTemporaryNameSequence(uint64_t next);
// Tests: runs f once, just after the next temporary file is made and before
// its writer holds it, the moment where another writer could find it unheld.
void OnNextTemporaryMade(std::function<void()> f);
// Backups are made by a hard link where the file system has them, otherwise
// by a flushed copy; tests switch links off to take the copy's way.
void UseHardLinksForBackups(bool use);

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
// blocks, through a ReplacingFile: the target is replaced only by Close, and
// only when every write succeeded; a sink dropped without Close leaves the
// target as it was.  A sink that was never opened keeps everything in memory
// (Buffer()).
class OutputSink {
 public:
  OutputSink() = default;
  ~OutputSink() = default;
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  WriteResult Open(const std::string& path, bool keepBackup = false);
  bool IsOpen() const { return file_.IsOpen(); }
  void Write(std::string_view s) {
    buf_.append(s);
    if (buf_.size() >= kFlushAt) Flush();
  }
  void Write(char c) {
    buf_.push_back(c);
    if (buf_.size() >= kFlushAt) Flush();
  }
  // A large block: what the buffer holds, then the block straight to the
  // file without passing through the buffer (a sink never opened keeps it
  // in memory as Write does).
  void WriteThrough(std::string_view s);
  // Direct access to the buffer for formatting in place; call Commit after.
  std::string& Buffer() { return buf_; }
  const std::string& Buffer() const { return buf_; }
  void Commit() {
    if (buf_.size() >= kFlushAt) Flush();
  }
  // Flushes and replaces the target; the result tells whether every write
  // reached the file and the file took its place.
  WriteResult Close();
  // Abandons what was written: the target stays as it was.
  void Abort();
  bool Failed() const { return !file_.Status().ok(); }

 private:
  static constexpr size_t kFlushAt = 1 << 20;
  void Flush();
  ReplacingFile file_;
  std::string buf_;
};

}  // namespace qv
