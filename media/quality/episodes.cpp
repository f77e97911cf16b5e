#include "media/quality/episodes.h"

#include <algorithm>

void EpisodeMerger::Add(double start, double end, std::uint64_t count, double peak, double sum) {
  end = std::max(start, end);
  if (episodes_.empty() || start - episodes_.back().end >= gap_) {
    episodes_.push_back(Episode{start, end, count, 1, peak, end - start, sum});
    return;
  }
  Episode& episode = episodes_.back();
  episode.end = std::max(episode.end, end);
  episode.count += count;
  ++episode.events;
  episode.sum += sum;
  if (peak > episode.peak) {
    episode.peak = peak;
    episode.peakSeconds = end - start;
  }
}

std::vector<Episode> WorstEpisodes(std::vector<Episode> episodes, std::size_t worst,
                                   double (*badness)(const Episode&)) {
  if (episodes.size() > worst) {
    std::stable_sort(episodes.begin(), episodes.end(),
                     [&](const Episode& a, const Episode& b) { return badness(a) > badness(b); });
    episodes.resize(worst);
    std::sort(episodes.begin(), episodes.end(), [](const Episode& a, const Episode& b) { return a.start < b.start; });
  }
  return episodes;
}
