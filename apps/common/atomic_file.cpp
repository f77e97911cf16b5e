#include "apps/common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The process's umask. The kernel lists it (Linux 4.7 on), which reads it
// without changing it; elsewhere it is read once by setting it and setting
// it back, which another thread creating a file at that moment could see.
mode_t ProcessUmask() {
  static const mode_t mask = [] {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status != nullptr) {
      char line[256];
      unsigned int value = 0;
      bool found = false;
      while (!found && std::fgets(line, sizeof line, status) != nullptr) {
        found = std::sscanf(line, "Umask: %o", &value) == 1;
      }
      std::fclose(status);
      if (found) {
        return static_cast<mode_t>(value);
      }
    }
    const mode_t read = umask(0);
    umask(read);
    return read;
  }();
  return mask;
}

long long g_bytesBeforeFault = -1;

// Whether the fault seam lets `size` more bytes through.
bool FaultAllows(std::size_t size) {
  if (g_bytesBeforeFault < 0) {
    return true;
  }
  if (static_cast<long long>(size) > g_bytesBeforeFault) {
    g_bytesBeforeFault = 0;
    return false;
  }
  g_bytesBeforeFault -= static_cast<long long>(size);
  return true;
}

}  // namespace

void AtomicFileFailAfterBytes(long long bytes) { g_bytesBeforeFault = bytes; }

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {}

AtomicFile::~AtomicFile() {
  if (file_ != nullptr) {
    std::fclose(file_);
    std::remove(temporary_.c_str());
  } else if (finished_) {
    std::remove(temporary_.c_str());
  }
}

bool AtomicFile::Fail(int code) {
  if (error_.empty()) {
    error_ = path_ + ": " + std::strerror(code);
  }
  return false;
}

bool AtomicFile::Open() {
  // A hidden name beside the file, in the same folder, so that the rename
  // stays on one file system.
  const std::size_t slash = path_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  const std::string model = folder + "." + name + ".XXXXXX";
  std::vector<char> pattern(model.begin(), model.end());
  pattern.push_back('\0');
  const int descriptor = mkstemp(pattern.data());
  if (descriptor < 0) {
    return Fail(errno);
  }
  temporary_ = pattern.data();
  // As an ordinary new file would be: readable by all the umask allows.
  fchmod(descriptor, 0666 & ~ProcessUmask());
  file_ = fdopen(descriptor, "wb");
  if (file_ == nullptr) {
    const int code = errno;
    close(descriptor);
    std::remove(temporary_.c_str());
    return Fail(code);
  }
  return true;
}

bool AtomicFile::Write(const void* data, std::size_t size) {
  if (file_ == nullptr || !error_.empty()) {
    return false;
  }
  if (!FaultAllows(size)) {
    return Fail(ENOSPC);
  }
  if (std::fwrite(data, 1, size, file_) != size) {
    return Fail(errno);
  }
  return true;
}

bool AtomicFile::Commit() { return Finish() && Publish(); }

bool AtomicFile::Finish() {
  if (file_ == nullptr || !error_.empty()) {
    return false;
  }
  if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) {
    return Fail(errno);
  }
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) {
    const int code = errno;
    std::remove(temporary_.c_str());
    return Fail(code);
  }
  finished_ = true;
  return true;
}

bool AtomicFile::CanPublish() {
  if (!finished_) {
    return false;
  }
  struct stat held = {};
  if (lstat(path_.c_str(), &held) != 0) {
    return errno == ENOENT || Fail(errno);
  }
  if (S_ISDIR(held.st_mode)) {
    return Fail(EISDIR);
  }
  // In a sticky folder a name held by another's file is replaced only by
  // that file's owner, the folder's owner or root.
  const std::size_t slash = path_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path_.substr(0, slash + 1);
  struct stat place = {};
  const uid_t self = geteuid();
  if (stat(folder.c_str(), &place) == 0 && (place.st_mode & S_ISVTX) != 0 && self != 0 && held.st_uid != self &&
      place.st_uid != self) {
    return Fail(EPERM);
  }
  return true;
}

bool AtomicFile::Publish() {
  if (!finished_) {
    return false;
  }
  finished_ = false;
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    const int code = errno;
    std::remove(temporary_.c_str());
    return Fail(code);
  }
  return true;
}
