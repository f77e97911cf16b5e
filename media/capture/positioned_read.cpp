/*
 * Fills a buffer by repeated pread calls, since one call may return fewer bytes than asked or be
 * interrupted by a signal; only a return of 0 is taken for the file's end.
 */
#include "media/capture/positioned_read.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

long ReadAtOffset(int fd, std::uint8_t* bytes, std::size_t size, std::uint64_t offset) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = pread(fd, bytes + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return -1;
    }
    if (n == 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

std::string ReadErrorText() { return std::string("a read error (") + std::strerror(errno) + ")"; }
