// A stream's network figures on the time axis of its audio, for the
// report: where packets were missing when their audio was due, how many
// were lost and late in each second, the jitter estimate as it went, and
// where DTMF digits were sent. Every time is in seconds of the audio as
// the playout put it out.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "media/rtp/rtp_stream.h"
#include "media/rtp/telephone_event.h"

// Places played out as silence because no packet had come for them: lost
// ones, and late ones that came after.
struct RtpDropout {
  double start = 0.0;
  double seconds = 0.0;  // 0 where the audio went on with a new segment
  std::uint64_t packets = 0;
};

struct RtpJitterPoint {
  double at = 0.0;
  double ms = 0.0;  // the estimate after the packet whose audio begins there
};

struct RtpDigit {
  double at = 0.0;
  char digit = '?';
};

struct RtpTimeline {
  double seconds = 0.0;  // of the audio played out
  std::vector<RtpDropout> dropouts;
  std::vector<std::uint32_t> lostPerSecond;  // second k: from k s to k + 1 s
  std::vector<std::uint32_t> latePerSecond;
  std::vector<RtpJitterPoint> jitter;
  std::vector<RtpDigit> digits;
};

// Follows one stream's packets through its statistics and its playout.
class RtpTimelineRecorder {
 public:
  explicit RtpTimelineRecorder(RtpPlayout& playout) { playout.Record(&played_); }

  // After the statistics placed a packet and the playout was given it:
  // the jitter estimate then, and whether it came late for the playout.
  void Arrived(const RtpArrival& place, double jitterMs, bool late);

  // The timeline of what has been played out, with the digits of the
  // events of payload type `telephoneEvents`.
  RtpTimeline Timeline(int telephoneEvents, const std::vector<DtmfEvent>& dtmf) const;

 private:
  std::vector<RtpPlayed> played_;
  std::map<std::int64_t, double> jitter_;  // by place
  std::vector<std::int64_t> late_;         // places
};
