// Calls in packet captures (pcap and pcapng, through libpcap): every RTP
// stream over UDP is found, counted and described, and each G.711 stream
// can be read back as the analyzer's audio, in order and in time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "media/audio/audio_stream.h"
#include "media/rtp/rtp_stream.h"

struct CaptureStream {
  RtpStreamKey key;
  std::uint8_t payloadType = 0;
  bool mixedPayloadTypes = false;  // more than one payload type was seen
  RtpStatistics statistics;
  std::uint64_t late = 0;  // taken, but after their place was played out

  // Payload types 0 (PCMU, mu-law) and 8 (PCMA, A-law).
  bool g711() const { return !mixedPayloadTypes && (payloadType == 0 || payloadType == 8); }
};

struct CaptureScan {
  std::vector<CaptureStream> streams;  // in the order they first appear
  std::uint64_t frames = 0;
  std::uint64_t notUdp = 0;      // frames of other protocols
  std::uint64_t notRtp = 0;      // UDP datagrams that are no RTP stream's
  std::uint64_t malformed = 0;   // frames or packets shorter than their headers say, and the like
  std::string warning;           // e.g. that the capture is truncated
};

// Whether the path is a regular file that begins as a pcap or pcapng
// capture does.
bool IsCaptureFile(const std::string& path);

// Reads the whole capture once; false with a one-line reason when it
// cannot be read at all.
bool ScanCapture(const std::string& path, CaptureScan* scan, std::string* error);
// The same of a capture in an open file, which is closed after.
bool ScanCaptureFile(std::FILE* file, CaptureScan* scan, std::string* error);

// The audio of one G.711 stream of the capture: mu-law as companded bytes,
// A-law expanded to 16-bit, at 8000 Hz, placed by RTP time (silence for
// missing packets), read from the file as it is consumed.
std::unique_ptr<AudioStream> CaptureAudioStream(const std::string& path, const CaptureStream& stream,
                                                std::string* error);

// Packets held to put reordered ones back in place.
constexpr std::size_t kReorderWindow = 16;
// Streams with fewer packets than this are taken for stray UDP.
constexpr std::uint64_t kMinStreamPackets = 4;
