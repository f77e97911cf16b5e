#include "media/rtp/rtp_stream.h"

#include <cmath>
#include <cstdio>

namespace {

// How far back sequence numbers are remembered to recognise duplicates.
constexpr std::int64_t kRecentSequences = 1024;

}  // namespace

bool RtpStreamKey::operator<(const RtpStreamKey& other) const {
  if (ssrc != other.ssrc) {
    return ssrc < other.ssrc;
  }
  if (!(source == other.source)) {
    return source < other.source;
  }
  return destination < other.destination;
}

bool RtpStreamKey::operator==(const RtpStreamKey& other) const {
  return ssrc == other.ssrc && source == other.source && destination == other.destination;
}

std::string RtpStreamName(const RtpStreamKey& key) {
  char ssrc[16];
  std::snprintf(ssrc, sizeof ssrc, "%08x", key.ssrc);
  return EndpointName(key.source) + "_to_" + EndpointName(key.destination) + "_ssrc" + ssrc;
}

std::int64_t ExtendSequence(std::uint16_t sequence, std::int64_t highest) {
  const auto delta = static_cast<std::int16_t>(static_cast<std::uint16_t>(sequence - static_cast<std::uint16_t>(highest)));
  return highest + delta;
}

void RtpStatistics::Arrived(std::uint16_t sequence, std::uint32_t timestamp, double arrival) {
  ++packets_;
  const std::int64_t extended = packets_ == 1 ? sequence : ExtendSequence(sequence, highestSequence_);
  if (packets_ == 1) {
    firstSequence_ = highestSequence_ = extended;
    first_ = arrival;
  }
  last_ = arrival;
  if (!recent_.insert(extended).second) {
    ++duplicated_;
    return;
  }
  ++unique_;
  if (extended < highestSequence_) {
    ++reordered_;
  }
  if (extended < firstSequence_) {
    firstSequence_ = extended;
  }
  if (extended > highestSequence_) {
    highestSequence_ = extended;
  }
  while (!recent_.empty() && *recent_.begin() < highestSequence_ - kRecentSequences) {
    recent_.erase(recent_.begin());
  }
  // The interarrival jitter: the mean deviation of the transit time,
  // smoothed by 1/16, in timestamp units.
  const double transit = arrival * kRtpClockRate - static_cast<double>(timestamp);
  // A jump of the timestamps (a new segment) is no jitter.
  const double change = std::fabs(transit - transit_);
  if (unique_ > 1 && change <= kRtpMaxGap) {
    jitter_ += (change - jitter_) / 16.0;
  }
  transit_ = transit;
}

std::uint64_t RtpStatistics::lost() const {
  const std::int64_t expected = highestSequence_ - firstSequence_ + 1;
  return packets_ == 0 || expected <= static_cast<std::int64_t>(unique_) ? 0
                                                                         : static_cast<std::uint64_t>(expected) - unique_;
}

void RtpPlayout::Add(std::uint16_t sequence, std::uint32_t timestamp, const std::uint8_t* payload, std::size_t size,
                     double arrival) {
  const std::int64_t extended = started_ ? ExtendSequence(sequence, highest_) : sequence;
  if (!started_ || extended > highest_) {
    highest_ = extended;
    started_ = true;
  }
  if ((playedAny_ && extended <= played_) || held_.count(extended) != 0) {
    return;
  }
  held_.emplace(extended, Held{timestamp, arrival, std::vector<std::uint8_t>(payload, payload + size)});
}

void RtpPlayout::Release(bool everything, std::vector<std::uint8_t>* out, double now, double holdSeconds) {
  while (!held_.empty()) {
    const auto first = held_.begin();
    const bool waited = holdSeconds >= 0.0 && now - first->second.arrival >= holdSeconds;
    if (!everything && held_.size() <= window_ && !waited) {
      break;
    }
    Play(first->second, out);
    played_ = first->first;
    playedAny_ = true;
    held_.erase(first);
  }
}

void RtpPlayout::Play(const Held& packet, std::vector<std::uint8_t>* out) {
  const std::uint32_t size = static_cast<std::uint32_t>(packet.payload.size());
  if (!playedAny_) {
    next_ = packet.timestamp;
  }
  const auto gap = static_cast<std::int32_t>(packet.timestamp - next_);
  std::size_t skip = 0;
  if (gap > 0 && static_cast<std::uint32_t>(gap) <= kRtpMaxGap) {
    // Missing packets: silence of their length, where they belonged.
    out->insert(out->end(), static_cast<std::size_t>(gap), silence_);
  } else if (gap < 0 && static_cast<std::uint32_t>(-static_cast<std::int64_t>(gap)) < size) {
    skip = static_cast<std::size_t>(-static_cast<std::int64_t>(gap));  // overlaps what was played
  }
  // Otherwise a jump, forwards or back: a new segment, the audio going on
  // from here.
  out->insert(out->end(), packet.payload.begin() + static_cast<long>(skip), packet.payload.end());
  next_ = packet.timestamp + size;
}
