// The stretches of a tone heard tick by tick: a run from the first tick
// that heard it to the last, short gaps bridged. Each tick's verdict is a
// window's, which hears a tone once it fills a share of the window: a run's
// start and end are placed where a tone filling just that share of the
// window starts and ends, so that a clean tone's edges come out where they
// are.
#pragma once

#include <cstddef>
#include <cstdint>

// A run of one tone, in seconds from the first sample, and the mean of the
// frequencies measured over it.
struct ToneRun {
  double start = 0.0;
  double end = 0.0;
  double frequency = 0.0;
  double seconds() const { return end - start; }
};

class ToneRuns {
 public:
  // Ticks of `tickSeconds`; the window (`windowSeconds`, ending with its
  // tick) hears a tone filling `share` of it; gaps of up to `bridgeTicks`
  // ticks do not end a run.
  ToneRuns(double tickSeconds, double windowSeconds, double share, std::size_t bridgeTicks);

  // Tick `tick` (0 for the first) heard the tone at `frequency` Hz, or did
  // not. True when that ended a run, which ended() then holds.
  bool Add(std::uint64_t tick, bool heard, double frequency = 0.0);
  // The input ended at `end` seconds: a run still going on ends there
  // (true, ended() holding it).
  bool Finish(double end);

  const ToneRun& ended() const { return ended_; }
  // A run is going on (its gap, if any, not yet too long to bridge).
  bool active() const { return active_; }

 private:
  void End();

  const double tick_;
  const double window_;
  const double share_;
  const std::uint64_t bridge_;
  bool active_ = false;
  std::uint64_t first_ = 0;
  std::uint64_t last_ = 0;
  double frequencies_ = 0.0;
  std::uint64_t heard_ = 0;
  ToneRun ended_;
};
