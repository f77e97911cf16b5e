// The simulated clock of a file played as a host would receive it: the
// analyzer reads the tick once per frame, and it is the audio time of that
// frame's end, in milliseconds, so every frame is painted whatever the
// blocks. Frames shorter than a millisecond still get a tick each. While
// `frozen`, the clock stands still (another analyzer of the same frames
// may run then).
#pragma once

#include <cstdint>

#include "surface_window.h"

struct FrameClock {
  double samplesPerFrame;
  double rate;
  std::uint64_t frames = 0;
  std::uint32_t last = 0;
  bool frozen = false;

  static std::uint32_t Read(void* context) {
    auto* clock = static_cast<FrameClock*>(context);
    if (clock->frozen) {
      return clock->last;
    }
    ++clock->frames;
    const double end = static_cast<double>(clock->frames) * clock->samplesPerFrame / clock->rate * 1000.0;
    const auto tick = static_cast<std::uint32_t>(static_cast<std::uint64_t>(end) + 1);
    clock->last = tick > clock->last ? tick : clock->last + 1;
    return clock->last;
  }
};

// Sets the analyzer's clock for the run and the real clock back after it.
class ClockInstalled {
 public:
  explicit ClockInstalled(FrameClock* clock) { SetTickCountSource(clock == nullptr ? nullptr : FrameClock::Read, clock); }
  ~ClockInstalled() { SetTickCountSource(nullptr, nullptr); }
  ClockInstalled(const ClockInstalled&) = delete;
  ClockInstalled& operator=(const ClockInstalled&) = delete;
};
