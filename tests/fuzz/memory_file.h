// Bytes as a file in memory with a path of its own, for the fuzz targets
// whose readers open their inputs by name.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

// A memory file holding the bytes, open while it lives; `name` names it
// for the kernel only.
class MemoryFile {
 public:
  MemoryFile(const std::vector<std::uint8_t>& bytes, const char* name) : fd_(memfd_create(name, 0)) {
    if (fd_ >= 0 &&
        (bytes.empty() || write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()))) {
      path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
  }
  ~MemoryFile() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  const std::string& path() const { return path_; }  // empty when it could not be made

 private:
  int fd_;
  std::string path_;
};
