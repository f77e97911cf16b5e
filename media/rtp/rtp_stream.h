// One RTP stream as a receiver sees it: the receive statistics of RFC 3550
// (loss, duplicates, reordering, interarrival jitter), and the playout that
// puts the packets' payload back in order and in time, with silence where
// packets are missing.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "media/rtp/packet_parser.h"

// A stream is its synchronisation source on one path through the network.
struct RtpStreamKey {
  Endpoint source;
  Endpoint destination;
  std::uint32_t ssrc = 0;
  bool operator<(const RtpStreamKey& other) const;
  bool operator==(const RtpStreamKey& other) const;
};

// "10.0.0.1-5004_to_10.0.0.2-5006_ssrc1a2b3c4d".
std::string RtpStreamName(const RtpStreamKey& key);

// The G.711 rate every stream here is clocked at.
constexpr int kRtpClockRate = 8000;
// A timestamp jump beyond this many samples starts a new segment rather
// than being filled with silence.
constexpr std::uint32_t kRtpMaxGap = 10 * kRtpClockRate;

class RtpStatistics {
 public:
  // Counts a packet in the order it arrived, `arrival` in seconds.
  void Arrived(std::uint16_t sequence, std::uint32_t timestamp, double arrival);

  std::uint64_t packets() const { return packets_; }  // every packet, duplicates too
  std::uint64_t lost() const;                         // expected and never seen
  std::uint64_t duplicated() const { return duplicated_; }
  std::uint64_t reordered() const { return reordered_; }
  double jitterMs() const { return jitter_ * 1000.0 / kRtpClockRate; }
  double seconds() const { return packets_ == 0 ? 0.0 : last_ - first_; }  // first to last arrival

 private:
  std::uint64_t packets_ = 0;
  std::uint64_t unique_ = 0;
  std::uint64_t duplicated_ = 0;
  std::uint64_t reordered_ = 0;
  std::int64_t firstSequence_ = 0;
  std::int64_t highestSequence_ = 0;
  std::set<std::int64_t> recent_;  // sequence numbers seen lately, for duplicates
  double transit_ = 0.0;
  double jitter_ = 0.0;
  double first_ = 0.0;
  double last_ = 0.0;
};

// The sequence number extended past its 16 bits, next to the highest so far.
std::int64_t ExtendSequence(std::uint16_t sequence, std::int64_t highest);

class RtpPlayout {
 public:
  // `silence` is the payload byte of silence (0xFF for mu-law, 0xD5 for
  // A-law); `window` packets are held to put reordered ones back in place.
  RtpPlayout(std::uint8_t silence, std::size_t window) : silence_(silence), window_(window) {}

  // Holds a packet; a duplicate, or one that comes after its place was
  // played, is dropped.
  void Add(std::uint16_t sequence, std::uint32_t timestamp, const std::uint8_t* payload, std::size_t size,
           double arrival);
  // Plays out, onto *out, the packets beyond the window; with `everything`,
  // all that are held; with holdSeconds >= 0, also every packet that has
  // waited that long since it arrived at `now`.
  void Release(bool everything, std::vector<std::uint8_t>* out, double now = 0.0, double holdSeconds = -1.0);

  std::size_t held() const { return held_.size(); }

 private:
  struct Held {
    std::uint32_t timestamp;
    double arrival;
    std::vector<std::uint8_t> payload;
  };
  void Play(const Held& packet, std::vector<std::uint8_t>* out);

  const std::uint8_t silence_;
  const std::size_t window_;
  std::map<std::int64_t, Held> held_;
  bool started_ = false;
  std::int64_t highest_ = 0;
  std::int64_t played_ = -1;  // the last sequence played
  bool playedAny_ = false;
  std::uint32_t next_ = 0;    // the timestamp the audio has reached
};
