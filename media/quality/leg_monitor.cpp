#include "media/quality/leg_monitor.h"

#include <algorithm>
#include <cstdlib>

namespace {

// 0 dBov: the power of a full-scale 16-bit square wave.
constexpr double kOverload = 32768.0;

double PowerDb(double meanSquare) { return 10.0 * std::log10(meanSquare / (kOverload * kOverload)); }

}  // namespace

LegMonitor::LegMonitor(bool companded, int rate, int largestMagnitude, const LegMonitorSettings& settings)
    : rate_(std::max(1, rate)), largest_(largestMagnitude), settings_(settings),
      dtmf_(rate, settings.dtmf), tones_(rate, settings.tones), fed_(companded) {
  windowLength_ = std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(settings_.windowSeconds * rate_)));
  audio_.activeDb = settings_.activeDb;
}

void LegMonitor::Add(const std::uint8_t* bytes, std::size_t count) {
  if (finished_) {
    return;
  }
  const std::vector<std::int16_t>& samples = fed_.Decode(bytes, count);
  Measure(samples.data(), samples.size());
  dtmf_.Add(samples.data(), samples.size());
  tones_.Add(samples.data(), samples.size());
}

void LegMonitor::Measure(const std::int16_t* samples, std::size_t count) {
  for (std::size_t i = 0; i < count;) {
    // Up to the end of the window being measured, its sums in registers.
    const std::size_t run = std::min(count - i, windowLength_ - inWindow_);
    double energy = windowEnergy_;
    bool digital = windowDigital_;
    for (std::size_t k = 0; k < run; ++k) {
      const std::int16_t sample = samples[i + k];
      const int magnitude = std::abs(static_cast<int>(sample));
      const bool positive = sample > 0;
      if (runLength_ != 0 && (magnitude < largest_ || positive != runPositive_)) {
        EndRun();
      }
      if (magnitude >= largest_) {
        if (runLength_ == 0) {
          runStart_ = samples_ + k;
          runPositive_ = positive;
        }
        ++runLength_;
      }
      energy += static_cast<double>(sample) * sample;
      digital = digital && magnitude <= settings_.digitalMagnitude;
    }
    windowEnergy_ = energy;
    windowDigital_ = digital;
    samples_ += run;
    inWindow_ += run;
    i += run;
    if (inWindow_ == windowLength_) {
      Window();
    }
  }
}

void LegMonitor::Window() {
  const double end = TimeOf(samples_);
  const double start = TimeOf(samples_ - inWindow_);
  const double meanSquare = windowEnergy_ / static_cast<double>(inWindow_);
  if (meanSquare > 0.0 && PowerDb(meanSquare) >= settings_.activeDb) {
    activeEnergy_ += windowEnergy_;
    activeSamples_ += inWindow_;
    Active(start, end);
  } else {
    Inactive(start, end, windowDigital_);
  }
  inWindow_ = 0;
  windowEnergy_ = 0.0;
  windowDigital_ = true;
}

void LegMonitor::Active(double start, double end) {
  EndSilence();
  if (speaking_ && start - spurtEnd_ >= settings_.hangoverSeconds) {
    audio_.speech.push_back(TalkSpurt{spurtStart_, spurtEnd_ - spurtStart_});
    speaking_ = false;
  }
  if (!speaking_) {
    speaking_ = true;
    spurtStart_ = start;
  }
  spurtEnd_ = end;
}

void LegMonitor::Inactive(double start, double end, bool digital) {
  if (silent_ && digital != silenceDigital_) {
    EndSilence();  // idle codes after a quiet line, or the line back: a stretch of each
  }
  if (!silent_) {
    silent_ = true;
    silenceStart_ = start;
    silenceDigital_ = digital;
  }
  silenceEnd_ = end;
}

void LegMonitor::EndSilence() {
  if (silent_ && silenceEnd_ - silenceStart_ >= settings_.minimumSilenceSeconds) {
    audio_.silences.push_back(SilenceStretch{silenceStart_, silenceEnd_ - silenceStart_, silenceDigital_});
  }
  silent_ = false;
}

void LegMonitor::EndRun() {
  if (runLength_ >= settings_.clipRunSamples) {
    const double start = TimeOf(runStart_);
    const double end = TimeOf(runStart_ + runLength_);
    if (inEpisode_ && start - (episode_.start + episode_.seconds) >= settings_.clipMergeSeconds) {
      audio_.clipping.push_back(episode_);
      inEpisode_ = false;
    }
    if (!inEpisode_) {
      inEpisode_ = true;
      episode_ = ClippingEpisode{start, 0.0, 0, 0};
    }
    episode_.seconds = end - episode_.start;
    ++episode_.runs;
    episode_.samples += runLength_;
    ++audio_.clipRuns;
    audio_.clippedSamples += runLength_;
  }
  runLength_ = 0;
}

void LegMonitor::Finish() {
  if (finished_) {
    return;
  }
  finished_ = true;
  if (inWindow_ != 0) {
    Window();
  }
  if (runLength_ != 0) {
    EndRun();
  }
  if (inEpisode_) {
    audio_.clipping.push_back(episode_);
    inEpisode_ = false;
  }
  if (speaking_) {
    audio_.speech.push_back(TalkSpurt{spurtStart_, spurtEnd_ - spurtStart_});
    speaking_ = false;
  }
  EndSilence();
  dtmf_.Finish();
  audio_.digits = dtmf_.digits();
  audio_.rejectedDigits = dtmf_.rejected();
  tones_.Finish();
  audio_.tones = tones_.tones();
  audio_.seconds = TimeOf(samples_);
  audio_.activeSeconds = TimeOf(activeSamples_);
  audio_.activeLevelDb = activeSamples_ == 0 ? -INFINITY : PowerDb(activeEnergy_ / static_cast<double>(activeSamples_));
}
