/*
 * Reopens a scanned capture for each list asked for and walks that list's noted places, reading
 * one record or block at each. The reader keeps references to the index's layout and places, so
 * the index must outlive it and stay unchanged meanwhile; the descriptor and buffer are its own.
 */
#include "media/capture/capture_index.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// One list's frames: each place read and taken apart as the scan read it.
class CaptureIndex::ListFrames : public CapturedFrames {
 public:
  ListFrames(const CaptureIndex& index, std::size_t list, int fd)
      : index_(index), cursor_(index.places_, list), fd_(fd) {}
  ~ListFrames() override { close(fd_); }
  ListFrames(const ListFrames&) = delete;
  ListFrames& operator=(const ListFrames&) = delete;

  bool Next(CapturedFrameView* frame) override {
    FramePlace place;
    // Once error_ holds a reason, every later call stops here rather than moving on to the next
    // place.
    if (!error_.empty() || !cursor_.Next(&place)) {
      return false;
    }
    const CaptureLayout& layout = index_.layout_;
    frame->offset = place.offset;
    frame->untimed = place.untimed;
    if (layout.pcapng) {
      PcapngPacket packet;
      if (!ReadPcapngPacketAt(fd_, layout.sections, place.offset, &buffer_, &packet, &error_)) {
        return false;
      }
      ViewPacket(packet, frame);
      // This comes after ViewPacket so that the time noted in the scan has the last word.
      if (place.untimed) {
        frame->seconds = place.seconds;
      }
      return true;
    }
    PcapRecord record;
    if (!ReadPcapRecordAt(fd_, layout.pcap, place.offset, &buffer_, &record, &error_)) {
      return false;
    }
    ViewRecord(record, layout.pcap.linkType, frame);
    return true;
  }

  const std::string& error() const override { return error_; }

 private:
  const CaptureIndex& index_;
  FramePlaces::Cursor cursor_;
  const int fd_;
  std::vector<std::uint8_t> buffer_;
  std::string error_;
};

std::unique_ptr<CapturedFrames> CaptureIndex::Frames(std::size_t list, std::string* error) const {
  const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
  // The reader takes over fd and closes it when destroyed.
  return std::make_unique<ListFrames>(*this, list, fd);
}
