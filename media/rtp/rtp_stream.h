// One RTP stream as a receiver sees it: the receive statistics of RFC 3550
// (loss, duplicates, reordering, interarrival jitter), and the playout that
// puts the packets' payload back in order and in time, with silence where
// packets are missing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "media/capture/packet_parser.h"

// A stream is its synchronisation source on one path through the network.
struct RtpStreamKey {
  Endpoint source;
  Endpoint destination;
  std::uint32_t ssrc = 0;
  bool operator<(const RtpStreamKey& other) const;
  bool operator==(const RtpStreamKey& other) const;
};

// A hash of a key, for looking streams up by their packets.
struct RtpStreamKeyHash {
  std::size_t operator()(const RtpStreamKey& key) const;
};

// "10.0.0.1-5004_to_10.0.0.2-5006_ssrc1a2b3c4d".
std::string RtpStreamName(const RtpStreamKey& key);

// The G.711 rate every stream here is clocked at.
constexpr int kRtpClockRate = 8000;
// A timestamp jump beyond this many samples starts a new segment rather
// than being filled with silence, unless the arrival times bear it out.
constexpr std::uint32_t kRtpMaxGap = 10 * kRtpClockRate;

// RFC 3550's source validation: a stream is taken after two packets in
// sequence; a jump of kRtpMaxDropout or more ahead, or of kRtpMaxMisorder
// or more back, is refused unless the packet after it follows it,
// which starts a new run of the same stream (a sender that restarted).
// The packets that came on probation before the two that took the source
// count with them when near them: a loss or a duplicate right after the
// first packet is counted.
constexpr int kRtpMinSequential = 2;
constexpr std::uint32_t kRtpMaxDropout = 3000;
constexpr std::uint32_t kRtpMaxMisorder = 100;

// The least a stream's skew is measured over: its fitted packets, and
// the seconds from the first of them to the last.
constexpr std::uint64_t kRtpSkewMinPackets = 200;
constexpr double kRtpSkewMinSeconds = 10.0;

// What the validation made of one packet.
struct RtpArrival {
  bool taken = false;      // in a run: its place is `extended`
  bool held = false;       // on probation, or after a jump: taken only if the next packet follows it
  bool duplicate = false;  // its place was taken already
  bool newRun = false;     // the first packet of a run is at `extended`, its audio a segment of its own
  bool takesHeld = false;  // the packet held before this one is taken too, at extended - 1
  std::int64_t extended = 0;  // the place, counted across runs so that later runs come after earlier ones
  // Whether the packet carries audio, whose timestamp is its sampling
  // instant: only such packets count to the jitter and to lateness.
  bool timed = true;
  bool heldTimed = true;   // the same of the held packet taken with it
  // Of a run that validated the source: the packets that came on
  // probation before the held one and were taken with it (near its
  // place), and those of them that were duplicates. Their audio is not
  // played.
  std::uint64_t probationTaken = 0;
  std::uint64_t probationDuplicates = 0;
};

class RtpStatistics {
 public:
  // Counts a packet in the order it arrived, `arrival` in seconds. A
  // packet that is not `timed` (a telephone-event or comfort noise: see
  // RtpTimed) takes its place in the sequence but no part in the jitter.
  RtpArrival Arrived(std::uint16_t sequence, std::uint32_t timestamp, double arrival, bool timed = true);

  std::uint64_t packets() const { return packets_; }  // every packet, duplicates and strays too
  std::uint64_t expected() const { return received_ == 0 ? 0 : static_cast<std::uint64_t>(highest_ - base_ + 1); }
  std::uint64_t received() const { return received_; }  // taken, each place once
  std::uint64_t lost() const { return expected() > received_ ? expected() - received_ : 0; }
  std::uint64_t duplicated() const { return duplicated_; }
  std::uint64_t reordered() const { return reordered_; }  // taken after a later one
  std::uint64_t restarts() const { return restarts_; }    // runs after the first
  std::uint64_t stray() const { return stray_ + probation_.size() + (holding_ ? 1 : 0); }  // never taken
  bool validated() const { return received_ != 0; }
  // RFC 3550's interarrival jitter estimate, of the timed packets alone.
  double jitterMs() const { return jitter_ * 1000.0 / kRtpClockRate; }
  // The jitter estimate after each timed packet taken: its mean, over the
  // packets with a gap before them (not a run's first), and its largest.
  double jitterMeanMs() const;
  double jitterMaxMs() const { return jitterMax_ * 1000.0 / kRtpClockRate; }
  double seconds() const { return packets_ == 0 ? 0.0 : last_ - first_; }  // first to last arrival
  // The largest gap between consecutive arrivals, every packet counted.
  double maxDeltaSeconds() const { return maxDelta_; }
  // How much faster the sender's clock runs than the arrival times', in
  // parts per million: the least-squares slope of the RTP timestamps (in
  // seconds) against the arrival times, less 1, over the packets taken in
  // order (none overtaken) whose timestamp moved on from the last one
  // fitted (an event's repeated timestamp is no sampling instant). Each
  // run, and each stretch between timestamp jumps of more than kRtpMaxGap
  // that the arrival times contradict, is fitted about its own means and
  // all share one slope. 0 until two packets of one stretch differ in time.
  // An estimate of a short stream says little: see skewMeasured.
  double skewPpm() const;
  // Whether the stream is long enough for its skew to be measured: at
  // least kRtpSkewMinPackets fitted over kRtpSkewMinSeconds or more.
  bool skewMeasured() const;
  // The seconds from the first packet fitted to the last.
  double skewSeconds() const { return fitted_ == 0 ? 0.0 : fitArrival_ - fitFirst_; }

 private:
  RtpArrival StartRun(std::uint16_t sequence, std::uint32_t timestamp, double arrival, double transit, bool timed);
  void Hold(std::uint16_t sequence, std::uint32_t timestamp, double arrival, double transit, bool timed,
            RtpArrival* result);
  // Takes the packets that came on probation, before the held one, along
  // with it: those near its place, in their arrival order.
  void TakeProbation();
  // Takes one packet at `place` while a run starts: a duplicate of a place
  // taken, else received (reordered when behind the highest so far).
  void TakeAtStart(std::int64_t place, std::uint32_t timestamp, double arrival, double transit, bool timed,
                   bool first);
  void Jitter(double transit);
  void Fit(std::uint32_t timestamp, double arrival, bool newRun);

  std::uint64_t packets_ = 0;
  std::uint64_t received_ = 0;
  std::uint64_t duplicated_ = 0;
  std::uint64_t reordered_ = 0;
  std::uint64_t restarts_ = 0;
  std::uint64_t stray_ = 0;
  std::int64_t base_ = 0;     // the place of the first packet taken
  std::int64_t highest_ = 0;  // the highest place taken
  std::uint16_t maxSequence_ = 0;
  bool holding_ = false;  // a packet is held: on probation, or after a jump
  std::uint16_t heldSequence_ = 0;
  double heldTransit_ = 0.0;
  std::uint32_t heldTimestamp_ = 0;
  double heldArrival_ = 0.0;
  bool heldTimed_ = true;
  // The packets held on probation before the one held now, in arrival
  // order, at most kProbationHeld of them.
  struct Probation {
    std::uint16_t sequence;
    std::uint32_t timestamp;
    double arrival;
    double transit;
    bool timed;
  };
  static constexpr std::size_t kProbationHeld = 16;
  std::vector<Probation> probation_;
  // The places taken lately, for duplicates: bit p % kRecentPlaces of the
  // places from highest_ - kRecentPlaces + 1 to highest_. A packet's place
  // is never further back than kRtpMaxMisorder, well within them.
  static constexpr std::int64_t kRecentPlaces = 1024;
  std::array<std::uint64_t, kRecentPlaces / 64> recent_{};
  bool Taken(std::int64_t place) const;
  void Take(std::int64_t place);
  // Moves the window on to end at `place`, forgetting what falls out of it.
  void MoveRecentTo(std::int64_t place);
  bool haveTransit_ = false;
  double transit_ = 0.0;
  double jitter_ = 0.0;
  double jitterSum_ = 0.0;  // of the estimate after each packet taken
  std::uint64_t jitterCount_ = 0;
  double jitterMax_ = 0.0;
  double first_ = 0.0;
  double last_ = 0.0;
  double maxDelta_ = 0.0;
  // The skew's fit: the stretch being fitted (its count, means, and sums
  // of products about them), and the sums of the stretches before.
  bool fitting_ = false;
  std::uint32_t fitTimestamp_ = 0;  // the last timestamp fitted
  double fitArrival_ = 0.0;         // and its arrival
  double fitY_ = 0.0;               // its timestamp, in seconds from the stretch's first
  double fitN_ = 0.0;
  double fitMeanX_ = 0.0;
  double fitMeanY_ = 0.0;
  double fitXX_ = 0.0;
  double fitXY_ = 0.0;
  std::uint64_t fitted_ = 0;  // points fitted, over every stretch
  double fitFirst_ = 0.0;     // the arrival of the first
  double pooledXX_ = 0.0;
  double pooledXY_ = 0.0;
};

// Payload types the playout decodes.
constexpr std::uint8_t kPayloadPcmu = 0;
constexpr std::uint8_t kPayloadPcma = 8;
constexpr std::uint8_t kPayloadComfortNoise = 13;

// Whether a packet of the payload type carries audio whose timestamp is
// its sampling instant, as RFC 3550's interarrival jitter and the
// playout's lateness take it: comfort noise and the stream's
// telephone-events (payload type `telephoneEvents`; -1: none), whose
// packets keep their event's start timestamp, do not.
inline bool RtpTimed(std::uint8_t payloadType, int telephoneEvents) {
  return payloadType != kPayloadComfortNoise && payloadType != telephoneEvents;
}

// The form of the audio played out: a stream of mu-law alone as its
// companded bytes, with 0xFF for silence; A-law alone as 16-bit
// little-endian samples, silence the expansion of the A-law byte 0xD5; a
// stream of both laws as 16-bit samples, silence 0.
enum class RtpOutput { MuLaw, ALaw, Mixed };

// One place as the playout played it out, in samples of its output.
struct RtpPlayed {
  std::int64_t place = 0;
  std::uint64_t start = 0;  // where its audio begins, after any silence before it
  std::uint64_t end = 0;    // where it ends; for a packet of no audio, its timestamp's place
  std::uint32_t timestamp = 0;
  std::uint8_t payloadType = 0;
};

class RtpPlayout {
 public:
  // `window` packets are held to put reordered ones back in place.
  RtpPlayout(RtpOutput output, std::size_t window) : output_(output), window_(window) {}

  // Holds a packet as the validation placed it; a duplicate, a stray, or
  // one that comes after its place was played is dropped (and counted
  // late when it is timed).
  void Add(const RtpArrival& place, std::uint8_t payloadType, std::uint32_t timestamp, const std::uint8_t* payload,
           std::size_t size, double arrival);
  // Plays out, onto *out, the packets beyond the window; with `everything`,
  // all that are held; with holdSeconds >= 0, also every packet that has
  // waited that long since it arrived at `now`. With no *out, the packets
  // are only counted through. PCMU and PCMA are decoded; comfort noise
  // is silence up to the next packet; other payloads (telephone-events,
  // codecs not decoded) give no audio and take no time. A long silence is
  // paid out as far as *out may grow to `limit` bytes, the rest (and the
  // packets after it) on the next calls.
  void Release(bool everything, std::vector<std::uint8_t>* out, double now = 0.0, double holdSeconds = -1.0,
               std::size_t limit = static_cast<std::size_t>(-1));

  // Each packet played out onto *out is told to *played, in place order.
  void Record(std::vector<RtpPlayed>* played) { record_ = played; }

  std::size_t held() const { return held_.size(); }
  std::uint64_t late() const { return late_; }      // timed packets that came after their place was played
  std::uint64_t passed() const { return passed_; }  // every packet that did, timed or not
  bool owing() const { return owed_ > 0 || resuming_; }  // silence or audio is still to be played out
  std::size_t bytesPerSample() const { return output_ == RtpOutput::MuLaw ? 1 : 2; }

 private:
  struct Held {
    std::uint8_t payloadType;
    std::uint32_t timestamp;
    double arrival;
    bool segmentStart;
    std::vector<std::uint8_t> payload;
    bool timed = true;
  };
  void Hold(std::int64_t place, Held packet);
  void Play(std::int64_t place, Held packet);
  bool Confirmed(std::int32_t gap, double arrival) const;
  bool Pay(std::vector<std::uint8_t>* out, std::size_t limit);
  void Silence(std::size_t samples, std::vector<std::uint8_t>* out) const;
  void Decode(std::uint8_t payloadType, const std::uint8_t* bytes, std::size_t count,
              std::vector<std::uint8_t>* out) const;

  const RtpOutput output_;
  const std::size_t window_;
  std::deque<std::pair<std::int64_t, Held>> held_;  // by place, in order
  Held waiting_{0, 0, 0.0, false, {}};  // the packet the validation holds
  std::int64_t played_ = -1;  // the last place played
  bool playedAny_ = false;
  bool timed_ = false;        // next_ holds; false until a packet of audio or comfort noise, and at a segment
  std::uint64_t late_ = 0;
  std::uint64_t passed_ = 0;
  std::uint32_t next_ = 0;    // the timestamp the audio has reached
  double lastArrival_ = 0.0;  // of the packet that reached it
  std::uint32_t owed_ = 0;    // samples of silence still to play out
  bool resuming_ = false;     // resume_'s audio is to follow them
  Held resume_{0, 0, 0.0, false, {}};
  std::uint64_t position_ = 0;  // samples played out and owed
  std::vector<RtpPlayed>* record_ = nullptr;
};
