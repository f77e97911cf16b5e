// A capture file opened and read frame by frame: pcap through libpcap
// (the plain way) or through the record reader, which knows each record's
// place in the file; pcapng through the block reader (whose interfaces may
// each have a link layer of their own, which libpcap does not read).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "media/capture/packet_parser.h"
#include "media/capture/pcap_reader.h"
#include "media/capture/pcapng_reader.h"

struct CapturedFrameView {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;  // the bytes captured
  std::size_t wire = 0;  // the frame's length before the snap length cut it
  double seconds = 0.0;
  bool known = false;    // of a link layer that is read
  LinkLayer link = LinkLayer::Ethernet;
  std::uint64_t offset = 0;  // of its record or block, where the reading knows it
  bool untimed = false;      // its record has no time: `seconds` is the frame's before
};

// Frames one after another.
class CapturedFrames {
 public:
  virtual ~CapturedFrames() = default;
  // The next frame, valid until the next call; false at the end, or where
  // the frames cannot be read on (error() then says why).
  virtual bool Next(CapturedFrameView* frame) = 0;
  virtual const std::string& error() const = 0;
};

// Whether the path is a regular file that begins as a pcap or pcapng
// capture does.
bool IsCaptureFile(const std::string& path);

// Whether libpcap's link-layer number is one that is read, and which.
bool KnownLinkType(int number, LinkLayer* link);

// A frame's bytes, lengths, time and link layer as a pcapng packet has
// them, or a pcap record of a file of link type `linkType` (libpcap's
// numbers); its offset and whether it is untimed are left as they are.
void ViewPacket(const PcapngPacket& packet, CapturedFrameView* frame);
void ViewRecord(const PcapRecord& record, int linkType, CapturedFrameView* frame);

// How a pcap file is read: through libpcap, or record by record with
// each record's place known (pcapng is read block by block either way).
enum class CaptureReading { Plain, Placed };

// What reading a capture's frames again at their places needs to know of
// the file: its form and, for pcapng, its sections.
struct CaptureLayout {
  bool pcapng = false;
  PcapFormat pcap;
  std::vector<PcapngSection> sections;
};

// An open capture, closed with its owner.
class CaptureFile : public CapturedFrames {
 public:
  CaptureFile() = default;
  ~CaptureFile();
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  bool Open(const std::string& path, std::string* error, CaptureReading reading = CaptureReading::Plain);
  // A capture in an open file at its start, which the capture then owns.
  // The placed reading reads pcap through the file's descriptor, which
  // the file must have (a file of memory has none).
  bool Open(std::FILE* file, std::string* error, CaptureReading reading = CaptureReading::Plain);

  // The next frame, valid until the next call; false at the end, or where
  // the file breaks off or is damaged (error() then says which).
  bool Next(CapturedFrameView* frame) override;

  // Empty, or why the reading stopped before the end.
  const std::string& error() const override { return error_; }
  bool truncated() const { return truncated_; }

  // Whether each frame's offset is its place in the file; then, after the
  // last frame, the layout to read them there again with.
  bool placed() const { return placed_; }
  CaptureLayout Layout() const;

 private:
  bool OpenPcap(std::FILE* file, std::string* error);
  bool OpenRecords(std::FILE* file, std::string* error);

  struct pcap* handle_ = nullptr;
  std::FILE* file_ = nullptr;            // the placed reading's of pcap
  std::unique_ptr<PcapReader> records_;  // which reads through file_'s descriptor
  bool placed_ = false;
  LinkLayer link_ = LinkLayer::Ethernet;  // a pcap file's, for all its frames
  std::unique_ptr<PcapngReader> pcapng_;
  std::string error_;
  bool truncated_ = false;
};
