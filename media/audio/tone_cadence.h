// A cadenced tone told by its rhythm: runs of one tone whose lengths and
// the gaps between them fall within a plan's on and off ranges make one
// episode, which counts once it holds the plan's least number of on
// periods. A plan has one on range and one or two off ranges (the two of
// a double ring, "0.4 s on, 0.2 s off, 0.4 s on, 2.0 s off").
#pragma once

#include <string>

#include "media/audio/heard_tone.h"
#include "media/audio/tone_runs.h"

struct SecondsRange {
  double low = 0.0;
  double high = 0.0;
  bool Holds(double seconds) const { return seconds >= low && seconds <= high; }
};

struct CadencePlan {
  ToneKind kind = ToneKind::Busy;
  SecondsRange on;
  SecondsRange offs[2];
  int offCount = 1;
  int minimumOn = 2;
};

class CadenceMatcher {
 public:
  // `frequencies` names the tone in the episodes' details ("440+480").
  CadenceMatcher(const CadencePlan& plan, const std::string& frequencies);

  // The next run of the tone, in time order. True when it ended an episode
  // that counts, *tone then holding it.
  bool Add(const ToneRun& run, HeardTone* tone);
  // The input has ended: an episode going on ends (true when it counts).
  bool Finish(HeardTone* tone);

  const CadencePlan& plan() const { return plan_; }

 private:
  bool End(HeardTone* tone);

  const CadencePlan plan_;
  const std::string frequencies_;
  bool active_ = false;
  double start_ = 0.0;
  double end_ = 0.0;  // of the last on period
  int ons_ = 0;
  double onSeconds_ = 0.0;
  double offSeconds_[2] = {0.0, 0.0};
  int offs_[2] = {0, 0};
};

// Seconds as a detail shows them: "2.0" from a second on, "0.25" and
// "0.5" below (to the nearest 0.05 s).
std::string DetailSeconds(double seconds);
