#include "media/capture/frame_places.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "media/capture/positioned_read.h"

namespace {

// A chunk's bytes; a chunk ends at its last place, the rest zero (no
// place starts with a zero byte: each step is at least one byte, and is
// written doubled with the untimed flag beside it).
constexpr std::size_t kChunk = 256;
// The longest place: a step of ten bytes, and a time.
constexpr std::size_t kLongestPlace = 10 + sizeof(double);
// Chunks held in memory have this bit set in their number.
constexpr std::uint32_t kInMemory = 0x80000000u;

int OpenTemporaryFile() {
  const char* folder = std::getenv("TMPDIR");
  for (const char* candidate : {folder, "/tmp"}) {
    if (candidate == nullptr || *candidate == '\0') {
      continue;
    }
    const int fd = open(candidate, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
      return fd;
    }
  }
  return -1;
}

void PutVarint(std::vector<std::uint8_t>& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

// The number at bytes[*at], at most ten bytes and within `size`; false
// when it runs past them.
bool GetVarint(const std::uint8_t* bytes, std::size_t size, std::size_t* at, std::uint64_t* value) {
  std::uint64_t result = 0;
  for (int shift = 0; shift < 64 && *at < size; shift += 7) {
    const std::uint8_t byte = bytes[(*at)++];
    result |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) {
      *value = result;
      return true;
    }
  }
  return false;
}

}  // namespace

// The unnamed temporary file, made when a list first needs it and closed
// when no list uses it any more; chunks are written under a lock and read
// by pread, from any thread.
class FramePlaces::SpillFile {
 public:
  SpillFile() : fd_(OpenTemporaryFile()) {}
  ~SpillFile() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  static std::shared_ptr<SpillFile> Shared() {
    static std::mutex mutex;
    static std::weak_ptr<SpillFile> shared;
    const std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<SpillFile> file = shared.lock();
    if (file == nullptr) {
      file = std::make_shared<SpillFile>();
      shared = file;
    }
    return file;
  }

  // Writes one chunk; false when it cannot (no file, or it is full).
  bool Write(const std::uint8_t* bytes, std::uint32_t* chunk) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0 || chunks_ >= kInMemory ||
        pwrite(fd_, bytes, kChunk, static_cast<off_t>(chunks_) * kChunk) != static_cast<ssize_t>(kChunk)) {
      return false;
    }
    *chunk = chunks_++;
    return true;
  }

  bool Read(std::uint32_t chunk, std::uint8_t* bytes) const {
    return ReadAtOffset(fd_, bytes, kChunk, static_cast<std::uint64_t>(chunk) * kChunk) == static_cast<long>(kChunk);
  }

 private:
  const int fd_;
  std::mutex mutex_;
  std::uint32_t chunks_ = 0;
};

FramePlaces::FramePlaces() = default;

FramePlaces::~FramePlaces() = default;

std::size_t FramePlaces::AddList() {
  lists_.emplace_back();
  return lists_.size() - 1;
}

void FramePlaces::Add(std::size_t index, const FramePlace& place) {
  List& list = lists_[index];
  PutVarint(list.tail, (place.offset - list.last) << 1 | (place.untimed ? 1 : 0));
  if (place.untimed) {
    std::uint8_t seconds[sizeof(double)];
    std::memcpy(seconds, &place.seconds, sizeof seconds);
    list.tail.insert(list.tail.end(), seconds, seconds + sizeof seconds);
  }
  list.last = place.offset;
  ++list.frames;
  if (list.tail.size() + kLongestPlace > kChunk) {
    Spill(list);
  }
}

void FramePlaces::Spill(List& list) {
  list.tail.resize(kChunk, 0);
  if (file_ == nullptr) {
    file_ = SpillFile::Shared();
  }
  std::uint32_t chunk = 0;
  if (file_->Write(list.tail.data(), &chunk)) {
    list.chunks.push_back(chunk);
  } else {
    list.chunks.push_back(kInMemory | static_cast<std::uint32_t>(memory_.size() / kChunk));
    memory_.insert(memory_.end(), list.tail.begin(), list.tail.end());
  }
  list.tail.clear();
}

bool FramePlaces::ReadChunk(std::uint32_t chunk, std::uint8_t* bytes) const {
  if ((chunk & kInMemory) != 0) {
    std::memcpy(bytes, memory_.data() + static_cast<std::size_t>(chunk & ~kInMemory) * kChunk, kChunk);
    return true;
  }
  return file_->Read(chunk, bytes);
}

bool FramePlaces::Cursor::Load() {
  const List& list = places_.lists_[list_];
  at_ = 0;
  if (chunk_ < list.chunks.size()) {
    bytes_.resize(kChunk);
    return places_.ReadChunk(list.chunks[chunk_++], bytes_.data());
  }
  if (tail_) {
    return false;
  }
  tail_ = true;
  bytes_ = list.tail;
  return true;
}

bool FramePlaces::Cursor::Next(FramePlace* place) {
  while (at_ >= bytes_.size() || bytes_[at_] == 0) {
    if (!Load()) {
      return false;
    }
  }
  std::uint64_t step = 0;
  if (!GetVarint(bytes_.data(), bytes_.size(), &at_, &step)) {
    return false;
  }
  place->untimed = (step & 1) != 0;
  place->offset = last_ + (step >> 1);
  last_ = place->offset;
  if (place->untimed) {
    if (at_ + sizeof(double) > bytes_.size()) {
      return false;
    }
    std::memcpy(&place->seconds, bytes_.data() + at_, sizeof(double));
    at_ += sizeof(double);
  }
  return true;
}
