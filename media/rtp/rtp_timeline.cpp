#include "media/rtp/rtp_timeline.h"

#include <algorithm>
#include <cmath>

void RtpTimelineRecorder::Arrived(const RtpArrival& place, double jitterMs, bool late) {
  if (!place.taken) {
    return;
  }
  if (late) {
    late_.push_back(place.extended);
    return;
  }
  if (place.takesHeld) {
    jitter_[place.extended - 1] = jitterMs;
  }
  jitter_[place.extended] = jitterMs;
}

RtpTimeline RtpTimelineRecorder::Timeline(int telephoneEvents, const std::vector<DtmfEvent>& dtmf) const {
  RtpTimeline timeline;
  const double rate = kRtpClockRate;
  const std::uint64_t samples = played_.empty() ? 0 : std::max(played_.back().end, played_.back().start);
  timeline.seconds = static_cast<double>(samples) / rate;
  const auto seconds = static_cast<std::size_t>(std::ceil(timeline.seconds));
  timeline.lostPerSecond.assign(std::max<std::size_t>(seconds, 1), 0);
  timeline.latePerSecond.assign(timeline.lostPerSecond.size(), 0);
  const auto count = [&](std::vector<std::uint32_t>& perSecond, double at) {
    const auto second = static_cast<std::size_t>(std::max(0.0, at));
    ++perSecond[std::min(second, perSecond.size() - 1)];
  };
  std::vector<std::int64_t> late = late_;
  std::sort(late.begin(), late.end());
  // The places between two played, spread evenly over the silence between
  // their audio.
  for (std::size_t i = 1; i < played_.size(); ++i) {
    const RtpPlayed& before = played_[i - 1];
    const RtpPlayed& after = played_[i];
    const std::int64_t missing = after.place - before.place - 1;
    if (missing <= 0) {
      continue;
    }
    const double start = static_cast<double>(before.end) / rate;
    const double length = static_cast<double>(after.start > before.end ? after.start - before.end : 0) / rate;
    timeline.dropouts.push_back(RtpDropout{start, length, static_cast<std::uint64_t>(missing)});
    for (std::int64_t k = 0; k < missing; ++k) {
      const double at = start + length * (static_cast<double>(k) + 0.5) / static_cast<double>(missing);
      const bool cameLate = std::binary_search(late.begin(), late.end(), before.place + 1 + k);
      count(cameLate ? timeline.latePerSecond : timeline.lostPerSecond, at);
    }
  }
  for (const RtpPlayed& played : played_) {
    const auto found = jitter_.find(played.place);
    if (found != jitter_.end()) {
      timeline.jitter.push_back(RtpJitterPoint{static_cast<double>(played.start) / rate, found->second});
    }
  }
  // Each digit where the first packet of its event was played.
  for (const DtmfEvent& event : dtmf) {
    const auto first = std::find_if(played_.begin(), played_.end(), [&](const RtpPlayed& played) {
      return played.payloadType == telephoneEvents && played.timestamp == event.timestamp;
    });
    if (first != played_.end()) {
      timeline.digits.push_back(RtpDigit{static_cast<double>(first->start) / rate, event.digit});
    }
  }
  return timeline;
}
