// Episodes of a leg's trouble: loss, late packets, jitter, clipping. What
// a leg's figures give as many small events (each run of missing packets,
// each second with late ones, each jitter reading above the threshold)
// are one episode while they come less than a gap apart, with its start,
// its length, what it counted and its worst. A leg of many episodes is
// told by its worst few.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Episode {
  double start = 0.0;
  double end = 0.0;
  std::uint64_t count = 0;  // what its events counted
  std::uint64_t events = 0;
  double peak = 0.0;        // its worst event's measure
  double peakSeconds = 0.0; // how long its worst event lasted
  double sum = 0.0;         // of a further measure of its events
};

class EpisodeMerger {
 public:
  explicit EpisodeMerger(double gapSeconds) : gap_(gapSeconds) {}

  // The next event, in time order: from `start` to `end`, counting `count`,
  // measured `peak`, and `sum` to be summed.
  void Add(double start, double end, std::uint64_t count, double peak, double sum = 0.0);

  const std::vector<Episode>& episodes() const { return episodes_; }

 private:
  const double gap_;
  std::vector<Episode> episodes_;
};

// The `worst` episodes by `badness` (the larger the worse; ties to the
// earlier), in time order.
std::vector<Episode> WorstEpisodes(std::vector<Episode> episodes, std::size_t worst,
                                   double (*badness)(const Episode&));
