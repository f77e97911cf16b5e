// The simulated clock of a file played as a host would receive it: the
// analyzer reads the tick once per frame, and it is the audio time of that
// frame's end, in milliseconds, so every frame is painted whatever the
// blocks. Frames shorter than a millisecond still get a tick each. The
// clock is the analyzer's own tick source, so that another analyzer of
// the same frames leaves it alone.
#pragma once

#include <cstdint>

#include "spectrum_analyzer.h"

struct FrameClock {
  double samplesPerFrame;
  double rate;
  std::uint64_t frames = 0;
  std::uint32_t last = 0;

  static std::uint32_t Read(void* context) {
    auto* clock = static_cast<FrameClock*>(context);
    ++clock->frames;
    const double end = static_cast<double>(clock->frames) * clock->samplesPerFrame / clock->rate * 1000.0;
    const auto tick = static_cast<std::uint32_t>(static_cast<std::uint64_t>(end) + 1);
    clock->last = tick > clock->last ? tick : clock->last + 1;
    return clock->last;
  }
};

// The settings with the clock as the analyzer's tick source; without a
// clock, the system's counter.
inline SpectrumAnalyzerSettings OnClock(SpectrumAnalyzerSettings settings, FrameClock* clock) {
  settings.tickSource = clock != nullptr ? FrameClock::Read : nullptr;
  settings.tickContext = clock;
  return settings;
}
