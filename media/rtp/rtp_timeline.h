// A stream's network figures on the time axis of its audio, for the
// report: where packets were missing when their audio was due, how many
// were lost and late in each second, the jitter estimate as it went, and
// where DTMF digits and other telephone-events were sent. Every time is in
// seconds of the audio as the playout put it out.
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
  std::uint64_t cameLate = 0;  // of them, those that came after their place was played
};

// A stretch the playout filled with silence of its own between packets
// that came in sequence: comfort noise, or the pause of a sender that
// sends nothing while its party is quiet. Its sender's silence, not a
// fault of the line; stretches under kRtpShortestFill are not kept.
struct RtpFill {
  double start = 0.0;
  double seconds = 0.0;
};
constexpr double kRtpShortestFill = 0.1;

struct RtpJitterPoint {
  double at = 0.0;
  double ms = 0.0;  // the estimate after the packet of audio that begins there
};

struct RtpDigit {
  double at = 0.0;
  char digit = '?';
};

// An RFC 4733 event other than a key: a fax's or modem's tone (RFC 4734:
// ANS, /ANS, ANSam, /ANSam, CNG, V.21 bits, ...).
struct RtpToneEvent {
  double at = 0.0;
  double seconds = 0.0;  // as its packets said: the longest duration
  int event = 0;         // its code (TelephoneEventName names it)
};

struct RtpTimeline {
  double seconds = 0.0;  // of the audio played out
  std::vector<RtpDropout> dropouts;
  std::vector<RtpFill> fills;
  std::vector<std::uint32_t> lostPerSecond;  // second k: from k s to k + 1 s
  std::vector<std::uint32_t> latePerSecond;
  std::vector<RtpJitterPoint> jitter;
  std::vector<RtpDigit> digits;          // each key's event once
  std::vector<RtpToneEvent> toneEvents;  // each other event once
};

// The timeline fitted to a stretch of the stream, `skipped` seconds in and
// `kept` long (below 0: to its end): what lies before or after it is left
// out, and every time counts from its start. The per-second counts move
// by whole seconds, the nearest to the stretch's start.
void FitTimeline(RtpTimeline* timeline, double skipped, double kept);

// Follows one stream's packets through its statistics and its playout,
// keeping what the timeline needs as the packets are played out: what it
// holds grows with the stream's dropouts, late packets and events, not
// with its packets (but for the jitter estimate, a point a packet).
class RtpTimelineRecorder {
 public:
  // Events of payload type `telephoneEvents` (-1: none) are found again
  // in the audio by their timestamp.
  explicit RtpTimelineRecorder(RtpPlayout& playout, int telephoneEvents = -1)
      : telephoneEvents_(telephoneEvents) {
    playout.Record(&played_);
  }

  // After the statistics placed a packet and the playout was given it:
  // the jitter estimate then, and whether it came after its place was
  // played out (RtpPlayout::passed): a timed packet late, another one
  // neither late nor lost.
  void Arrived(const RtpArrival& place, double jitterMs, bool passed);

  // The timeline of what has been played out, with each of the events
  // (keys and tones alike) where its first packet was played.
  RtpTimeline Timeline(const std::vector<DtmfEvent>& events);

 private:
  // Follows what the playout played since the last call.
  void Follow();

  struct Gap {
    RtpDropout dropout;
    std::int64_t first = 0;  // the first place missing
  };
  const int telephoneEvents_;
  std::vector<RtpPlayed> played_;  // played and not yet followed
  bool playedAny_ = false;
  RtpPlayed last_;                 // the last followed
  std::vector<Gap> gaps_;
  std::map<std::int64_t, double> jitter_;  // by place, of those held in the playout
  std::vector<RtpJitterPoint> points_;
  std::vector<RtpFill> fills_;
  std::vector<std::int64_t> late_;         // places
  std::vector<std::int64_t> cameAfter_;    // places of packets not timed that came after they were played
  std::map<std::uint32_t, std::uint64_t> events_;  // where each event's first packet was played, by timestamp
};
