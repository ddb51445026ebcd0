/*
 * Supplies test helpers built on POSIX and std::filesystem. They cover temporary directories that
 * delete themselves, a forked child with a capped file size, running a shell command and capturing
 * its output, and a scoped change of working directory. The start-directory helpers copy the data
 * files, point the form at the directory and read its symbol tables before a project is written
 * there and opened.
 */
#include "support/test_support.h"

#include "core/form1.h"
#include "core/project_file.h"
#include "core/symbol_tables.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace qv::test {

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "qvtest-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer in place, which gives the unique name. Failure
  // throws.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::string p = File(name);
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream f(File(name), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::set<std::string> FolderNames(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

bool InChildWithFileSizeLimit(size_t limit, const std::function<bool()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // With SIGXFSZ ignored, a write past the limit returns an error instead of killing the child.
    // _exit ends the child without running the parent's exit handlers, and body runs only if
    // setrlimit succeeded.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{limit, limit};
    ::_exit(::setrlimit(RLIMIT_FSIZE, &lim) == 0 && body() ? 0 : 1);
  }
  int status = 0;
  // Waits again when a signal interrupts the wait. Only a normal exit with status 0 counts as
  // success.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void CopyDataFiles(const std::string& dir) {
  for (const auto& e : fs::directory_iterator(QV_DATA_DIR))
    if (e.is_regular_file())
      fs::copy_file(e.path(), fs::path(dir) / e.path().filename(),
                    fs::copy_options::overwrite_existing);
}

const char* const kEzdxfAuditScript = R"(import sys
from ezdxf import recover
doc, auditor = recover.readfile(sys.argv[1])
second = doc.audit()
for e in list(auditor.errors) + list(second.errors):
    print('ERROR', e.code, e.message)
for f in list(auditor.fixes) + list(second.fixes):
    print('FIX', f.code, f.message)
msp = doc.modelspace()
)";

int RunTool(const std::string& command, std::string& output) {
  output.clear();
  // Merges stderr into the captured output. Returns -1 if the pipe cannot open, otherwise pclose's
  // wait status.
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
  return pclose(p);
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& dir)
    : old_(fs::current_path().string()) {
  fs::current_path(dir);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
  std::error_code ec;
  // The error_code overload means a failed restore does not throw from the destructor.
  fs::current_path(old_, ec);
}

void UseStartDirectory(TForm1& form, Host& host, const TempDir& dir) {
  // The files must be copied before the symbol tables are read from the same directory.
  CopyDataFiles(dir.path());
  form.st().StartDirectory = dir.path();
  ReadSymbolTables(host, dir.path(), form.st().symbols);
}

bool OpenInStartDirectory(TForm1& form, Host& host, const TempDir& dir, const std::string& name,
                          const std::string& project) {
  UseStartDirectory(form, host, dir);
  dir.Write(name, project);
  return OpenProject(form, dir.File(name));
}

}  // namespace qv::test
