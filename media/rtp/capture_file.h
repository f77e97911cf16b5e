// A capture file opened and read frame by frame: pcap through libpcap,
// pcapng through the block reader (whose interfaces may each have a link
// layer of their own, which libpcap does not read).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "media/rtp/packet_parser.h"
#include "media/rtp/pcapng_reader.h"

struct CapturedFrameView {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;  // the bytes captured
  std::size_t wire = 0;  // the frame's length before the snap length cut it
  double seconds = 0.0;
  bool known = false;    // of a link layer that is read
  LinkLayer link = LinkLayer::Ethernet;
};

// An open capture, closed with its owner.
class CaptureFile {
 public:
  CaptureFile() = default;
  ~CaptureFile();
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  bool Open(const std::string& path, std::string* error);
  // A capture in an open file at its start, which the capture then owns.
  bool Open(std::FILE* file, std::string* error);

  // The next frame, valid until the next call; false at the end, or where
  // the file breaks off or is damaged (error() then says which).
  bool Next(CapturedFrameView* frame);

  // Empty, or why the reading stopped before the end.
  const std::string& error() const { return error_; }
  bool truncated() const { return truncated_; }

 private:
  bool OpenPcap(std::FILE* file, std::string* error);

  struct pcap* handle_ = nullptr;
  LinkLayer link_ = LinkLayer::Ethernet;  // a pcap file's, for all its frames
  std::unique_ptr<PcapngReader> pcapng_;
  std::string error_;
  bool truncated_ = false;
};
