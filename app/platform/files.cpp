#include "platform/files.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace qv {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes.clear();
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec) bytes.reserve(static_cast<size_t>(size));
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         const std::function<bool()>& beforeReplace) {
  std::string tmp = path + ".tmp~";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fflush(f) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  if (ok && beforeReplace) ok = beforeReplace();
  if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

std::string BackupName(const std::string& path) {
  std::filesystem::path p(path);
  p.replace_extension(".BAK");
  return p.string();
}

bool MakeBackup(const std::string& path) {
  if (!FileExists(path)) return true;
  std::string bak = BackupName(path);
  if (bak == path) return true;  // the file is itself a backup: keep it
  std::remove(bak.c_str());
  return std::rename(path.c_str(), bak.c_str()) == 0;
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

OutputSink::~OutputSink() {
  if (file_) std::fclose(file_);
}

bool OutputSink::Open(const std::string& path) {
  if (file_) Close();
  failed_ = false;
  buf_.clear();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) failed_ = true;
  return file_ != nullptr;
}

void OutputSink::Flush() {
  if (!file_ && !failed_) return;  // in memory: keep it all
  if (!buf_.empty() && file_ && !failed_) {
    if (std::fwrite(buf_.data(), 1, buf_.size(), file_) != buf_.size()) failed_ = true;
  }
  buf_.clear();
}

bool OutputSink::Close() {
  Flush();
  if (file_) {
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
  } else {
    failed_ = true;
  }
  return !failed_;
}

}  // namespace qv
