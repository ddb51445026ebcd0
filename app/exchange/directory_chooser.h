// The directory chooser "目录选择" (Form2): a drive list, the directory tree of
// the selected drive and an OK button.  The cross-section exports write into
// the directory it holds.  On this platform the "drives" are the file
// system's root and its mount points.
//
// Paths are native file-system bytes (UTF-8 here); the texts shown in the
// components are GBK like every other text of the program.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/form.h"

namespace qv {

const ComponentDef* Form2Definition(size_t& count);

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// Native path bytes from a text of the program and back.
std::string NativeFromText(std::string_view gbk);
std::string TextFromNative(std::string_view native);

// The mount points listed in a mount table (the text of /proc/self/mounts),
// without the kernel's own file systems, "/" first, then in name order.
std::vector<std::string> MountPointsFromTable(std::string_view table);
// The drives of this system: the root and the mount points that are
// directories.
std::vector<std::string> SystemDrives();

class TForm2 : public Form {
 public:
  // Builds the form from its table; the directory list starts at the
  // process's current directory.
  explicit TForm2(Host& host);

  TLabel* Self = nullptr;  // the form's own caption, size and visibility
  TComboBox* DriveComboBox1 = nullptr;
  TListBox* DirectoryListBox1 = nullptr;
  TButton* Button1 = nullptr;

  // ---- Events ----
  void DriveComboBox1Change();
  void Button1Click();

  // ---- Modal run (driven by the front end) ----
  int ModalResult = mrNone;
  // Starts a modal run: result mrNone, drives and directory list read anew,
  // the form shown.
  void BeginModal();
  // The close box: hides the form and ends the modal run with mrCancel.
  void CloseBox();

  // ---- The directory list (DirectoryListBox1) ----
  // The directory shown, without a final "/" except for the root.
  const std::string& Directory() const { return directory_; }
  // Shows dir (made absolute) and makes it the process's current directory;
  // false, with nothing changed, when it cannot be entered.
  bool SetDirectory(const std::string& dir);
  // What a double click on an item does: opens that directory.
  bool OpenDirectoryItem(int index);
  // Indent level of an item (the drive's root is 0) and whether it is one of
  // the open directories (the root down to the directory shown) rather than
  // a subdirectory of the directory shown.
  int ItemLevel(int index) const;
  bool ItemOpen(int index) const;

  // ---- The drive list (DriveComboBox1) ----
  const std::vector<std::string>& Drives() const { return drives_; }
  void SetDrives(std::vector<std::string> drives);
  void RefreshDrives() { SetDrives(SystemDrives()); }
  const std::string& Drive() const { return drive_; }
  // Sets the drive of the directory list: it shows the directory last shown
  // on that drive, or its root.
  void SetDrive(const std::string& drive);

 private:
  struct Entry {
    std::string path;
    int level;
    bool open;
  };
  // Reads dir's subdirectories and fills the list; no change of the current
  // directory.
  void Load(const std::string& dir);
  void SelectDriveItem();
  std::string DriveOf(const std::string& dir) const;

  std::string directory_;
  std::string drive_;
  std::vector<std::string> drives_;
  std::map<std::string, std::string> driveDirectory_;  // last directory per drive
  std::vector<Entry> entries_;
};

}  // namespace qv
