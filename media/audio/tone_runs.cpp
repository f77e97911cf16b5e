#include "media/audio/tone_runs.h"

#include <algorithm>

ToneRuns::ToneRuns(double tickSeconds, double windowSeconds, double share, std::size_t bridgeTicks)
    : tick_(tickSeconds), window_(windowSeconds), share_(share), bridge_(bridgeTicks) {}

bool ToneRuns::Add(std::uint64_t tick, bool heard, double frequency) {
  bool ended = false;
  if (active_ && (heard ? tick - last_ > bridge_ + 1 : tick - last_ > bridge_)) {
    End();
    ended = true;
  }
  if (heard) {
    if (!active_) {
      active_ = true;
      first_ = tick;
      frequencies_ = 0.0;
      heard_ = 0;
    }
    last_ = tick;
    frequencies_ += frequency;
    ++heard_;
  }
  return ended;
}

bool ToneRuns::Finish(double end) {
  if (!active_) {
    return false;
  }
  End();
  ended_.end = std::min(ended_.end, end);
  ended_.start = std::min(ended_.start, ended_.end);
  return true;
}

void ToneRuns::End() {
  // The first window to hear the tone ends `share` of a window after its
  // start; the last starts `share` of a window before its end.
  const double firstEnd = static_cast<double>(first_ + 1) * tick_;
  const double lastStart = static_cast<double>(last_ + 1) * tick_ - window_;
  ended_.start = std::max(0.0, firstEnd - share_ * window_);
  ended_.end = std::max(ended_.start, lastStart + share_ * window_);
  ended_.frequency = heard_ == 0 ? 0.0 : frequencies_ / static_cast<double>(heard_);
  active_ = false;
}
