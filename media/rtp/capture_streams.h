// The RTP streams of a packet capture (pcap or pcapng): the capture's
// frames read once, and every RTP stream over UDP in them found, counted
// and described.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "media/capture/capture_file.h"
#include "media/capture/ip_reassembly.h"
#include "media/rtp/capture_stream.h"

class CaptureObserver;

struct CaptureScan {
  std::vector<CaptureStream> streams;  // in the order they first appear
  std::uint64_t frames = 0;
  std::uint64_t notUdp = 0;      // frames of other protocols
  std::uint64_t notRtp = 0;      // UDP datagrams that are no RTP stream's
  std::uint64_t malformed = 0;   // frames or packets shorter than their headers say, and the like
  // The IP fragments (counted among notUdp) and what became of their
  // datagrams: those put together reach the observer, not the streams.
  FragmentCounts fragments;
  std::string warning;           // e.g. that the capture is truncated
};

// Reads the whole capture once; false with a one-line reason when it
// cannot be read at all. An observer is handed every UDP datagram and TCP
// segment on the way, and each RTP stream as its first packet is read.
// Read placed (the default), it notes where each
// stream's frames are, so that each stream's audio is read from its own
// frames alone; read plain (pcap through libpcap), each stream's audio is
// read by going through the whole capture again.
bool ScanCapture(const std::string& path, CaptureScan* scan, std::string* error,
                 CaptureObserver* observer = nullptr, CaptureReading reading = CaptureReading::Placed);
// The same of a capture in an open file, which is closed after; read
// plain.
bool ScanCaptureFile(std::FILE* file, CaptureScan* scan, std::string* error, CaptureObserver* observer = nullptr);
