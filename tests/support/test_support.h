// Helpers shared by the program's tests.
#pragma once

#include <functional>
#include <set>
#include <string>

namespace qv {
class Host;
class TForm1;
}  // namespace qv

namespace qv::test {

// A fresh temporary directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes bytes to a file in the directory and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;

 private:
  std::string path_;
};

// The names in a folder (the temporary files a writer left behind show here).
std::set<std::string> FolderNames(const std::string& dir);

// Runs body in a forked child whose files may not grow beyond limit bytes, as
// on a full disk: a write past the limit fails (EFBIG; SIGXFSZ is ignored).
// True when body returned true in the child.
bool InChildWithFileSizeLimit(size_t limit, const std::function<bool()>& body);

// Copies the start-directory files the program ships (app/data) into dir.
void CopyDataFiles(const std::string& dir);

// Makes dir the form's start directory with the shipped files and their
// symbol tables read.
void UseStartDirectory(TForm1& form, Host& host, const TempDir& dir);

// The same, then writes the project bytes there as `name` and opens it;
// false when the project does not open.
bool OpenInStartDirectory(TForm1& form, Host& host, const TempDir& dir, const std::string& name,
                          const std::string& project);

// Runs a shell command; returns its exit status and its output (both
// streams together).
int RunTool(const std::string& command, std::string& output);

// The start of a Python script for /usr/bin/python3 that reads the DXF file
// named by its first argument with ezdxf's recover, audits it and prints
// every error ("ERROR ...") and fix ("FIX ..."); it leaves `doc` and `msp`
// (the model space) for the lines a test adds.
extern const char* const kEzdxfAuditScript;

// Makes dir the current directory for the life of the object.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::string& dir);
  ~ScopedCurrentDirectory();

 private:
  std::string old_;
};

}  // namespace qv::test
