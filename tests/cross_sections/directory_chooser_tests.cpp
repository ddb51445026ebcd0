// The directory chooser form, headless.
#include <gtest/gtest.h>

#include <filesystem>

#include "exchange/directory_chooser.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class DirectoryChooser : public ::testing::Test {
 protected:
  // Returns the listed entries in display order: the root, the open path, then the subdirectories.
  std::vector<std::string> Items() const { return form.DirectoryListBox1->Items(); }

  test::TempDir tmp;
  // Mixed-case names test the sort order; ".hidden" and file.txt must not be listed, and "c/deep"
  // gives "c" a child. The lambda returns true only so that it can run as a member initializer
  // before cwd and form.
  bool tree = [this] {
    for (const char* d : {"b", "A", "c", ".hidden", "c/deep"}) fs::create_directory(tmp.File(d));
    tmp.Write("file.txt", "");
    return true;
  }();
  test::ScopedCurrentDirectory cwd{tmp.path()};
  ScriptedHost host;
  TForm2 form{host};
};

TEST_F(DirectoryChooser, FormTable) {
  EXPECT_EQ(form.Self->Caption(), "目录选择");
  // The caption is stored in GBK, so it is converted before it is compared with the UTF-8 literal.
  EXPECT_EQ(GbkToUtf8(form.Button1->Caption()), U8(u8"确定"));
  EXPECT_EQ(form.Self->Width, 308);
  EXPECT_EQ(form.Self->Height, 312);
  EXPECT_FALSE(form.Self->Visible());
  EXPECT_EQ(form.Components().size(), 4u);
}

TEST_F(DirectoryChooser, StartsAtTheCurrentDirectoryAndListsItsTree) {
  ASSERT_EQ(form.Directory(), tmp.path());
  // The drive is the longest of the system's drives that holds it.
  std::string longest = "/";
  for (const auto& d : SystemDrives())
    if (tmp.path().rfind(d + "/", 0) == 0 && d.size() > longest.size()) longest = d;
  EXPECT_EQ(form.Drive(), longest);
  // The drive's root, the open directories down to the current one, then its
  // subdirectories by name (hidden ones and files left out).
  std::vector<std::string> items = Items();
  // sel is the index of the current directory's entry; the root and its ancestors come before it.
  int sel = form.DirectoryListBox1->ItemIndex();
  ASSERT_GE(sel, 0);
  EXPECT_EQ(items[0], form.Drive());
  EXPECT_EQ(items[sel], fs::path(tmp.path()).filename().string());
  // The expected children are exactly "A", "b", "c": the hidden directory and the file are left
  // out.
  EXPECT_EQ(std::vector<std::string>(items.begin() + sel + 1, items.end()),
            (std::vector<std::string>{"A", "b", "c"}));
  // The current entry counts as open and its children do not; each child sits one level deeper,
  // and the root is at level 0.
  EXPECT_TRUE(form.ItemOpen(sel));
  EXPECT_FALSE(form.ItemOpen(sel + 1));
  EXPECT_EQ(form.ItemLevel(sel + 1), form.ItemLevel(sel) + 1);
  EXPECT_EQ(form.ItemLevel(0), 0);
}

TEST_F(DirectoryChooser, OpeningItemsMovesTheCurrentDirectory) {
  int sel = form.DirectoryListBox1->ItemIndex();
  // sel+3 is "c", because the children "A", "b", "c" follow sel in that order.
  ASSERT_TRUE(form.OpenDirectoryItem(sel + 3));  // "c"
  EXPECT_EQ(form.Directory(), tmp.File("c"));
  // Opening an entry changes the process's current directory as well as the form's.
  EXPECT_EQ(CurrentDirectory(), tmp.File("c"));
  EXPECT_EQ(Items().back(), "deep");
  ASSERT_TRUE(form.OpenDirectoryItem(sel));  // back up to the temporary directory
  EXPECT_EQ(form.Directory(), tmp.path());
  EXPECT_TRUE(form.OpenDirectoryItem(0));
  EXPECT_EQ(form.Directory(), form.Drive());
  // Indexes outside the list are refused and leave the directory unchanged.
  EXPECT_FALSE(form.OpenDirectoryItem(-1));
  EXPECT_FALSE(form.OpenDirectoryItem(1000));
  // A plain file is refused; the directory stays at the drive root that was opened last.
  EXPECT_FALSE(form.SetDirectory(tmp.File("file.txt")));
  EXPECT_EQ(form.Directory(), form.Drive());
}

TEST_F(DirectoryChooser, DriveChangeShowsThatDrivesLastDirectory) {
  std::string drive = form.Drive();
  // Only tmp is passed, but "/" is still listed first and the drive on show is kept.
  form.SetDrives({tmp.path()});  // the root is always one of them
  EXPECT_EQ(form.Drive(), drive) << "a new list keeps the drive shown";
  EXPECT_EQ(form.DriveComboBox1->Items, (std::vector<std::string>{"/", tmp.path()}));
  form.DriveComboBox1->UserSelect(1);
  EXPECT_EQ(form.Drive(), tmp.path());
  EXPECT_EQ(form.Directory(), tmp.path());
  // On the tmp drive the root entry is the full drive path, followed directly by its children.
  EXPECT_EQ(Items(), (std::vector<std::string>{tmp.path(), "A", "b", "c"}));
  ASSERT_TRUE(form.SetDirectory(tmp.File("c")));
  // After moving into "c", the list holds the root, "c", then its child "deep".
  EXPECT_EQ(Items(), (std::vector<std::string>{tmp.path(), "c", "deep"}));

  // Each drive remembers the directory last shown on it: "/" goes back to tmp, and tmp goes back
  // to "c".
  form.DriveComboBox1->UserSelect(0);  // back to the directory last shown on "/"
  EXPECT_EQ(form.Directory(), tmp.path());
  EXPECT_EQ(CurrentDirectory(), tmp.path());
  EXPECT_EQ(Items().front(), "/");
  form.DriveComboBox1->UserSelect(1);
  EXPECT_EQ(form.Directory(), tmp.File("c"));
  EXPECT_EQ(CurrentDirectory(), tmp.File("c"));
  EXPECT_TRUE(host.exceptions.empty());
}

TEST_F(DirectoryChooser, ModalResults) {
  // BeginModal shows the form and resets ModalResult. Clicking "确定" gives mrOk and the close box
  // gives mrCancel, and both hide the form.
  form.BeginModal();
  EXPECT_TRUE(form.Self->Visible());
  EXPECT_EQ(form.ModalResult, mrNone);
  form.Button1->Click();
  EXPECT_EQ(form.ModalResult, mrOk);
  EXPECT_FALSE(form.Self->Visible());
  form.BeginModal();
  form.CloseBox();
  EXPECT_EQ(form.ModalResult, mrCancel);
  EXPECT_FALSE(form.Self->Visible());
}

TEST_F(DirectoryChooser, ADirectoryThatWentAwayGivesWayToItsParent) {
  ASSERT_TRUE(form.SetDirectory(tmp.File("c/deep")));
  // The chosen directory is deleted while the form is hidden; BeginModal then falls back to its
  // parent "c", which now has no children.
  fs::remove(tmp.File("c/deep"));
  form.BeginModal();
  EXPECT_EQ(form.Directory(), tmp.File("c"));
  EXPECT_EQ(Items().back(), "c");
}

TEST(MountTable, RootAndMountPointsWithoutKernelFileSystems) {
  // The table mixes kernel file systems, an octal-escaped space, a trailing slash, a duplicate
  // line and a malformed line.
  const char* table =
      "/dev/sda1 / ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "sysfs /sys sysfs rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "/dev/sdb1 /run/media/me/USB\\040STICK vfat rw 0 0\n"
      "/dev/sda2 /home/ ext4 rw 0 0\n"
      "/dev/sda3 /data ext4 rw 0 0\n"
      "/dev/sda3 /data ext4 rw 0 0\n"
      "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
      "devpts /dev/pts devpts rw 0 0\n"
      "broken\n";
  // Kernel file systems (proc, sysfs, tmpfs, cgroup2, devpts) are dropped, "\040" becomes a space,
  // "/home/" loses its slash, "/data" appears once, "broken" is skipped, and the result is sorted.
  EXPECT_EQ(MountPointsFromTable(table),
            (std::vector<std::string>{"/", "/data", "/home", "/run/media/me/USB STICK"}));
  // An empty table still gives the root.
  EXPECT_EQ(MountPointsFromTable(""), std::vector<std::string>{"/"});
  std::vector<std::string> drives = SystemDrives();
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(drives.front(), "/");
}

}  // namespace
}  // namespace qv
