/*
 * Backs the directory chooser dialog and converts between GBK display text and native path bytes.
 * Mount points from the mount table become the drive list, with the root first. Choosing a drive
 * or a list entry goes through SetDirectory, which must make the directory the process's current
 * one before Load rebuilds the list. Load shows the open path from the drive's root down to the
 * directory, then its visible subdirectories, and remembers the directory per drive. BeginModal
 * and the two closing handlers set ModalResult around showing and hiding the form.
 */
#include "exchange/directory_chooser.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/files.h"
#include "platform/text.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

using K = Kind;

// The dialog's components by name. The form starts hidden, and the constructor finds the others by
// these names, so a renamed entry must be renamed there too.
const ComponentDef kForm2[] = {
    {.name = "Form2", .kind = K::Form, .caption = "目录选择", .flags = kHidden, .width = 308, .height = 312},
    {.name = "DriveComboBox1", .kind = K::ComboBox, .parent = "Form2"},
    {.name = "DirectoryListBox1", .kind = K::ListBox, .parent = "Form2"},
    {.name = "Button1", .kind = K::Button, .parent = "Form2", .caption = "确定"},
};

// True when path is base or lies below it.
bool Under(const std::string& path, const std::string& base) {
  // The root contains every absolute path. For any other base, the byte after the prefix must be
  // "/", so "/media/usb2" is not under "/media/usb".
  if (base == "/") return !path.empty() && path.front() == '/';
  return path.size() >= base.size() && path.compare(0, base.size(), base) == 0 &&
         (path.size() == base.size() || path[base.size()] == '/');
}

// An absolute, lexically normal path without a final "/" (except the root).
std::string Normal(const std::string& dir) {
  // When no absolute path can be made, the path is normalised as given. Trailing slashes are
  // stripped because lexically_normal keeps one on "/a/b/", while Under and the drive comparisons
  // need "/a/b".
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(dir), ec);
  if (ec) p = fs::path(dir);
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// Folds ASCII letters to lower case for the list's name order.
std::string Folded(const std::string& s) {
  std::string f = s;
  for (char& c : f)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return f;
}

// The subdirectories of dir by name, without hidden ones; unreadable
// entries are left out.
std::vector<std::string> Subdirectories(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    std::error_code dec;
    if (it->is_directory(dec)) out.push_back(std::move(name));
  }
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    std::string fa = Folded(a), fb = Folded(b);
    // Names equal except for letter case fall back to byte order, so "Maps" comes before "maps"
    // whatever order the directory itself yields.
    return fa != fb ? fa < fb : a < b;
  });
  return out;
}

// Undoes the octal escapes of the mount table ("\040" for a blank).
std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Only a backslash followed by three octal digits is decoded, and the first digit must be at
    // most 3 so the value fits a byte. For example, "\040" gives 4*8 = 32, a blank. The test i + 3
    // < size makes sure all three digits exist.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' && s[i + 2] <= '7' &&
        s[i + 3] >= '0' && s[i + 3] <= '7') {
      out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

bool KernelFileSystem(std::string_view type) {
  static const std::set<std::string_view> kTypes = {
      "proc",     "sysfs",    "devpts",  "devtmpfs",  "cgroup",      "cgroup2",
      "mqueue",   "debugfs",  "tracefs", "securityfs", "pstore",     "bpf",
      "configfs", "fusectl",  "hugetlbfs", "autofs",  "binfmt_misc", "efivarfs",
      "rpc_pipefs", "nsfs",   "selinuxfs"};
  return kTypes.count(type) > 0;
}

bool KernelPlace(const std::string& dir) {
  for (const char* p : {"/proc", "/sys", "/dev"})
    if (Under(dir, p)) return true;
  // Removable media mounted under /run/media stay in the list, while the rest of /run is left out.
  return Under(dir, "/run") && !Under(dir, "/run/media");
}

}  // namespace

const ComponentDef* Form2Definition(size_t& count) {
  count = sizeof kForm2 / sizeof kForm2[0];
  return kForm2;
}

std::string NativeFromText(std::string_view gbk) {
#ifdef _WIN32
  return std::string(gbk);
#else
  return GbkToUtf8(gbk);
#endif
}

std::string TextFromNative(std::string_view native) {
#ifdef _WIN32
  return std::string(native);
#else
  return Utf8ToGbk(native);
#endif
}

std::vector<std::string> MountPointsFromTable(std::string_view table) {
  std::vector<std::string> out = {"/"};
  size_t pos = 0;
  while (pos < table.size()) {
    size_t end = table.find('\n', pos);
    if (end == std::string_view::npos) end = table.size();
    std::vector<std::string_view> fields;
    ForEachWord(table.substr(pos, end - pos), [&](std::string_view w) { fields.push_back(w); });
    pos = end + 1;
    // Each line holds device, mount point, type and options, separated by white space. Shorter
    // lines and kernel file systems are skipped.
    if (fields.size() < 3 || KernelFileSystem(fields[2])) continue;
    std::string dir = Unescape(fields[1]);
    if (dir.empty() || dir.front() != '/') continue;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (KernelPlace(dir)) continue;
    out.push_back(std::move(dir));
  }
  // The root stays first. Sorting the rest lets unique drop a mount point listed twice, including
  // a second "/", which sorts next to the first.
  std::sort(out.begin() + 1, out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  if (out.size() > 1 && out[1] == "/") out.erase(out.begin() + 1);
  return out;
}

std::vector<std::string> SystemDrives() {
  std::string table;
  if (!ReadWholeFile("/proc/self/mounts", table)) return {"/"};
  std::vector<std::string> drives = MountPointsFromTable(table);
  drives.erase(std::remove_if(drives.begin() + 1, drives.end(),
                              [](const std::string& d) { return !IsDirectory(d); }),
               drives.end());
  return drives;
}

TForm2::TForm2(Host& host) : Form(host) {
  size_t n = 0;
  const ComponentDef* defs = Form2Definition(n);
  Build(defs, n);
  Self = Get<TLabel>("Form2");
  DriveComboBox1 = Get<TComboBox>("DriveComboBox1");
  DirectoryListBox1 = Get<TListBox>("DirectoryListBox1");
  Button1 = Get<TButton>("Button1");
  DriveComboBox1->OnChange = Event([this] { DriveComboBox1Change(); });
  Button1->OnClick = Event([this] { Button1Click(); });

  directory_ = Normal(CurrentDirectory().empty() ? std::string("/") : CurrentDirectory());
  RefreshDrives();
}

void TForm2::DriveComboBox1Change() {
  int i = DriveComboBox1->ItemIndex();
  if (i >= 0 && i < static_cast<int>(drives_.size())) SetDrive(drives_[i]);
}

void TForm2::Button1Click() {
  // The result first: hiding the form ends its modal run with it.
  ModalResult = mrOk;
  Self->SetVisible(false);
}

void TForm2::BeginModal() {
  ModalResult = mrNone;
  // The directory shown last may have gone meanwhile: show the nearest one
  // that is still there.
  std::string dir = directory_;
  while (dir != "/" && !IsDirectory(dir)) dir = Normal(fs::path(dir).parent_path().string());
  directory_ = dir;
  RefreshDrives();
  Self->SetVisible(true);
}

void TForm2::CloseBox() {
  ModalResult = mrCancel;
  Self->SetVisible(false);
}

bool TForm2::SetDirectory(const std::string& dir) {
  std::string d = Normal(dir);
  // The directory becomes the process's current directory before the list is loaded. If it is
  // missing or cannot be entered, the list and directory_ stay as they were.
  if (!IsDirectory(d) || !SetCurrentDirectory(d)) return false;
  Load(d);
  return true;
}

bool TForm2::OpenDirectoryItem(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return false;
  std::string path = entries_[index].path;  // Load replaces the entries
  return SetDirectory(path);
}

int TForm2::ItemLevel(int index) const {
  return index >= 0 && index < static_cast<int>(entries_.size()) ? entries_[index].level : 0;
}

bool TForm2::ItemOpen(int index) const {
  return index >= 0 && index < static_cast<int>(entries_.size()) && entries_[index].open;
}

void TForm2::SetDrives(std::vector<std::string> drives) {
  // The root is put first when the given list lacks it, so DriveOf always has a listed fallback.
  if (std::find(drives.begin(), drives.end(), "/") == drives.end()) drives.insert(drives.begin(), "/");
  drives_ = std::move(drives);
  std::vector<std::string> items;
  for (const auto& d : drives_) items.push_back(TextFromNative(d));
  DriveComboBox1->SetItems(std::move(items));
  // The current drive is kept only while it is still listed and still holds the directory.
  // Otherwise the longest drive containing the directory is taken.
  if (std::find(drives_.begin(), drives_.end(), drive_) == drives_.end() || !Under(directory_, drive_))
    drive_ = DriveOf(directory_);
  Load(directory_);
}

void TForm2::SetDrive(const std::string& drive) {
  std::string old = drive_;
  drive_ = drive;
  auto it = driveDirectory_.find(drive);
  // The directory last shown on this drive is tried first, provided it still lies on the drive.
  // After that the drive's root is tried.
  if (it != driveDirectory_.end() && Under(it->second, drive) && SetDirectory(it->second)) return;
  if (SetDirectory(drive)) return;
  drive_ = old;  // the drive cannot be entered: stay where the list was
  SelectDriveItem();
}

std::string TForm2::DriveOf(const std::string& dir) const {
  // The longest listed prefix wins: with drives "/" and "/media/usb", the directory
  // "/media/usb/docs" belongs to "/media/usb".
  std::string best = "/";
  for (const auto& d : drives_)
    if (Under(dir, d) && d.size() > best.size()) best = d;
  return best;
}

void TForm2::SelectDriveItem() {
  auto it = std::find(drives_.begin(), drives_.end(), drive_);
  DriveComboBox1->SetItemIndex(it == drives_.end() ? -1 : static_cast<int>(it - drives_.begin()));
}

void TForm2::Load(const std::string& dir) {
  if (!Under(dir, drive_)) drive_ = DriveOf(dir);
  directory_ = dir;
  driveDirectory_[drive_] = dir;
  entries_.clear();
  std::vector<std::string> items;
  entries_.push_back({drive_, 0, true});
  items.push_back(TextFromNative(drive_));
  // The open directories from the drive's root down to dir.
  std::string path = drive_;
  int level = 0;
  // The drive's own path is skipped (one byte for the root), leaving the components below it.
  // Repeated slashes are skipped inside the loop.
  std::string_view rest = std::string_view(dir).substr(drive_ == "/" ? 1 : drive_.size());
  while (!rest.empty()) {
    if (rest.front() == '/') {
      rest.remove_prefix(1);
      continue;
    }
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash);
    path = PathJoin(path, std::string(part));
    entries_.push_back({path, ++level, true});
    items.push_back(TextFromNative(part));
  }
  // The selection is dir's own entry, the last open one. For example, drive "/" and dir
  // "/srv/data" give "/" at level 0, "/srv" at 1 and "/srv/data" at 2, selected as index 2. Its
  // subdirectories then follow at level 3, closed.
  int selected = static_cast<int>(entries_.size()) - 1;
  for (auto& name : Subdirectories(dir)) {
    items.push_back(TextFromNative(name));
    entries_.push_back({PathJoin(dir, name), level + 1, false});
  }
  DirectoryListBox1->SetItems(std::move(items), selected);
  SelectDriveItem();
}

}  // namespace qv
