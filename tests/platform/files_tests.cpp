// Files: whole-file reads of regular files, the safe replacement of a file
// and its backup under failures, kills and concurrent writers, the binary reader and
// writer, the output sink and string lists.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "platform/components.h"
#include "platform/files.h"
#include "support/test_support.h"

namespace qv {
namespace {

using test::FolderNames;
using test::TempDir;

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

mode_t CurrentUmask() {
  mode_t m = ::umask(022);
  ::umask(m);
  return m;
}

TEST(Files, ReplacesWholeFilesAndReadsOnlyRegularFiles) {
  TempDir d;
  std::string bytes;
  EXPECT_EQ(ReadWholeFile(d.File("none"), bytes).fault, ReadFault::Open);
  ASSERT_TRUE(ReplaceFile(d.File("f"), std::string("a\0b", 3)));
  ASSERT_TRUE(ReadWholeFile(d.File("f"), bytes));
  EXPECT_EQ(bytes, std::string("a\0b", 3));
  EXPECT_EQ(ModeOf(d.File("f")) & 0777, 0666 & ~CurrentUmask());  // a new file: the umask's mode
  ASSERT_TRUE(ReplaceFile(d.File("f"), "new"));
  EXPECT_EQ(d.Read("f"), "new");
  EXPECT_EQ(FolderNames(d.path()), std::set<std::string>{"f"});  // no temporary file left

  // A folder, a FIFO (which would wait for a writer) and a device are
  // refused without reading.
  ASSERT_EQ(::mkfifo(d.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(d.File("sub").c_str(), 0700), 0);
  for (const std::string& path : {d.File("fifo"), d.File("sub"), std::string("/dev/zero")}) {
    bytes = "x";
    ReadResult r = ReadWholeFile(path, bytes);
    EXPECT_EQ(r.fault, ReadFault::NotAFile) << path;
    EXPECT_TRUE(bytes.empty());
    EXPECT_NE(ReadFailureMessage(path, r).find(path), std::string::npos);
  }
  TStringList l;
  EXPECT_EQ(l.LoadFromFile(d.File("fifo")).fault, ReadFault::NotAFile);
  EXPECT_EQ(PathJoin("a", "b"), "a/b");
  EXPECT_EQ(PathJoin("a/", "b"), "a/b");
  EXPECT_EQ(PathJoin("", "b"), "b");
}

TEST(Files, ReplacedFileKeepsItsMode) {
  TempDir d;
  for (mode_t mode : {0640, 0600, 0664, 0755}) {
    d.Write("m", "old");
    ASSERT_EQ(::chmod(d.File("m").c_str(), mode), 0);
    ASSERT_TRUE(ReplaceFile(d.File("m"), "new", /*keepBackup=*/true));
    EXPECT_EQ(ModeOf(d.File("m")) & 0777, mode);
    EXPECT_EQ(ModeOf(d.File("m.BAK")) & 0777, mode);
    EXPECT_EQ(d.Read("m"), "new");
  }
}

// Targets that are refused before anything is written: each stays as it was
// and nothing is left in the folder.
TEST(Files, RefusesFoldersLinksDevicesAndReadOnlyFiles) {
  TempDir d;
  TempDir outside;
  outside.Write("secret", "keep");
  ASSERT_EQ(::mkdir(d.File("folder").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(outside.File("secret").c_str(), d.File("link").c_str()), 0);
  ASSERT_EQ(::mkfifo(d.File("fifo").c_str(), 0600), 0);
  d.Write("readonly", "old");
  ASSERT_EQ(::chmod(d.File("readonly").c_str(), 0444), 0);
  const std::set<std::string> before = FolderNames(d.path());
  // Only the read-only file is an ordinary file that was there before.
  const struct {
    std::string path;
    WriteFault fault;
    bool existed;
  } cases[] = {
      {d.File("folder"), WriteFault::Folder, false},  {d.File("link"), WriteFault::Link, false},
      {d.File("fifo"), WriteFault::Special, false},   {d.File("readonly"), WriteFault::ReadOnly, true},
      {d.File("none/f"), WriteFault::NoFolder, false}, {d.path() + "/", WriteFault::Folder, false},
  };
  for (const auto& c : cases) {
    for (bool backup : {false, true}) {
      WriteResult r = ReplaceFile(c.path, "new", backup);
      EXPECT_EQ(r.fault, c.fault) << c.path;
      EXPECT_EQ(r.existed, c.existed) << c.path;
      EXPECT_NE(WriteFailureMessage(c.path, r).find(c.path), std::string::npos);
    }
  }
  EXPECT_EQ(FolderNames(d.path()), before);
  EXPECT_EQ(d.Read("readonly"), "old");
  EXPECT_EQ(outside.Read("secret"), "keep");
  EXPECT_TRUE(S_ISLNK(ModeOf(d.File("link"))));
}

// The message names the file and the reason, and says what became of the
// file: an ordinary file that was there did not change; otherwise (a new file,
// a folder, a link or a device of that name) no file was written.
TEST(Files, FailureMessageSaysWhetherTheFileWasLeftOrNothingWasWritten) {
  const struct {
    WriteResult result;
    const char* message;
  } cases[] = {
      {{WriteFault::Write, ENOSPC, true}, "无法保存文件: d/p.qvr\r\n磁盘空间不足, 原文件没有改变。"},
      {{WriteFault::Write, ENOSPC, false}, "无法保存文件: d/p.qvr\r\n磁盘空间不足, 没有写入文件。"},
      {{WriteFault::ReadOnly, EACCES, true}, "无法保存文件: d/p.qvr\r\n文件是只读的, 原文件没有改变。"},
      {{WriteFault::Backup, EIO, true},
       "无法保存文件: d/p.qvr\r\n无法建立备份文件 d/p.qvr.BAK, 原文件没有改变。"},
      {{WriteFault::Folder, EISDIR, false}, "无法保存文件: d/p.qvr\r\n这是一个文件夹, 没有写入文件。"},
      {{WriteFault::Link, ELOOP, false},
       "无法保存文件: d/p.qvr\r\n这是一个符号链接, 不通过它写入, 没有写入文件。"},
      {{WriteFault::Create, EACCES, false},
       "无法保存文件: d/p.qvr\r\n没有在所在文件夹中写入的权限, 没有写入文件。"},
  };
  for (const auto& c : cases) EXPECT_EQ(WriteFailureMessage("d/p.qvr", c.result), c.message);
  EXPECT_EQ(WriteFailureMessage("d/p.qvr", {}), "");
}

// A folder and a symbolic link where the temporary file is to be made: the
// next unique name is taken, nothing is written through the link.
TEST(Files, TemporaryNameNeverFollowsALink) {
  TempDir d;
  TempDir outside;
  outside.Write("secret", "keep");
  SetTemporaryNameSequence(1000);
  ASSERT_EQ(::mkdir(d.File(TemporaryName("f", 1000)).c_str(), 0700), 0);
  ASSERT_EQ(::symlink(outside.File("secret").c_str(), d.File(TemporaryName("f", 1001)).c_str()), 0);
  ASSERT_EQ(::symlink(outside.File("none").c_str(), d.File(TemporaryName("f", 1002)).c_str()), 0);
  const std::set<std::string> before = FolderNames(d.path());
  ASSERT_TRUE(ReplaceFile(d.File("f"), "new"));
  EXPECT_EQ(d.Read("f"), "new");
  EXPECT_EQ(outside.Read("secret"), "keep");
  EXPECT_EQ(FolderNames(outside.path()), std::set<std::string>{"secret"});
  std::set<std::string> after = before;
  after.insert("f");
  EXPECT_EQ(FolderNames(d.path()), after);
}

TEST(Files, BackupIsTheWholeNamePlusBak) {
  EXPECT_EQ(BackupName("d/survey.qvr"), "d/survey.qvr.BAK");
  EXPECT_EQ(BackupName("survey.txt"), "survey.txt.BAK");
  TempDir d;
  // No file yet: nothing to keep, an older backup stays.
  d.Write("p.dxf.BAK", "oldest");
  ASSERT_TRUE(ReplaceFile(d.File("p.dxf"), "first", true));
  EXPECT_EQ(d.Read("p.dxf.BAK"), "oldest");
  ASSERT_TRUE(ReplaceFile(d.File("p.dxf"), "second", true));
  EXPECT_EQ(d.Read("p.dxf"), "second");
  EXPECT_EQ(d.Read("p.dxf.BAK"), "first");
  ASSERT_TRUE(ReplaceFile(d.File("p.dxf"), "third", false));
  EXPECT_EQ(d.Read("p.dxf.BAK"), "first");
  EXPECT_EQ(FolderNames(d.path()), (std::set<std::string>{"p.dxf", "p.dxf.BAK"}));
  // A folder in the backup's place: refused before the file is touched.
  ASSERT_EQ(::mkdir(d.File("q.BAK").c_str(), 0700), 0);
  d.Write("q", "old");
  EXPECT_EQ(ReplaceFile(d.File("q"), "new", true).fault, WriteFault::Backup);
  EXPECT_EQ(d.Read("q"), "old");
}

// A full disk (a file-size limit): the target and its older backup stay, no
// temporary file is left, and the failure is reported.  The same where the
// backup is a copy (a file system without hard links) that does not fit.
class FullDisk : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { UseHardLinksForBackups(GetParam()); }
  void TearDown() override { UseHardLinksForBackups(true); }
};
INSTANTIATE_TEST_SUITE_P(Files, FullDisk, ::testing::Bool());

TEST_P(FullDisk, LeavesTargetAndBackup) {
  const bool links = GetParam();
  TempDir d;
  const std::string old(96 << 10, 'o');  // beyond the limit: a copy of it does not fit
  d.Write("t", old);
  ASSERT_EQ(::chmod(d.File("t").c_str(), 0640), 0);
  d.Write("t.BAK", "older");
  const std::string big(256 << 10, 'n');
  EXPECT_TRUE(test::InChildWithFileSizeLimit(64 << 10, [&] {
    WriteResult r = ReplaceFile(d.File("t"), big, true);
    OutputSink sink;
    const bool opened = bool(sink.Open(d.File("t"), true));
    sink.Write(big);
    WriteResult s = sink.Close();
    // A small new content fits, but without links its backup does not.
    WriteResult small = links ? WriteResult{} : ReplaceFile(d.File("t"), "new", true);
    // A new file that does not fit: nothing was written.
    WriteResult fresh = ReplaceFile(d.File("fresh"), big, true);
    return r.fault == WriteFault::Write && r.error == EFBIG && r.existed && opened &&
           s.fault == WriteFault::Write && s.existed &&
           (links || (small.fault == WriteFault::Backup && small.existed)) &&
           WriteFailureMessage(d.File("t"), r).find(d.File("t")) != std::string::npos &&
           fresh.fault == WriteFault::Write && !fresh.existed;
  }));
  EXPECT_EQ(d.Read("t"), old);
  EXPECT_EQ(d.Read("t.BAK"), "older");
  EXPECT_EQ(FolderNames(d.path()), (std::set<std::string>{"t", "t.BAK"}));
  // With room, the backup is the whole old file with its mode.
  ASSERT_TRUE(ReplaceFile(d.File("t"), "new", true));
  EXPECT_EQ(d.Read("t.BAK"), old);
  EXPECT_EQ(ModeOf(d.File("t.BAK")) & 0777, 0640u);
  EXPECT_EQ(ModeOf(d.File("t")) & 0777, 0640u);
}

// A writer killed part way: the target and the older backup are untouched.
TEST(Files, KilledWriteLeavesTargetAndBackup) {
  TempDir d;
  d.Write("t", "old");
  d.Write("t.BAK", "older");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    OutputSink sink;
    if (!sink.Open(d.File("t"), true)) ::_exit(1);
    sink.Write(std::string(3 << 20, 'n'));  // reaches the temporary file
    (void)!::write(ready[1], "r", 1);
    for (;;) ::pause();
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(d.Read("t"), "old");
  EXPECT_EQ(d.Read("t.BAK"), "older");
}

// The name that appeared in the folder since before (one temporary file).
std::string NewName(const std::string& dir, const std::set<std::string>& before) {
  std::string added;
  for (const std::string& name : FolderNames(dir))
    if (!before.count(name)) added = name;
  return added;
}

// A writer in a child process: it has made its temporary file for the
// target and written to it, and waits there until it is killed (at the
// latest when the writer object goes).
class ChildWriter {
 public:
  ChildWriter(const TempDir& d, const std::string& target) {
    const std::set<std::string> before = FolderNames(d.path());
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ReplacingFile f;
      if (!f.Open(d.File(target)) || !f.Write(std::string(64 << 10, 'n'))) ::_exit(1);
      (void)!::write(ready[1], "r", 1);
      for (;;) ::pause();
    }
    char c = 0;
    if (pid_ > 0 && ::read(ready[0], &c, 1) == 1) temp_ = NewName(d.path(), before);
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~ChildWriter() { Kill(); }
  ChildWriter(const ChildWriter&) = delete;
  ChildWriter& operator=(const ChildWriter&) = delete;
  // The temporary file the child made ("" when it could not start).
  const std::string& temp() const { return temp_; }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string temp_;
};

// A killed writer leaves its temporary file; the next save of that file
// removes it, but not a temporary that a live writer holds (in another
// process or in this one), and no name that is not a temporary of that file.
TEST(Files, NextSaveRemovesTheTemporariesKilledWritersLeft) {
  TempDir d;
  TempDir outside;
  outside.Write("secret", "keep");
  d.Write("t", "old");
  ChildWriter killed1(d, "t"), killed2(d, "t"), otherFile(d, "u"), live(d, "t");
  for (const ChildWriter* w : {&killed1, &killed2, &otherFile, &live})
    ASSERT_TRUE(w->temp().rfind(w == &otherFile ? ".u." : ".t.", 0) == 0) << w->temp();
  ReplacingFile held;  // made while the others run: it removes none of theirs
  const std::set<std::string> beforeHeld = FolderNames(d.path());
  ASSERT_TRUE(held.Open(d.File("t")));
  ASSERT_TRUE(held.Write("held"));
  const std::string heldTemp = NewName(d.path(), beforeHeld);
  EXPECT_EQ(FolderNames(d.path()).size(), beforeHeld.size() + 1);
  killed1.Kill();
  killed2.Kill();
  otherFile.Kill();
  // What a killed writer leaves: the target as it was, and its temporary.
  EXPECT_EQ(d.Read("t"), "old");
  EXPECT_EQ(FolderNames(d.path()).count(killed1.temp()), 1u);

  // Names that are no temporary of "t": kept whatever they are.
  const std::string digits = TemporaryName("t", 5).substr(3, 10);
  ASSERT_EQ(::mkdir(d.File(TemporaryName("t", 1)).c_str(), 0700), 0);
  ASSERT_EQ(::symlink(outside.File("secret").c_str(), d.File(TemporaryName("t", 2)).c_str()), 0);
  for (const std::string& name : std::vector<std::string>{
           TemporaryName("t.BAK", 3), TemporaryName("tt", 4), ".t." + digits + ".BAK.tmp",
        ".t." + digits.substr(1) + ".tmp", ".t." + digits + "w.tmp", ".t.ABCDEFGHIJ.tmp",
           ".t." + digits + ".tm", "t." + digits + ".tmp", "t.tmp", "x.dxf"})
    d.Write(name, "other");
  std::set<std::string> after = FolderNames(d.path());
  after.erase(killed1.temp());
  after.erase(killed2.temp());

  ASSERT_TRUE(ReplaceFile(d.File("t"), "new"));
  EXPECT_EQ(d.Read("t"), "new");
  EXPECT_EQ(FolderNames(d.path()), after);
  EXPECT_EQ(outside.Read("secret"), "keep");
  // The held writers go on: the one here completes its file.
  ASSERT_TRUE(held.Commit());
  EXPECT_EQ(d.Read("t"), "held");
  // Once the other one is killed too, the next save removes its temporary.
  live.Kill();
  ASSERT_TRUE(ReplaceFile(d.File("t"), "last", /*keepBackup=*/true));
  after.erase(heldTemp);
  after.erase(live.temp());
  after.insert("t.BAK");
  EXPECT_EQ(FolderNames(d.path()), after);
  EXPECT_EQ(d.Read("t.BAK"), "held");
}

// The moment between the making of a temporary file and its lock, when
// another writer of the same file sees it unheld: that writer may take it
// for one left behind and remove it, or be holding it to do so; the new
// file is then dropped and another made, and both saves succeed.
TEST(Files, ATemporaryTakenBeforeItIsHeldIsMadeAgain) {
  TempDir d;
  const auto onlyTemporary = [&d] {
    std::string temp;
    for (const std::string& name : FolderNames(d.path()))
      if (name.rfind(".t.", 0) == 0) temp = name;
    return temp;
  };
  int holder = -1;
  const struct {
    const char* what;
    std::function<void()> meanwhile;
  } cases[] = {
      {"removed by another save",
       [&] {
         ASSERT_FALSE(onlyTemporary().empty());
         ASSERT_TRUE(ReplaceFile(d.File("t"), "other"));
         EXPECT_EQ(FolderNames(d.path()), std::set<std::string>{"t"});
       }},
      {"held by another writer",
       [&] {
         holder = ::open(d.File(onlyTemporary()).c_str(), O_RDONLY | O_CLOEXEC);
         ASSERT_GE(holder, 0);
         ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    d.Write("t", "old");
    bool ran = false;
    OnNextTemporaryMade([&] {
      ran = true;
      c.meanwhile();
    });
    EXPECT_TRUE(ReplaceFile(d.File("t"), "mine"));
    EXPECT_TRUE(ran);
    EXPECT_EQ(d.Read("t"), "mine");
    EXPECT_EQ(FolderNames(d.path()), std::set<std::string>{"t"});
    if (holder >= 0) ::close(holder);
    holder = -1;
  }
}

// Two writers of one file at once both succeed, and a reader meanwhile sees
// one whole version or the other, never a mixture or a short file.
TEST(Files, ConcurrentWritersNeverTearTheFile) {
  TempDir d;
  const size_t size = 128 << 10;
  ASSERT_TRUE(ReplaceFile(d.File("t"), std::string(size, 'a')));
  std::atomic<int> running{2};
  std::atomic<int> failures{0};
  auto writer = [&](char fill) {
    const std::string bytes(size, fill);
    for (int i = 0; i < 40; ++i)
      if (!ReplaceFile(d.File("t"), bytes, true)) ++failures;
    --running;
  };
  std::thread a(writer, 'a'), b(writer, 'b');
  int torn = 0, reads = 0;
  std::string bytes;
  while (running > 0 || reads == 0) {
    ++reads;
    if (!ReadWholeFile(d.File("t"), bytes) || bytes.size() != size ||
        bytes.find_first_not_of(bytes[0]) != std::string::npos)
      ++torn;
  }
  a.join();
  b.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(d.Read("t.BAK").size(), size);
  EXPECT_EQ(FolderNames(d.path()), (std::set<std::string>{"t", "t.BAK"}));
}

TEST(Files, BinaryReaderChecksEveryRead) {
  BinaryWriter w;
  w.Int32(-2);
  w.Double(1.5);
  w.Bytes("xy", 2);
  w.Zeros(2);
  EXPECT_TRUE(w.PatchInt32(0, 0x01020304));
  EXPECT_FALSE(w.PatchInt32(w.Size() - 3, 1));
  EXPECT_FALSE(w.PatchInt32(size_t(-1), 1));
  EXPECT_EQ(w.Data().substr(0, 4), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(w.Size(), 16u);

  BinaryReader r(w.Data());
  EXPECT_EQ(r.Int32(), 0x01020304);
  EXPECT_EQ(r.Double(), 1.5);
  char two[2];
  r.Bytes(two, 2);
  EXPECT_EQ(std::string(two, 2), "xy");
  EXPECT_TRUE(r.Has(2));
  EXPECT_FALSE(r.Has(3));
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(r.Int32(), 0);  // past the end: zeros, and the failure is kept
  EXPECT_TRUE(r.Failed());
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_EQ(r.Double(), 0.0);
  BinaryReader s(w.Data());
  s.Skip(17);
  EXPECT_TRUE(s.Failed());
}

TEST(Files, OutputSinkReplacesTheTargetOnlyOnClose) {
  TempDir d;
  d.Write("o", "old");
  {
    OutputSink dropped;
    ASSERT_TRUE(dropped.Open(d.File("o")));
    dropped.Write(std::string(3 << 20, 'z'));
  }  // never closed: the target stays
  EXPECT_EQ(d.Read("o"), "old");
  OutputSink out;
  ASSERT_TRUE(out.Open(d.File("o")));
  std::string big(3 << 20, 'z');
  out.Write(big);
  out.Write('!');
  EXPECT_EQ(d.Read("o"), "old");
  EXPECT_TRUE(out.Close());
  EXPECT_EQ(d.Read("o").size(), big.size() + 1);
  OutputSink aborted;
  ASSERT_TRUE(aborted.Open(d.File("o")));
  aborted.Write(big);
  aborted.Abort();
  EXPECT_EQ(d.Read("o").size(), big.size() + 1);
  EXPECT_EQ(FolderNames(d.path()), std::set<std::string>{"o"});
  OutputSink bad;
  EXPECT_EQ(bad.Open(d.File("no/dir/o")).fault, WriteFault::NoFolder);
  bad.Write("x");
  EXPECT_FALSE(bad.Close());
  OutputSink never;
  EXPECT_FALSE(never.Close());
}

TEST(Files, StringListLines) {
  TempDir d;
  d.Write("l", "a\r\nb\nc\rd");
  TStringList l;
  ASSERT_TRUE(l.LoadFromFile(d.File("l")));
  EXPECT_EQ(l.Lines, (std::vector<std::string>{"a", "b", "c", "d"}));
  ASSERT_TRUE(l.SaveToFile(d.File("m")));
  EXPECT_EQ(d.Read("m"), "a\r\nb\r\nc\r\nd\r\n");
  EXPECT_FALSE(l.LoadFromFile(d.File("none")));
}

}  // namespace
}  // namespace qv
