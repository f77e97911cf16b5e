#include "media/audio/empty_input.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether a pipe has hung up with nothing left to read: no byte and no
// writer to send one. An interrupted wait tells nothing.
bool PipeEndedUnwritten(int descriptor) {
  pollfd wait = {descriptor, POLLIN, 0};
  return poll(&wait, 1, -1) == 1 && (wait.revents & POLLHUP) != 0 && (wait.revents & POLLIN) == 0;
}

bool IsNullDevice(const struct stat& status) {
  struct stat null = {};
  return S_ISCHR(status.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         null.st_rdev == status.st_rdev;
}

}  // namespace

bool InputIsEmpty(const std::string& path) {
  struct stat status = {};
  if (path != "-") {
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0;
  }
  if (fstat(STDIN_FILENO, &status) != 0) {
    return false;
  }
  if (S_ISREG(status.st_mode)) {
    // Standard input may be a file that an earlier reader left part-read.
    const off_t at = lseek(STDIN_FILENO, 0, SEEK_CUR);
    return at >= 0 && at >= status.st_size;
  }
  return IsNullDevice(status) || (S_ISFIFO(status.st_mode) && PipeEndedUnwritten(STDIN_FILENO));
}
