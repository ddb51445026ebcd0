// Files: whole-file reads and atomic writes, backups, the binary reader and
// writer, the output sink and string lists.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/components.h"
#include "platform/files.h"
#include "support/test_support.h"

namespace qv {
namespace {

using test::TempDir;

TEST(Files, WholeFilesAndAtomicWrites) {
  TempDir d;
  std::string bytes;
  EXPECT_FALSE(ReadWholeFile(d.File("none"), bytes));
  ASSERT_TRUE(WriteFileAtomically(d.File("f"), std::string("a\0b", 3)));
  ASSERT_TRUE(ReadWholeFile(d.File("f"), bytes));
  EXPECT_EQ(bytes, std::string("a\0b", 3));
  ASSERT_TRUE(WriteFileAtomically(d.File("f"), "new"));
  EXPECT_EQ(d.Read("f"), "new");
  EXPECT_FALSE(WriteFileAtomically(d.File("no/such/dir/f"), "x"));
  EXPECT_FALSE(FileExists(d.File("no/such/dir/f.tmp~")));
  EXPECT_EQ(PathJoin("a", "b"), "a/b");
  EXPECT_EQ(PathJoin("a/", "b"), "a/b");
  EXPECT_EQ(PathJoin("", "b"), "b");
}

TEST(Files, BackupInTheFilesOwnDirectory) {
  EXPECT_EQ(BackupName("d/p.dxf"), "d/p.BAK");
  EXPECT_EQ(BackupName("d.x/p"), "d.x/p.BAK");
  EXPECT_EQ(BackupName("p.tar.qvr"), "p.tar.BAK");
  TempDir d;
  EXPECT_TRUE(MakeBackup(d.File("p.dxf")));  // no file: nothing to keep
  d.Write("p.BAK", "older");
  d.Write("p.dxf", "current");
  ASSERT_TRUE(MakeBackup(d.File("p.dxf")));
  EXPECT_EQ(d.Read("p.BAK"), "current");
  EXPECT_FALSE(FileExists(d.File("p.dxf")));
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

TEST(Files, OutputSinkRemembersFailures) {
  TempDir d;
  OutputSink out;
  ASSERT_TRUE(out.Open(d.File("o")));
  std::string big(3 << 20, 'z');
  out.Write(big);
  out.Write('!');
  EXPECT_TRUE(out.Close());
  EXPECT_EQ(d.Read("o").size(), big.size() + 1);
  OutputSink bad;
  EXPECT_FALSE(bad.Open(d.File("no/dir/o")));
  bad.Write("x");
  EXPECT_FALSE(bad.Close());
  OutputSink full;
  if (full.Open("/dev/full")) {
    full.Write("x");
    EXPECT_FALSE(full.Close());
  }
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
