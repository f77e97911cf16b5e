// The tones a leg carried beside speech and keys: the network's
// call-progress tones (ITU-T E.180's common plans) and the tones of fax
// machines and modems, found in 16-bit samples fed block by block.
//
// Every 5 ms (a tick) a meter correlates each tick with the tones'
// frequencies; each tone is then looked for in a window of the last ticks:
// 40 ms for the call-progress tones below 650 Hz, whose frequencies lie
// 25 Hz apart (the window's bin, so that 400, 425 and 450 Hz do not pass
// for one another), 10 ms for those above. A window hears a tone when each
// of its frequencies is at least the minimum level, within its tolerance
// (2.5 % below 650 Hz, the special information tone's 50 Hz, the fax
// calling tone's 38 Hz, 2.5 % for the answer tone), the two of a pair
// within the twist of each other, and together they hold `toneShare` of
// the window's power (speech, music and noise spread theirs). The ticks
// that hear a tone make its runs (gaps of up to 15 ms bridged); then:
//  - dial tone (350+440 Hz, 425 Hz): a run of at least
//    `dialMinimumSeconds`, but for one as long as the on period of a
//    cadence of the same tone (a lone ring is no dial tone);
//  - ringback (440+480 Hz 2 s on 4 s off; 425 Hz about 1 s on, 2.5 to 5 s
//    off; 400+450 Hz 0.4 s on, 0.2 s off, 0.4 s on, 2 s off), busy
//    (480+620 Hz and 425 Hz, 0.5 s on and off, 0.35 s and up for 425 Hz),
//    congestion (the same tones, 0.25 s on and off; 0.15 to 0.3 s for
//    425 Hz) and the fax calling tone (CNG, 1100 Hz, 0.5 s on, 3 s off):
//    runs and gaps within the cadence's ranges, at least two on periods,
//    one finding for the whole episode;
//  - the special information tone: three runs in rising order (950, 1400,
//    1800 Hz, 50 Hz either way), 240 to 420 ms each, each within 60 ms of
//    the one before;
//  - the answer tone (2100 Hz): a run of at least
//    `answerMinimumSeconds`, with phase reversals 450 ms apart (/ANS) or
//    not, with 15 Hz amplitude modulation (ANSam) or not (answer_tone.h);
//  - V.21 flags (v21_flags.h), demodulated from the ticks that hold most
//    of their power at 1650 and 1850 Hz (or follow one that does).
// Memory stays flat for any length but for the tones found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/audio/heard_tone.h"

struct ToneRun;

struct ToneSettings {
  double minimumToneDb = -42.0;  // each frequency's level, dB relative to a full-scale sine
  double toneShare = 0.7;        // of the window's power the tone's frequencies hold
  double twistDb = 10.0;         // between the two frequencies of a pair
  double dialMinimumSeconds = 1.0;
  double answerMinimumSeconds = 1.0;
  int minimumFlags = 20;  // V.21 flags in a run (the T.30 preamble holds about 37)
};

class ToneDetector {
 public:
  // For 16-bit samples at `rate` Hz; below 8000 Hz nothing is found.
  explicit ToneDetector(int rate, const ToneSettings& settings = ToneSettings());
  ~ToneDetector();
  ToneDetector(const ToneDetector&) = delete;
  ToneDetector& operator=(const ToneDetector&) = delete;

  // The next samples, in blocks of any size.
  void Add(const std::int16_t* samples, std::size_t count);
  // The input has ended: what was still sounding ends with it.
  void Finish();

  // The tones found so far, in order of their start.
  const std::vector<HeardTone>& tones() const { return tones_; }

 private:
  struct Parts;
  void Tick();
  // A run of tone `tone` (of the detector's own list) ended; a run of the
  // answer tone.
  void Ran(int tone, const ToneRun& run);
  void AnswerEnded(const ToneRun& run);
  void Found(const HeardTone& tone);

  const int rate_;
  const ToneSettings settings_;
  std::unique_ptr<Parts> parts_;
  std::vector<std::int16_t> tick_;
  std::size_t filled_ = 0;
  std::uint64_t samples_ = 0;
  bool finished_ = false;
  std::vector<HeardTone> tones_;
};
