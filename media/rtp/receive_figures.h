// What a receiver made of one RTP stream: its packets, losses, late and
// duplicated packets, jitter, and the timeline of its playout.
#pragma once

#include <cstdint>

#include <optional>

#include "media/rtp/rtcp_figures.h"
#include "media/rtp/rtp_timeline.h"

struct CaptureStream;

struct ReceiveFigures {
  std::uint64_t packets = 0;   // every packet that came
  std::uint64_t expected = 0;  // places from the first to the last
  std::uint64_t lost = 0;
  std::uint64_t late = 0;      // came after their place was played out
  std::uint64_t duplicated = 0;
  double jitterMeanMs = 0.0;
  double jitterMaxMs = 0.0;
  double maxDeltaMs = 0.0;     // the largest gap between successive arrivals
  double packetMs = 20.0;      // the audio one packet carries
  RtpTimeline timeline;        // on the stream's own audio axis, once played out
  std::optional<RtcpFigures> rtcp;  // none: no RTCP about it was captured
};

// The figures of a stream of a capture, with the timeline of its playout.
ReceiveFigures FiguresOf(const CaptureStream& stream, const RtpTimeline& timeline = RtpTimeline());
