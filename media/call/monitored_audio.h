// What a leg's audio held, as a monitor of its samples found it: when
// there was speech, the silences (digital silence told from near-silence),
// runs of clipped samples, in-band DTMF digits and the key-like tones not
// taken as digits, the call-progress, fax and modem tones (each list in
// order of start) and the active speech level.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "media/audio/dtmf_detector.h"
#include "media/audio/heard_tone.h"

// Every time is in seconds from the leg's first sample.
struct TalkSpurt {
  double start = 0.0;
  double seconds = 0.0;
};

struct SilenceStretch {
  double start = 0.0;
  double seconds = 0.0;
  bool digital = false;  // every sample within digitalMagnitude of zero
};

struct ClippingEpisode {
  double start = 0.0;
  double seconds = 0.0;       // from the first clipped sample to the last
  std::uint64_t runs = 0;
  std::uint64_t samples = 0;  // clipped samples in those runs
};

struct MonitoredAudio {
  double seconds = 0.0;  // of audio given
  double activeDb = 0.0;  // the threshold speech was taken at
  std::vector<TalkSpurt> speech;
  std::vector<SilenceStretch> silences;
  std::vector<ClippingEpisode> clipping;
  std::vector<InBandDigit> digits;
  std::vector<RejectedDigit> rejectedDigits;
  std::vector<HeardTone> tones;
  double activeSeconds = 0.0;  // of windows holding speech
  double activeLevelDb = -INFINITY;  // their mean power, dBov; -inf without speech
  std::uint64_t clippedSamples = 0;  // in runs
  std::uint64_t clipRuns = 0;
};
