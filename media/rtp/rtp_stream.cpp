#include "media/rtp/rtp_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "media/audio/g711.h"
#include "spectrum_analyzer.h"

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

std::size_t RtpStreamKeyHash::operator()(const RtpStreamKey& key) const {
  // The fields folded into one word by multiplying and shifting, eight
  // bytes at a time.
  std::uint64_t hash = key.ssrc;
  const auto mix = [&hash](std::uint64_t word) {
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
  };
  for (const Endpoint* endpoint : {&key.source, &key.destination}) {
    std::uint64_t words[2];
    std::memcpy(words, endpoint->address, sizeof words);
    mix(words[0]);
    mix(words[1] ^ (static_cast<std::uint64_t>(endpoint->port) << 48) ^ (endpoint->ipv6 ? 1 : 0));
  }
  return static_cast<std::size_t>(hash);
}

std::string RtpStreamName(const RtpStreamKey& key) {
  char ssrc[16];
  std::snprintf(ssrc, sizeof ssrc, "%08x", key.ssrc);
  return EndpointName(key.source) + "_to_" + EndpointName(key.destination) + "_ssrc" + ssrc;
}

RtpArrival RtpStatistics::Arrived(std::uint16_t sequence, std::uint32_t timestamp, double arrival, bool timed) {
  ++packets_;
  if (packets_ == 1) {
    first_ = arrival;
  } else {
    maxDelta_ = std::max(maxDelta_, arrival - last_);
  }
  last_ = arrival;
  const double transit = arrival * kRtpClockRate - static_cast<double>(timestamp);
  RtpArrival result;
  result.timed = timed;
  const bool followsHeld = holding_ && sequence == static_cast<std::uint16_t>(heldSequence_ + 1);
  if (received_ == 0) {
    // On probation: two in sequence take the source.
    if (followsHeld) {
      return StartRun(sequence, timestamp, arrival, transit, timed);
    }
    Hold(sequence, timestamp, arrival, transit, timed, &result);
    return result;
  }
  const auto ahead = static_cast<std::uint16_t>(sequence - maxSequence_);
  std::int64_t extended = 0;
  if (ahead < kRtpMaxDropout) {
    extended = highest_ + ahead;
  } else if (ahead <= 65536 - kRtpMaxMisorder) {
    // A jump: refused, unless the next packet follows it.
    if (followsHeld) {
      ++restarts_;
      return StartRun(sequence, timestamp, arrival, transit, timed);
    }
    Hold(sequence, timestamp, arrival, transit, timed, &result);
    return result;
  } else {
    extended = highest_ - (65536 - ahead);  // late, or a duplicate
  }
  result.extended = extended;
  if (extended <= highest_ && Taken(extended)) {
    ++duplicated_;
    result.duplicate = true;
    return result;
  }
  result.taken = true;
  ++received_;
  if (extended < highest_) {
    ++reordered_;
  } else {
    MoveRecentTo(extended);
    highest_ = extended;
    maxSequence_ = sequence;
  }
  Take(extended);
  if (timed) {
    Jitter(transit);
  }
  if (extended == highest_) {
    Fit(timestamp, arrival, false);
  }
  return result;
}

void RtpStatistics::Hold(std::uint16_t sequence, std::uint32_t timestamp, double arrival, double transit,
                         bool timed, RtpArrival* result) {
  if (holding_ && received_ == 0) {
    // On probation: taken with the run that validates the source, if
    // it is near it.
    if (probation_.size() == kProbationHeld) {
      probation_.erase(probation_.begin());
      ++stray_;
    }
    probation_.push_back(Probation{heldSequence_, heldTimestamp_, heldArrival_, heldTransit_, heldTimed_});
  } else if (holding_) {
    ++stray_;  // the packet held before was followed by none
  }
  holding_ = true;
  heldSequence_ = sequence;
  heldTransit_ = transit;
  heldTimestamp_ = timestamp;
  heldArrival_ = arrival;
  heldTimed_ = timed;
  result->held = true;
}

// The held packet and this one, which follows it, begin a run, placed
// after everything before.
RtpArrival RtpStatistics::StartRun(std::uint16_t sequence, std::uint32_t timestamp, double arrival, double transit,
                                   bool timed) {
  const bool validating = received_ == 0;
  const std::int64_t heldPlace = validating ? heldSequence_ : highest_ + 1;
  holding_ = false;
  recent_.fill(0);
  // A new run's timestamps start afresh: its transit is no jitter.
  haveTransit_ = false;
  RtpArrival result;
  if (validating) {
    base_ = heldPlace;
    highest_ = heldPlace;
    TakeProbation();
    // Nothing was received or duplicated before the source was taken.
    result.probationTaken = received_;
    result.probationDuplicates = duplicated_;
  }
  TakeAtStart(heldPlace, heldTimestamp_, heldArrival_, heldTransit_, heldTimed_, received_ == 0 || !validating);
  TakeAtStart(heldPlace + 1, timestamp, arrival, transit, timed, false);
  maxSequence_ = static_cast<std::uint16_t>(highest_);
  if (!validating) {
    maxSequence_ = sequence;
  }
  result.taken = true;
  result.newRun = true;
  result.takesHeld = true;
  result.extended = heldPlace + 1;
  result.timed = timed;
  result.heldTimed = heldTimed_;
  return result;
}

void RtpStatistics::TakeProbation() {
  const std::int64_t heldPlace = highest_;
  bool first = true;
  for (const Probation& packet : probation_) {
    const auto behind = static_cast<std::int16_t>(static_cast<std::uint16_t>(heldPlace) - packet.sequence);
    if (behind <= -static_cast<int>(kRtpMaxMisorder) || behind >= static_cast<int>(kRtpMaxMisorder)) {
      ++stray_;  // far from the run: another source's, or a sender's before a restart
      continue;
    }
    const std::int64_t place = heldPlace - behind;
    if (place == heldPlace || place == heldPlace + 1) {
      ++duplicated_;  // of the run's two, which are taken as they say
      continue;
    }
    if (first) {
      highest_ = place;
    }
    TakeAtStart(place, packet.timestamp, packet.arrival, packet.transit, packet.timed, first);
    first = false;
  }
  probation_.clear();
}

void RtpStatistics::TakeAtStart(std::int64_t place, std::uint32_t timestamp, double arrival, double transit,
                                bool timed, bool first) {
  if (!first && Taken(place)) {
    ++duplicated_;
    return;
  }
  ++received_;
  base_ = std::min(base_, place);
  if (!first && place < highest_) {
    ++reordered_;
  } else {
    highest_ = place;
  }
  Take(place);
  if (timed) {
    Jitter(transit);
  }
  if (first || place == highest_) {
    Fit(timestamp, arrival, first);
  }
}

bool RtpStatistics::Taken(std::int64_t place) const {
  const auto bit = static_cast<std::uint64_t>(place) % kRecentPlaces;
  return (recent_[bit / 64] >> (bit % 64) & 1) != 0;
}

void RtpStatistics::Take(std::int64_t place) {
  const auto bit = static_cast<std::uint64_t>(place) % kRecentPlaces;
  recent_[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

void RtpStatistics::MoveRecentTo(std::int64_t place) {
  if (place - highest_ >= kRecentPlaces) {
    recent_.fill(0);
    return;
  }
  for (std::int64_t next = highest_ + 1; next <= place; ++next) {
    const auto bit = static_cast<std::uint64_t>(next) % kRecentPlaces;
    recent_[bit / 64] &= ~(std::uint64_t{1} << (bit % 64));
  }
}

// The interarrival jitter: the mean deviation of the transit time,
// smoothed by 1/16, in timestamp units.
void RtpStatistics::Jitter(double transit) {
  // A jump of the timestamps (a new segment) is no jitter.
  const double change = std::fabs(transit - transit_);
  if (haveTransit_ && change <= kRtpMaxGap) {
    jitter_ += (change - jitter_) / 16.0;
    // The mean is of the estimate after each gap measured.
    jitterSum_ += jitter_;
    ++jitterCount_;
  }
  haveTransit_ = true;
  transit_ = transit;
  jitterMax_ = std::max(jitterMax_, jitter_);
}

double RtpStatistics::jitterMeanMs() const {
  return jitterCount_ == 0 ? 0.0 : jitterSum_ / static_cast<double>(jitterCount_) * 1000.0 / kRtpClockRate;
}

// One point of the skew's fit, unless its timestamp did not move on: x the
// arrival, y the timestamp in seconds, counted on from the point before so
// that wraps keep their places. The stretch's sums are kept about its
// running means.
void RtpStatistics::Fit(std::uint32_t timestamp, double arrival, bool newRun) {
  const double step = static_cast<double>(static_cast<std::int32_t>(timestamp - fitTimestamp_)) / kRtpClockRate;
  const bool jump = std::fabs(step - (arrival - fitArrival_)) > static_cast<double>(kRtpMaxGap) / kRtpClockRate;
  if (fitting_ && !newRun && !jump && step <= 0.0) {
    return;
  }
  if (!fitting_ || newRun || jump) {
    pooledXX_ += fitXX_;
    pooledXY_ += fitXY_;
    fitting_ = true;
    fitY_ = 0.0;
    fitN_ = 0.0;
    fitMeanX_ = 0.0;
    fitMeanY_ = 0.0;
    fitXX_ = 0.0;
    fitXY_ = 0.0;
  } else {
    fitY_ += step;
  }
  fitFirst_ = fitted_++ == 0 ? arrival : fitFirst_;
  fitTimestamp_ = timestamp;
  fitArrival_ = arrival;
  const double x = arrival - first_;
  fitN_ += 1.0;
  const double dx = x - fitMeanX_;
  fitMeanX_ += dx / fitN_;
  fitMeanY_ += (fitY_ - fitMeanY_) / fitN_;
  fitXX_ += dx * (x - fitMeanX_);
  fitXY_ += dx * (fitY_ - fitMeanY_);
}

double RtpStatistics::skewPpm() const {
  const double xx = pooledXX_ + fitXX_;
  return xx > 0.0 ? ((pooledXY_ + fitXY_) / xx - 1.0) * 1e6 : 0.0;
}

bool RtpStatistics::skewMeasured() const {
  return fitted_ >= kRtpSkewMinPackets && skewSeconds() >= kRtpSkewMinSeconds && pooledXX_ + fitXX_ > 0.0;
}

void RtpPlayout::Add(const RtpArrival& place, std::uint8_t payloadType, std::uint32_t timestamp,
                     const std::uint8_t* payload, std::size_t size, double arrival) {
  Held packet{payloadType, timestamp, arrival, false, std::vector<std::uint8_t>(payload, payload + size), place.timed};
  if (place.held) {
    waiting_ = std::move(packet);
    return;
  }
  if (!place.taken) {
    return;
  }
  if (place.takesHeld) {
    waiting_.segmentStart = place.newRun;
    Hold(place.extended - 1, std::move(waiting_));
    waiting_ = Held{0, 0, 0.0, false, {}};
  }
  Hold(place.extended, std::move(packet));
}

void RtpPlayout::Hold(std::int64_t place, Held packet) {
  if (playedAny_ && place <= played_) {
    ++passed_;
    late_ += packet.timed ? 1 : 0;
    return;
  }
  // In place order; most packets come in order, after every one held.
  if (held_.empty() || held_.back().first < place) {
    held_.emplace_back(place, std::move(packet));
    return;
  }
  const auto at = std::lower_bound(held_.begin(), held_.end(), place,
                                   [](const std::pair<std::int64_t, Held>& entry, std::int64_t p) { return entry.first < p; });
  if (at->first != place) {
    held_.emplace(at, place, std::move(packet));
  }
}

void RtpPlayout::Release(bool everything, std::vector<std::uint8_t>* out, double now, double holdSeconds,
                         std::size_t limit) {
  if (out != nullptr && !Pay(out, limit)) {
    return;
  }
  while (!held_.empty()) {
    auto& first = held_.front();
    const bool waited = holdSeconds >= 0.0 && now - first.second.arrival >= holdSeconds;
    if (!everything && held_.size() <= window_ && !waited) {
      break;
    }
    played_ = first.first;
    playedAny_ = true;
    if (out == nullptr) {
      held_.pop_front();
      continue;
    }
    Play(first.first, std::move(first.second));
    held_.pop_front();
    if (!Pay(out, limit)) {
      return;
    }
  }
}

void RtpPlayout::Play(std::int64_t place, Held packet) {
  if (packet.segmentStart) {
    timed_ = false;
  }
  const bool audio = packet.payloadType == kPayloadPcmu || packet.payloadType == kPayloadPcma;
  if (!audio && packet.payloadType != kPayloadComfortNoise) {
    if (record_ != nullptr) {
      // Its time is where its timestamp falls after the audio so far.
      const auto ahead = static_cast<std::int32_t>(packet.timestamp - next_);
      const std::uint64_t at =
          position_ + (timed_ && ahead > 0 && static_cast<std::uint32_t>(ahead) <= kRtpMaxGap ? static_cast<std::uint64_t>(ahead) : 0);
      record_->push_back(RtpPlayed{place, at, at, packet.timestamp, packet.payloadType});
    }
    return;
  }
  // Comfort noise marks its time; the silence up to the next packet fills it.
  const std::uint32_t size = audio ? static_cast<std::uint32_t>(packet.payload.size()) : 0;
  if (!timed_) {
    next_ = packet.timestamp;
    lastArrival_ = packet.arrival;
    timed_ = true;
  }
  const auto gap = static_cast<std::int32_t>(packet.timestamp - next_);
  std::size_t skip = 0;
  if (gap > 0 && (static_cast<std::uint32_t>(gap) <= kRtpMaxGap || Confirmed(gap, packet.arrival))) {
    // Missing packets, or a pause of the sender: silence of their length,
    // where they belonged.
    owed_ = static_cast<std::uint32_t>(gap);
  } else if (gap < 0 && static_cast<std::uint32_t>(-static_cast<std::int64_t>(gap)) < size) {
    skip = static_cast<std::size_t>(-static_cast<std::int64_t>(gap));  // overlaps what was played
  }
  // Otherwise a jump, forwards or back: a new segment, the audio going on
  // from here.
  next_ = packet.timestamp + size;
  lastArrival_ = packet.arrival;
  packet.payload.erase(packet.payload.begin(), packet.payload.begin() + static_cast<long>(skip));
  packet.payload.resize(size - skip);
  position_ += owed_;
  if (record_ != nullptr) {
    record_->push_back(RtpPlayed{place, position_, position_ + packet.payload.size(), packet.timestamp, packet.payloadType});
  }
  position_ += packet.payload.size();
  resume_ = std::move(packet);
  resuming_ = true;
}

// A timestamp gap the arrival times bear out: between half and twice its
// length passed since the packet before.
bool RtpPlayout::Confirmed(std::int32_t gap, double arrival) const {
  const double elapsed = (arrival - lastArrival_) * kRtpClockRate;
  return elapsed >= gap / 2.0 && elapsed <= gap * 2.0;
}

// The silence owed, then the audio of the packet after it, as far as
// `limit` bytes of *out allow; false while some silence is owed still.
bool RtpPlayout::Pay(std::vector<std::uint8_t>* out, std::size_t limit) {
  if (owed_ > 0) {
    const std::size_t room = out->size() >= limit ? 0 : (limit - out->size()) / bytesPerSample();
    const std::size_t samples = std::min<std::size_t>(owed_, std::max<std::size_t>(room, 1));
    Silence(samples, out);
    owed_ -= static_cast<std::uint32_t>(samples);
    if (owed_ > 0) {
      return false;
    }
  }
  if (resuming_) {
    Decode(resume_.payloadType, resume_.payload.data(), resume_.payload.size(), out);
    resuming_ = false;
  }
  return true;
}

void RtpPlayout::Silence(std::size_t samples, std::vector<std::uint8_t>* out) const {
  if (output_ == RtpOutput::MuLaw) {
    out->insert(out->end(), samples, kMuLawSilence);
    return;
  }
  const std::int16_t value = output_ == RtpOutput::ALaw ? ExpandALaw(kALawSilence) : 0;
  for (std::size_t i = 0; i < samples; ++i) {
    out->push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) & 0xFF));
    out->push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8));
  }
}

void RtpPlayout::Decode(std::uint8_t payloadType, const std::uint8_t* bytes, std::size_t count,
                        std::vector<std::uint8_t>* out) const {
  if (payloadType == kPayloadPcma) {
    if (output_ == RtpOutput::MuLaw) {
      for (std::size_t i = 0; i < count; ++i) {
        out->push_back(CompandSample(ExpandALaw(bytes[i])));
      }
    } else {
      AppendALawAsLinear(bytes, count, out);
    }
    return;
  }
  if (output_ == RtpOutput::MuLaw) {
    out->insert(out->end(), bytes, bytes + count);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const auto value = static_cast<std::uint16_t>(ExpandMuLaw(bytes[i]));
    out->push_back(static_cast<std::uint8_t>(value & 0xFF));
    out->push_back(static_cast<std::uint8_t>(value >> 8));
  }
}
