#include "media/audio/special_information_tone.h"

#include <cmath>
#include <cstdio>

namespace {

// The segments' lengths and gaps, with room for the runs' edges.
constexpr double kShortest = 0.24;
constexpr double kLongest = 0.42;
constexpr double kOverlap = -0.03;
constexpr double kLongestGap = 0.06;

}  // namespace

bool SpecialInformationTone::Add(int segment, const ToneRun& run, HeardTone* tone) {
  const bool fits = run.seconds() >= kShortest && run.seconds() <= kLongest;
  const bool follows = segment == next_ && next_ > 0 && run.start - runs_[next_ - 1].end >= kOverlap &&
                       run.start - runs_[next_ - 1].end <= kLongestGap;
  if (!fits || (segment != 0 && !follows)) {
    next_ = 0;
    return false;
  }
  runs_[segment] = run;
  next_ = segment + 1;
  if (next_ < 3) {
    return false;
  }
  next_ = 0;
  tone->kind = ToneKind::SpecialInformation;
  tone->start = runs_[0].start;
  tone->seconds = runs_[2].end - runs_[0].start;
  char text[96];
  std::snprintf(text, sizeof text, "%.0f, %.0f, %.0f Hz; %.0f, %.0f, %.0f ms", runs_[0].frequency, runs_[1].frequency,
                runs_[2].frequency, 1000.0 * runs_[0].seconds(), 1000.0 * runs_[1].seconds(), 1000.0 * runs_[2].seconds());
  tone->detail = text;
  return true;
}
