#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <vector>

namespace qv {

namespace {

// Writes all bytes, resuming after interruptions and short writes; 0 or the
// errno of the failed write.
int WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

// Flushes a file to the disk; file systems that cannot flush are taken as
// flushed.
int SyncFile(int fd) {
  if (::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP) return 0;
  return errno;
}

std::atomic<uint64_t>& NameSequence() {
  static std::atomic<uint64_t> next{[] {
    std::random_device rd;
    return (uint64_t(rd()) << 32) ^ rd() ^ uint64_t(::getpid()) << 16;
  }()};
  return next;
}

}  // namespace

ReadResult ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {ReadFault::Open, errno};
  // A folder, device or FIFO is refused before it is opened: opening a FIFO
  // would wait for a writer, reading a device might never end.
  if (!S_ISREG(st.st_mode)) return {ReadFault::NotAFile, S_ISDIR(st.st_mode) ? EISDIR : ENODEV};
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {ReadFault::Open, errno};
  ReadResult r;
  if (::fstat(fd, &st) != 0) {
    r = {ReadFault::Read, errno};
  } else if (!S_ISREG(st.st_mode)) {  // replaced since it was looked at
    r = {ReadFault::NotAFile, S_ISDIR(st.st_mode) ? EISDIR : ENODEV};
  } else {
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        r = {ReadFault::Read, errno};
        break;
      }
      if (n == 0) break;
      bytes.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  if (!r) bytes.clear();
  return r;
}

std::string ReadFailureMessage(const std::string& path, const ReadResult& r) {
  switch (r.fault) {
    case ReadFault::None: return {};
    case ReadFault::Open:
      return (r.error == ENOENT ? "文件不存在: " : "无法打开文件: ") + path;
    case ReadFault::NotAFile:
      return (r.error == EISDIR ? "所选的是文件夹, 不是文件: "
                                : "所选的不是普通文件 (设备或管道), 没有读取: ") +
             path;
    case ReadFault::Read: return "读取文件出错: " + path;
  }
  return {};
}

std::string WriteFailureMessage(const std::string& path, const WriteResult& r) {
  std::string why;
  switch (r.fault) {
    case WriteFault::None: return {};
    case WriteFault::Folder: why = "这是一个文件夹"; break;
    case WriteFault::Link: why = "这是一个符号链接, 不通过它写入"; break;
    case WriteFault::Special: why = "这不是普通文件 (设备或管道)"; break;
    case WriteFault::ReadOnly: why = "文件是只读的"; break;
    case WriteFault::NoFolder: why = "所在的文件夹不存在或无法访问"; break;
    case WriteFault::Create:
      why = (r.error == EACCES || r.error == EPERM || r.error == EROFS)
                ? "没有在所在文件夹中写入的权限"
                : "无法在所在文件夹中创建文件";
      break;
    case WriteFault::Write:
      why = (r.error == ENOSPC || r.error == EDQUOT) ? "磁盘空间不足"
            : r.error == EFBIG                       ? "文件超过允许的大小"
                                                     : "写入磁盘出错";
      break;
    case WriteFault::Backup: why = "无法建立备份文件 " + BackupName(path); break;
    case WriteFault::Replace: why = "无法替换原文件"; break;
  }
  return "无法保存文件: " + path + "\r\n" + why +
         (r.existed ? ", 原文件没有改变。" : ", 没有写入文件。");
}

std::string BackupName(const std::string& path) { return path + ".BAK"; }

namespace {

// A temporary name is "." + the target's name (or "qv" for a long one) + "."
// + ten digits of base 32 + ".tmp".
constexpr size_t kNameDigits = 10;
constexpr char kTemporarySuffix[] = ".tmp";

std::string_view TemporaryStem(std::string_view base) {
  return base.size() <= 64 ? base : std::string_view("qv");
}

bool IsNameDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'v'); }

// Whether name is one that TemporaryName makes for the target base.
bool IsTemporaryNameOf(std::string_view name, std::string_view base) {
  const std::string_view stem = TemporaryStem(base);
  const std::string_view suffix = kTemporarySuffix;
  if (name.size() != 1 + stem.size() + 1 + kNameDigits + suffix.size()) return false;
  if (name[0] != '.' || name.substr(1, stem.size()) != stem || name[1 + stem.size()] != '.')
    return false;
  const std::string_view digits = name.substr(2 + stem.size(), kNameDigits);
  return std::all_of(digits.begin(), digits.end(), IsNameDigit) &&
         name.substr(name.size() - suffix.size()) == suffix;
}

// The backup's name in the making: a temporary name with ".BAK" before its
// end, which is no temporary name of any target, so that no writer takes it
// for a temporary file left behind.
std::string BackupHolderName(std::string_view base, uint64_t n) {
  std::string name = TemporaryName(base, n);
  name.insert(name.size() - std::strlen(kTemporarySuffix), ".BAK");
  return name;
}

}  // namespace

std::string TemporaryName(std::string_view base, uint64_t n) {
  // splitmix64: neighbouring numbers give unrelated names.
  uint64_t z = n + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
  std::string name = ".";
  name += TemporaryStem(base);
  name += '.';
  for (size_t i = 0; i < kNameDigits; ++i, z >>= 5) name += kDigits[z & 31];
  name += kTemporarySuffix;
  return name;
}

void SetTemporaryNameSequence(uint64_t next) { NameSequence().store(next); }

namespace {
std::atomic<bool> g_hardLinks{true};

std::atomic<bool> g_madeHookSet{false};
std::mutex g_madeHookMutex;
std::function<void()> g_madeHook;

void RunTemporaryMadeHook() {
  if (!g_madeHookSet.load(std::memory_order_relaxed) || !g_madeHookSet.exchange(false)) return;
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(g_madeHookMutex);
    hook = std::move(g_madeHook);
    g_madeHook = nullptr;
  }
  if (hook) hook();
}

// Temporary files that are held, and the removal of those left behind.
//
// A writer holds its temporary file by an exclusive flock on the open file
// from just after making it until its name is gone (renamed over the target,
// or removed).  The kernel lets go of the lock when the last descriptor of
// the file is closed, so also when the writer is killed.  Each replacement
// removes the temporaries of its target that nobody holds: those left by
// writers that were killed.
//
// A temporary is made (open with O_EXCL) before it can be locked, so for a
// moment it exists unheld, just like one left behind.  Both sides make that
// moment safe, without any timing:
// - the remover removes a name only while it holds the file's lock itself,
//   and only after checking, under the lock, that the name still names the
//   file it locked;
// - the writer uses its new file only if, once it holds the lock, the name
//   still names it.  When it cannot take the lock (a remover holds it and is
//   about to remove the name) or the name is gone (a remover took the lock
//   first and removed it), it drops the file unwritten and makes another
//   under a new name.
// A remover can hold the lock only before the writer takes it or after the
// writer let go.  In the first case the writer finds the lock taken or the
// name gone and starts over; in the second the name is gone already, and the
// remover's check under the lock fails.  So no temporary is removed once its
// writer has begun to use it, and the target's own name is never removed.
// A flock belongs to the open file, not to the process: two writers in one
// program are kept apart as two in different programs are.  A file system
// without locks refuses the writer's lock and the remover's alike: there
// nothing is removed.
enum class Hold { Held, Taken, NoLocks };

Hold TryHold(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Hold::Held;
    if (errno != EINTR) return errno == EWOULDBLOCK ? Hold::Taken : Hold::NoLocks;
  }
}

// Whether name in the folder dir is (still) the regular file open as fd.
bool NamesOpenFile(int dir, const char* name, int fd) {
  struct stat open, named;
  return ::fstat(fd, &open) == 0 && S_ISREG(open.st_mode) &&
         ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

// Removes the name when it is a regular file that nobody holds; a folder, a
// link, a FIFO or a held file is left, and so is anything that cannot be
// removed.
void RemoveIfUnheld(int dir, const char* name) {
  struct stat st;
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return;
  // A name changed since into a link or a FIFO is neither followed nor
  // waited on.  A lock needs only an open file, for reading or for writing.
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::openat(dir, name, O_RDONLY | flags);
  if (fd < 0 && errno == EACCES) fd = ::openat(dir, name, O_WRONLY | flags);
  if (fd < 0) return;
  if (TryHold(fd) == Hold::Held && NamesOpenFile(dir, name, fd)) (void)::unlinkat(dir, name, 0);
  ::close(fd);
}

// Removes the temporary files of the target base, in the open folder dir,
// that no writer holds, except own; only names TemporaryName makes for that
// target are looked at.
void RemoveDeadTemporaries(int dir, const std::string& base, const std::string& own) {
  const int listed = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* folder = ::fdopendir(listed);
  if (!folder) {
    ::close(listed);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(folder)) {
    if (e->d_type == DT_DIR || e->d_type == DT_LNK) continue;
    if (e->d_name != own && IsTemporaryNameOf(e->d_name, base)) names.emplace_back(e->d_name);
  }
  ::closedir(folder);
  for (const std::string& name : names) RemoveIfUnheld(dir, name.c_str());
}

}  // namespace

void OnNextTemporaryMade(std::function<void()> f) {
  std::lock_guard<std::mutex> lock(g_madeHookMutex);
  g_madeHook = std::move(f);
  g_madeHookSet = static_cast<bool>(g_madeHook);
}

void UseHardLinksForBackups(bool use) { g_hardLinks = use; }

WriteResult ReplacingFile::Open(const std::string& path, bool keepBackup) {
  Abort();
  status_ = {};
  written_ = queued_ = 0;
  keepBackup_ = keepBackup;
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  base_ = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base_.empty() || base_ == "." || base_ == "..") {
    status_ = {WriteFault::Folder, EISDIR};
    return status_;
  }
  dir_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_ < 0) {
    Fail(WriteFault::NoFolder, errno);
    return status_;
  }
  struct stat st;
  exists_ = ::fstatat(dir_, base_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists_ && errno != ENOENT) {
    Fail(WriteFault::NoFolder, errno);
    return status_;
  }
  if (exists_) {
    if (S_ISDIR(st.st_mode)) return Fail(WriteFault::Folder, EISDIR), status_;
    if (S_ISLNK(st.st_mode)) return Fail(WriteFault::Link, ELOOP), status_;
    if (!S_ISREG(st.st_mode)) return Fail(WriteFault::Special, ENODEV), status_;
    status_.existed = true;
    // A file without any write permission is read-only even for the
    // administrator, who could otherwise replace it.
    if ((st.st_mode & 0222) == 0 || ::faccessat(dir_, base_.c_str(), W_OK, AT_EACCESS) != 0)
      return Fail(WriteFault::ReadOnly, EACCES), status_;
    mode_ = st.st_mode & 0777;
    if (keepBackup_) {
      struct stat bak;
      const std::string bakName = base_ + ".BAK";
      if (::fstatat(dir_, bakName.c_str(), &bak, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(bak.st_mode))
        return Fail(WriteFault::Backup, EISDIR), status_;
    }
  }
  // A new file gets the mode the user's umask gives; a replaced one its own.
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    std::string name = TemporaryName(base_, NameSequence().fetch_add(1));
    const int fd =
        ::openat(dir_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = errno;
      continue;
    }
    RunTemporaryMadeHook();
    // Held and still under its name: ours.  Otherwise another writer took it
    // for one left behind before it was held (see "Temporary files that are
    // held" above): it is dropped unwritten, and removed unless that writer
    // did so already.
    const Hold hold = TryHold(fd);
    if (hold == Hold::NoLocks || (hold == Hold::Held && NamesOpenFile(dir_, name.c_str(), fd))) {
      fd_ = fd;
      temp_ = std::move(name);
      break;
    }
    if (hold == Hold::Taken && NamesOpenFile(dir_, name.c_str(), fd))
      (void)::unlinkat(dir_, name.c_str(), 0);
    ::close(fd);
  }
  if (fd_ < 0) return Fail(WriteFault::Create, error), status_;
  // Best effort: a file system without modes (a FAT memory stick) refuses.
  if (exists_) (void)::fchmod(fd_, mode_);
  RemoveDeadTemporaries(dir_, base_, temp_);
  return status_;
}

bool ReplacingFile::Write(const void* data, size_t size) {
  if (!status_) return false;
  if (fd_ < 0) {
    Fail(WriteFault::Create, EBADF);
    return false;
  }
  if (int e = WriteAll(fd_, data, size)) {
    Fail(WriteFault::Write, e);
    return false;
  }
  written_ += size;
#ifdef __linux__
  // A large file starts on its way to the disk while the rest is still
  // being written, so the flush of Commit waits only for the tail.  Only a
  // hint: the flush of Commit still decides.
  if (written_ - queued_ >= kQueueEvery) {
    (void)::sync_file_range(fd_, static_cast<off_t>(queued_),
                            static_cast<off_t>(written_ - queued_), SYNC_FILE_RANGE_WRITE);
    queued_ = written_;
  }
#endif
  return true;
}

WriteResult ReplacingFile::Commit() {
  if (!status_) return status_;
  if (fd_ < 0) return Fail(WriteFault::Create, EBADF), status_;
  if (int e = SyncFile(fd_)) return Fail(WriteFault::Write, e), status_;
  // The lock lasts while any descriptor of the file is open: a second one
  // keeps the temporary file held until its name is gone, while the first is
  // closed here, where a late write error shows.
  hold_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (hold_ < 0) return Fail(WriteFault::Write, errno), status_;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return Fail(WriteFault::Write, errno), status_;
  if (keepBackup_ && exists_) {
    WriteResult b = Backup();
    if (!b) return Fail(b.fault, b.error), status_;
  }
  if (::renameat(dir_, temp_.c_str(), dir_, base_.c_str()) != 0)
    return Fail(WriteFault::Replace, errno), status_;
  temp_.clear();
  // The names are in place; flushing the folder makes them last through a
  // power cut.  A folder that cannot be flushed changes nothing now.
  (void)SyncFile(dir_);
  Abort();
  return status_;
}

// The old target gets a second name (a hard link, or a flushed copy where
// the file system has no links), which then replaces the older backup in
// one rename.
WriteResult ReplacingFile::Backup() {
  std::string holder;
  int e = EEXIST;
  // ENOENT: another writer replaced the file between the lookup and the
  // link; its name holds that writer's file now.
  for (int attempt = 0; attempt < 100 && (e == EEXIST || e == ENOENT); ++attempt) {
    holder = BackupHolderName(base_, NameSequence().fetch_add(1));
    e = !g_hardLinks                                                  ? EPERM
        : ::linkat(dir_, base_.c_str(), dir_, holder.c_str(), 0) == 0 ? 0
                                                                      : errno;
  }
  if (e == EPERM || e == ENOTSUP || e == EOPNOTSUPP || e == EXDEV || e == EMLINK || e == ENOSYS) {
    int in = ::openat(dir_, base_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    int out = -1;
    e = in < 0 ? errno : 0;
    for (int attempt = 0; attempt < 100 && !e; ++attempt) {
      holder = BackupHolderName(base_, NameSequence().fetch_add(1));
      out = ::openat(dir_, holder.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     mode_);
      if (out >= 0) break;
      e = errno == EEXIST ? 0 : errno;
    }
    if (out < 0 && !e) e = EEXIST;
    char buf[1 << 16];
    while (!e && out >= 0) {
      ssize_t n = ::read(in, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        e = n < 0 ? errno : SyncFile(out);
        break;
      }
      e = WriteAll(out, buf, static_cast<size_t>(n));
    }
    if (out >= 0 && ::close(out) != 0 && !e) e = errno;
    if (in >= 0) ::close(in);
    if (e && out >= 0) ::unlinkat(dir_, holder.c_str(), 0);
  }
  if (e) return {WriteFault::Backup, e};
  const std::string bakName = base_ + ".BAK";
  if (::renameat(dir_, holder.c_str(), dir_, bakName.c_str()) != 0) {
    e = errno;
    ::unlinkat(dir_, holder.c_str(), 0);
    return {WriteFault::Backup, e};
  }
  // When the backup already was another name of the same file (a writer at
  // the same moment made it), the rename leaves both names: drop ours.
  ::unlinkat(dir_, holder.c_str(), 0);
  return {};
}

void ReplacingFile::Fail(WriteFault fault, int error) {
  if (status_) {
    status_.fault = fault;
    status_.error = error;
  }
  Abort();
}

void ReplacingFile::Abort() {
  // The name goes first, while the file is still held.
  if (!temp_.empty() && dir_ >= 0) ::unlinkat(dir_, temp_.c_str(), 0);
  temp_.clear();
  for (int* fd : {&fd_, &hold_, &dir_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

WriteResult ReplaceFile(const std::string& path, std::string_view bytes, bool keepBackup) {
  ReplacingFile f;
  if (WriteResult r = f.Open(path, keepBackup); !r) return r;
  f.Write(bytes);
  return f.Commit();
}

std::string PathJoin(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::string CurrentDirectory() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  return ec ? std::string() : p.string();
}

bool SetCurrentDirectory(const std::string& dir) { return ::chdir(dir.c_str()) == 0; }

int32_t BinaryReader::Int32() {
  uint8_t b[4];
  Bytes(b, 4);
  return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                              uint32_t(b[3]) << 24);
}

double BinaryReader::Double() {
  uint8_t b[8];
  Bytes(b, 8);
  uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = u << 8 | b[i];
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}

void BinaryReader::Bytes(void* out, size_t n) {
  if (n == 0) return;
  if (!Has(n)) {
    failed_ = true;
    std::memset(out, 0, n);
    return;
  }
  std::memcpy(out, data_ + pos_, n);
  pos_ += n;
}

void BinaryReader::Skip(size_t n) {
  if (!Has(n)) {
    failed_ = true;
    return;
  }
  pos_ += n;
}

void BinaryWriter::Int32(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  char b[4] = {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
  buf_.append(b, 4);
}

void BinaryWriter::Double(double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  char b[8];
  for (int i = 0; i < 8; ++i) b[i] = char(u >> (8 * i));
  buf_.append(b, 8);
}

void BinaryWriter::Bytes(const void* p, size_t n) { buf_.append(static_cast<const char*>(p), n); }

bool BinaryWriter::PatchInt32(size_t offset, int32_t v) {
  if (offset > buf_.size() || buf_.size() - offset < 4) return false;
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) buf_[offset + i] = char(u >> (8 * i));
  return true;
}

WriteResult OutputSink::Open(const std::string& path, bool keepBackup) {
  buf_.clear();
  return file_.Open(path, keepBackup);
}

void OutputSink::WriteThrough(std::string_view s) {
  if (!file_.IsOpen()) return Write(s);
  Flush();
  file_.Write(s);
}
void OutputSink::Flush() {
  if (!file_.IsOpen()) {
    // Never opened: the sink keeps everything in memory.  A failed open or
    // write drops it.
    if (!file_.Status().ok()) buf_.clear();
    return;
  }
  file_.Write(buf_);
  buf_.clear();
}

WriteResult OutputSink::Close() {
  Flush();
  return file_.Commit();
}

void OutputSink::Abort() {
  buf_.clear();
  file_.Abort();
}

}  // namespace qv
