// The analyzer's clock for a live source: the real millisecond clock (a
// monotonic clock wrapping at 32 bits, as the system's counter), except
// that a frame never gets the tick of the frame before it. The analyzer
// paints at most one frame per tick, so on the bare counter a backlog fed
// at once (packets that waited in the socket while the window opened,
// blocks queued while a thread of the viewer was held up on a busy
// machine) would be analysed but drawn as a single frame; on this clock
// every frame of it is drawn. The clock runs ahead of the real one by a
// millisecond per frame of such a backlog and is back on it at the next
// frame that comes in its own time.
#pragma once

#include <chrono>
#include <cstdint>

#include "spectrum_analyzer.h"

class LiveClock {
 public:
  // The analyzer's tick source; called on the thread that feeds it, the
  // only one that reads the clock.
  static std::uint32_t Read(void* context) { return static_cast<LiveClock*>(context)->Next(Now()); }

  // The tick of a frame that ends at `now` on the real clock.
  std::uint32_t Next(std::uint32_t now) {
    const bool ahead = read_ && static_cast<std::int32_t>(now - last_) <= 0;
    last_ = ahead ? last_ + 1 : now;
    read_ = true;
    return last_;
  }

  // The real clock, in milliseconds.
  static std::uint32_t Now() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  }

 private:
  std::uint32_t last_ = 0;
  bool read_ = false;  // last_ holds a tick handed out
};

// The settings with the clock as the analyzer's tick source.
inline SpectrumAnalyzerSettings OnLiveClock(SpectrumAnalyzerSettings settings, LiveClock* clock) {
  settings.tickSource = LiveClock::Read;
  settings.tickContext = clock;
  return settings;
}
