#include "media/rtp/rtp_timeline.h"

#include <algorithm>
#include <cmath>

void RtpTimelineRecorder::Arrived(const RtpArrival& place, double jitterMs, bool passed) {
  Follow();
  if (!place.taken) {
    return;
  }
  if (passed) {
    (place.timed ? late_ : cameAfter_).push_back(place.extended);
    return;
  }
  // Only audio has a jitter estimate of its own.
  if (place.takesHeld && place.heldTimed) {
    jitter_[place.extended - 1] = jitterMs;
  }
  if (place.timed) {
    jitter_[place.extended] = jitterMs;
  }
}

void RtpTimelineRecorder::Follow() {
  const double rate = kRtpClockRate;
  for (const RtpPlayed& played : played_) {
    // The places between two played, missing when their audio was due.
    const std::int64_t missing = playedAny_ ? played.place - last_.place - 1 : 0;
    const double start = static_cast<double>(last_.end) / rate;
    const double length = static_cast<double>(played.start > last_.end ? played.start - last_.end : 0) / rate;
    if (missing > 0) {
      gaps_.push_back(Gap{RtpDropout{start, length, static_cast<std::uint64_t>(missing)}, last_.place + 1});
    } else if (playedAny_ && length >= kRtpShortestFill) {
      if (!fills_.empty() && fills_.back().start + fills_.back().seconds >= start) {
        fills_.back().seconds = start + length - fills_.back().start;
      } else {
        fills_.push_back(RtpFill{start, length});
      }
    }
    const auto found = jitter_.find(played.place);
    if (found != jitter_.end()) {
      points_.push_back(RtpJitterPoint{static_cast<double>(played.start) / rate, found->second});
    }
    // No place up to this one is played again.
    jitter_.erase(jitter_.begin(), jitter_.upper_bound(played.place));
    if (played.payloadType == telephoneEvents_) {
      events_.emplace(played.timestamp, played.start);
    }
    last_ = played;
    playedAny_ = true;
  }
  played_.clear();
}

RtpTimeline RtpTimelineRecorder::Timeline(const std::vector<DtmfEvent>& events) {
  Follow();
  RtpTimeline timeline;
  const double rate = kRtpClockRate;
  const std::uint64_t samples = playedAny_ ? std::max(last_.end, last_.start) : 0;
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
  std::vector<std::int64_t> came = cameAfter_;
  std::sort(came.begin(), came.end());
  // Each gap's places spread evenly over its silence.
  for (const Gap& gap : gaps_) {
    RtpDropout& dropout = timeline.dropouts.emplace_back(gap.dropout);
    const auto missing = static_cast<std::int64_t>(dropout.packets);
    for (std::int64_t k = 0; k < missing; ++k) {
      const double at = dropout.start + dropout.seconds * (static_cast<double>(k) + 0.5) / static_cast<double>(missing);
      const std::int64_t place = gap.first + k;
      if (std::binary_search(came.begin(), came.end(), place)) {
        ++dropout.cameLate;
        continue;  // an event or comfort noise that came: neither lost nor late
      }
      const bool cameLate = std::binary_search(late.begin(), late.end(), place);
      dropout.cameLate += cameLate ? 1 : 0;
      count(cameLate ? timeline.latePerSecond : timeline.lostPerSecond, at);
    }
  }
  timeline.jitter = points_;
  timeline.fills = fills_;
  // Each event where its first packet was played: a key as its digit,
  // any other as a tone of its longest duration.
  for (const DtmfEvent& event : events) {
    const auto first = events_.find(event.timestamp);
    if (first == events_.end()) {
      continue;
    }
    const double at = static_cast<double>(first->second) / rate;
    if (IsKeyEvent(event.event)) {
      timeline.digits.push_back(RtpDigit{at, event.digit});
    } else {
      timeline.toneEvents.push_back(RtpToneEvent{at, static_cast<double>(event.duration) / rate, event.event});
    }
  }
  return timeline;
}

void FitTimeline(RtpTimeline* timeline, double skipped, double kept) {
  if (skipped <= 0.0 && kept < 0.0) {
    return;  // the whole stream was rendered
  }
  const double end = kept < 0.0 ? INFINITY : skipped + kept;
  const auto outside = [&](double at) { return at < skipped || at >= end; };
  auto& dropouts = timeline->dropouts;
  dropouts.erase(std::remove_if(dropouts.begin(), dropouts.end(),
                                [&](const RtpDropout& d) { return d.start + d.seconds < skipped || d.start >= end; }),
                 dropouts.end());
  for (RtpDropout& dropout : dropouts) {
    const double start = std::max(dropout.start, skipped);
    dropout.seconds = std::min(dropout.start + dropout.seconds, end) - start;
    dropout.start = start - skipped;
  }
  auto& fills = timeline->fills;
  fills.erase(std::remove_if(fills.begin(), fills.end(),
                             [&](const RtpFill& f) { return f.start + f.seconds < skipped || f.start >= end; }),
              fills.end());
  for (RtpFill& fill : fills) {
    const double start = std::max(fill.start, skipped);
    fill.seconds = std::min(fill.start + fill.seconds, end) - start;
    fill.start = start - skipped;
  }
  auto& jitter = timeline->jitter;
  jitter.erase(std::remove_if(jitter.begin(), jitter.end(), [&](const RtpJitterPoint& p) { return outside(p.at); }),
               jitter.end());
  for (RtpJitterPoint& point : jitter) {
    point.at -= skipped;
  }
  auto& digits = timeline->digits;
  digits.erase(std::remove_if(digits.begin(), digits.end(), [&](const RtpDigit& d) { return outside(d.at); }),
               digits.end());
  for (RtpDigit& digit : digits) {
    digit.at -= skipped;
  }
  auto& tones = timeline->toneEvents;
  tones.erase(std::remove_if(tones.begin(), tones.end(), [&](const RtpToneEvent& t) { return outside(t.at); }),
              tones.end());
  for (RtpToneEvent& tone : tones) {
    tone.at -= skipped;
  }
  const auto first = static_cast<std::size_t>(std::lround(skipped));
  for (auto* counts : {&timeline->lostPerSecond, &timeline->latePerSecond}) {
    counts->erase(counts->begin(), counts->begin() + static_cast<long>(std::min(first, counts->size())));
    if (kept >= 0.0) {
      counts->resize(std::min(counts->size(), static_cast<std::size_t>(std::ceil(kept))));
    }
  }
  timeline->seconds = std::max(0.0, std::min(timeline->seconds, end) - skipped);
}
