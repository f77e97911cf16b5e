// An RTP stream found in a capture: its packets by payload type, its
// telephone events, its receive figures, what RTCP said of it, and where
// its frames lie when the scan noted them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/rtp/rtcp_figures.h"
#include "media/rtp/rtp_stream.h"
#include "media/rtp/telephone_event.h"

class CaptureIndex;

struct CaptureStream {
  RtpStreamKey key;
  std::map<std::uint8_t, std::uint64_t> payloadTypes;  // the packets of each payload type
  int telephoneEvents = -1;  // the dynamic payload type found to carry RFC 4733 events, if any
  std::vector<DtmfEvent> dtmf;   // its events of keys, in the order they began
  std::vector<DtmfEvent> tones;  // its other events (fax and modem tones), in the order they began
  RtpStatistics statistics;
  std::uint64_t late = 0;  // taken, but after their place was played out
  std::uint64_t cut = 0;   // packets the capture kept only the start of (its snap length)
  std::optional<RtcpFigures> rtcp;  // what the capture's RTCP said of it; none when it said nothing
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

// The stream's figures as one line: "285 packets, 10.2 % lost (28), 3
// duplicated, 3 reordered, 0 late; jitter mean 0.41 ms, max 1.62 ms; max
// delta 40.0 ms; clock skew +0.0 ppm", the skew "not measured (under 10
// s)" (or "under 200 packets") of a stream too short for it.
std::string CaptureStreamFigures(const CaptureStream& stream);

// Packets held to put reordered ones back in place.
constexpr std::size_t kReorderWindow = 16;
