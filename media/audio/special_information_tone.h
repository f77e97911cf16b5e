// The special information tone before an intercept message: three tones
// in rising order (about 950, 1400 and 1800 Hz), each 274 to 380 ms long,
// with gaps of up to 30 ms. Each sequence is one finding; its detail
// gives the frequencies heard and the segments' lengths ("913, 1371,
// 1777 Hz; 274, 274, 380 ms").
#pragma once

#include "media/audio/heard_tone.h"
#include "media/audio/tone_runs.h"

class SpecialInformationTone {
 public:
  // A run of the segment `segment` (0, 1 or 2: the lowest tone first), in
  // the order the runs end. True when it completed a sequence, *tone then
  // holding it.
  bool Add(int segment, const ToneRun& run, HeardTone* tone);

 private:
  int next_ = 0;  // the segment awaited
  ToneRun runs_[3];
};
