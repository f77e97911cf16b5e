// What one leg of a call carried, gathered from the same bytes the
// analyzer is fed, block by block: when there was speech, the silences
// (digital silence told from near-silence), runs of clipped samples,
// in-band DTMF digits and the key-like tones not taken as digits, the
// call-progress, fax and modem tones, and the active speech level. Memory
// stays flat for an input of any length but for the events found.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/audio/dtmf_detector.h"
#include "media/audio/fed_samples.h"
#include "media/audio/tone_detector.h"
#include "media/call/monitored_audio.h"

struct LegMonitorSettings {
  double windowSeconds = 0.020;        // the short window a level is measured over
  double activeDb = -45.0;             // a window at or above this level (dBov) holds speech
  double hangoverSeconds = 0.3;        // quieter stretches shorter than this stay inside a talk spurt
  double minimumSilenceSeconds = 1.0;  // shorter silences are not recorded
  int digitalMagnitude = 8;            // samples no further from zero are digital silence
  std::size_t clipRunSamples = 2;      // consecutive samples of one sign at the largest magnitude that make a run
  double clipMergeSeconds = 1.0;       // runs nearer each other than this make one episode
  DtmfSettings dtmf;
  ToneSettings tones;
};

class LegMonitor {
 public:
  // `companded`: the bytes are the analyzer's companded form, one a
  // sample; else 16-bit little-endian samples. A sample at or beyond
  // `largestMagnitude`, the codec's largest (CodecLargestSample), clips.
  LegMonitor(bool companded, int rate, int largestMagnitude, const LegMonitorSettings& settings = LegMonitorSettings());

  // The next bytes, in blocks of any size (a 16-bit sample may be split
  // between two blocks).
  void Add(const std::uint8_t* bytes, std::size_t count);
  // The input has ended: the part-window at its end is measured, and what
  // was still going on ends with it. Bytes after it are ignored.
  void Finish();

  const MonitoredAudio& audio() const { return audio_; }

 private:
  // Clipping runs and windows over the block's samples.
  void Measure(const std::int16_t* samples, std::size_t count);
  void Window();
  void Active(double start, double end);
  void Inactive(double start, double end, bool digital);
  void EndSilence();
  void EndRun();
  double TimeOf(std::uint64_t sample) const { return static_cast<double>(sample) / rate_; }

  const int rate_;
  const int largest_;
  const LegMonitorSettings settings_;
  bool finished_ = false;
  DtmfDetector dtmf_;
  ToneDetector tones_;
  FedSamples fed_;
  std::uint64_t samples_ = 0;
  std::size_t windowLength_ = 1;
  // The window being measured.
  std::size_t inWindow_ = 0;
  double windowEnergy_ = 0.0;
  bool windowDigital_ = true;
  double activeEnergy_ = 0.0;
  std::uint64_t activeSamples_ = 0;
  // The talk spurt going on, and the silence.
  bool speaking_ = false;
  double spurtStart_ = 0.0;
  double spurtEnd_ = 0.0;
  bool silent_ = false;
  double silenceStart_ = 0.0;
  double silenceEnd_ = 0.0;
  bool silenceDigital_ = true;
  // The clipping run going on, and the episode.
  std::uint64_t runStart_ = 0;
  std::uint64_t runLength_ = 0;
  bool runPositive_ = false;
  bool inEpisode_ = false;
  ClippingEpisode episode_;
  MonitoredAudio audio_;
};
