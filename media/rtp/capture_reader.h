// Calls in packet captures (pcap and pcapng, through libpcap): every RTP
// stream over UDP is found, counted and described, and each G.711 stream
// can be read back as the analyzer's audio, in order and in time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "media/audio/audio_stream.h"
#include "media/capture/capture_file.h"
#include "media/rtp/rtp_stream.h"
#include "media/rtp/telephone_event.h"

class CaptureIndex;
class CaptureObserver;
struct RtpTimeline;

struct CaptureStream {
  RtpStreamKey key;
  std::map<std::uint8_t, std::uint64_t> payloadTypes;  // the packets of each payload type
  int telephoneEvents = -1;  // the dynamic payload type found to carry RFC 4733 events, if any
  std::vector<DtmfEvent> dtmf;  // its events, in the order they began
  RtpStatistics statistics;
  std::uint64_t late = 0;  // taken, but after their place was played out
  std::uint64_t cut = 0;   // packets the capture kept only the start of (its snap length)
  // The capture times of its earliest and latest packets.
  double first = 0.0;
  double last = 0.0;
  // Where the scan noted its frames, when it did: its audio is read from
  // them alone.
  std::shared_ptr<const CaptureIndex> index;
  std::size_t frameList = 0;

  // Packets of payload types 0 (PCMU, mu-law) or 8 (PCMA, A-law).
  bool g711() const { return payloadTypes.count(0) != 0 || payloadTypes.count(8) != 0; }
  // Whether its audio is there to be played: every packet captured whole.
  bool audioCaptured() const { return cut == 0; }
  // The form its audio is played out in.
  RtpOutput output() const;
  // "18 (G729)", or "0 (PCMU), 13 (CN), 101 (telephone-event)"; with
  // `named`, a session description's names of payload types before the
  // static ones.
  std::string payloadTypeNames(const std::map<int, std::string>* named = nullptr) const;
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

// The audio of one G.711 stream of the capture in the stream's output
// form, at 8000 Hz, placed by RTP time (silence for missing packets and
// comfort noise), read from the file as it is consumed. With a timeline,
// the stream fills it in when its audio has all been read. Streams of a
// placed scan may be read at once from several threads, each stream from
// one.
std::unique_ptr<AudioStream> CaptureAudioStream(const std::string& path, const CaptureStream& stream,
                                                std::string* error, RtpTimeline* timeline = nullptr);

// The stream's figures as one line: "285 packets, 10.2 % lost (28), 3
// duplicated, 3 reordered, 0 late; jitter mean 0.41 ms, max 1.62 ms; max
// delta 40.0 ms; clock skew +0.0 ppm".
std::string CaptureStreamFigures(const CaptureStream& stream);

// Packets held to put reordered ones back in place.
constexpr std::size_t kReorderWindow = 16;
// Streams with fewer packets than this are taken for stray UDP.
constexpr std::uint64_t kMinStreamPackets = 4;
