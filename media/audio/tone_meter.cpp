#include "media/audio/tone_meter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The phasors are made again from the cycles this often, in ticks, before
// their rounding errors can add up.
constexpr std::uint64_t kRenewTicks = 4096;

// The window's response to a tone whose phase turns by `turn` radians
// between its halves (off by turn / pi of a bin): sin(turn) / turn, kept
// from falling below that of 3/4 of a bin.
const double kSmallest = std::sin(0.75 * M_PI) / (0.75 * M_PI);

double Response(double turn) {
  const double magnitude = std::abs(turn);
  return magnitude < 1e-9 ? 1.0 : std::max(kSmallest, std::sin(magnitude) / magnitude);
}

// Four sums side by side in one register.
typedef float Lanes __attribute__((vector_size(16)));
constexpr std::size_t kLanes = 4;
constexpr std::size_t kGroups = 2 * ToneMeter::kMaximumFrequencies / kLanes;

std::size_t PowerOfTwo(std::size_t atLeast) {
  std::size_t power = 2;
  while (power < atLeast) {
    power *= 2;
  }
  return power;
}

}  // namespace

ToneMeter::ToneMeter(int rate, std::size_t tickSamples, const std::vector<double>& frequencies, std::size_t history)
    : rate_(std::max(1, rate)),
      tick_(std::max<std::size_t>(1, tickSamples)),
      count_(std::min(frequencies.size(), kMaximumFrequencies)),
      history_(PowerOfTwo(history)),
      frequencies_(frequencies.begin(), frequencies.begin() + static_cast<std::ptrdiff_t>(count_)) {
  table_.assign(tick_ * 2 * kMaximumFrequencies, 0.0f);
  for (std::size_t n = 0; n < tick_; ++n) {
    for (std::size_t k = 0; k < count_; ++k) {
      const double phase = 2.0 * M_PI * frequencies_[k] * static_cast<double>(n) / rate_;
      table_[n * 2 * kMaximumFrequencies + 2 * k] = static_cast<float>(std::cos(phase));
      table_[n * 2 * kMaximumFrequencies + 2 * k + 1] = static_cast<float>(-std::sin(phase));
    }
  }
  for (double f : frequencies_) {
    const double cycles = f * static_cast<double>(tick_) / rate_;
    step_.push_back(std::polar(1.0, -2.0 * M_PI * (cycles - std::floor(cycles))));
  }
  phasor_.assign(count_, std::complex<double>(1.0, 0.0));
  correlations_.assign(2 * history_ * count_, std::complex<double>());
  signals_.assign(history_, 0.0);
}

void ToneMeter::Add(const std::int16_t* samples, double quietest) {
  newest_ = (newest_ + 1) & (history_ - 1);
  std::complex<double>* out = &correlations_[newest_ * count_];
  std::int64_t energy = 0;
  for (std::size_t n = 0; n < tick_; ++n) {
    energy += static_cast<std::int64_t>(samples[n]) * samples[n];
  }
  signals_[newest_] = static_cast<double>(energy) / static_cast<double>(tick_);
  if (signals_[newest_] >= quietest) {
    // Every frequency at once, sample by sample: the sums in registers,
    // four to each, for the processor to work on together.
    Lanes sums[kGroups] = {};
    for (std::size_t n = 0; n < tick_; ++n) {
      const float x = samples[n];
      const Lanes xs = {x, x, x, x};
      const float* row = &table_[n * 2 * kMaximumFrequencies];
#pragma GCC unroll 8
      for (std::size_t g = 0; g < kGroups; ++g) {
        Lanes values;
        std::memcpy(&values, row + g * kLanes, sizeof values);
        sums[g] += xs * values;
      }
    }
    for (std::size_t k = 0; k < count_; ++k) {
      const std::size_t re = 2 * k;
      const std::size_t im = 2 * k + 1;
      out[k] = phasor_[k] * std::complex<double>(sums[re / kLanes][re % kLanes], sums[im / kLanes][im % kLanes]);
    }
  } else {
    std::fill(out, out + count_, std::complex<double>());
  }
  // The same tick again a history further on: the last ticks always lie
  // in one piece.
  std::copy(out, out + count_, &correlations_[(newest_ + history_) * count_]);
  ++ticks_;
  // The phase at the next tick's first sample: the step, and now and then
  // the phase made again from the samples' count (whole cycles dropped).
  const bool renew = ticks_ % kRenewTicks == 0;
  const double next = static_cast<double>(ticks_ * tick_);
  for (std::size_t k = 0; k < count_; ++k) {
    phasor_[k] = renew ? std::polar(1.0, -2.0 * M_PI * std::fmod(frequencies_[k] * next, rate_) / rate_)
                       : phasor_[k] * step_[k];
  }
}

std::complex<double> ToneMeter::Tick(std::size_t index, std::size_t ago) const {
  return correlations_[(newest_ + history_ - ago) * count_ + index];
}

double ToneMeter::Signal() const { return signals_[newest_]; }

double ToneMeter::WindowSignal(std::size_t ticks) const {
  ticks = Ticks(ticks);
  double signal = 0.0;
  for (std::size_t ago = 0; ago < ticks; ++ago) {
    signal += signals_[Slot(ago)];
  }
  return signal / static_cast<double>(ticks);
}

ToneHalves ToneMeter::Halves(std::size_t index, std::size_t ticks) const {
  ticks = Ticks(ticks);
  const std::size_t half = ticks / 2;
  // The oldest tick of the window first; the newest at newest_ + history_.
  const std::complex<double>* tick = &correlations_[(newest_ + history_ + 1 - ticks) * count_ + index];
  ToneHalves halves;
  for (std::size_t i = 0; i < half; ++i, tick += count_) {
    halves.first += *tick;
  }
  for (std::size_t i = 0; i < half; ++i, tick += count_) {
    halves.second += *tick;
  }
  return halves;
}

double ToneMeter::Uncorrected(const ToneHalves& halves, std::size_t ticks) const {
  const double length = static_cast<double>(Ticks(ticks) * tick_);
  return std::norm(halves.first + halves.second) * 2.0 / (length * length);
}

ToneMeasure ToneMeter::Measure(const ToneHalves& halves, std::size_t ticks) const {
  const double length = static_cast<double>(Ticks(ticks) * tick_);
  const double turn = std::arg(halves.second * std::conj(halves.first));
  const double response = Response(turn);
  ToneMeasure measure;
  measure.power = Uncorrected(halves, ticks) / (response * response);
  measure.offset = turn * rate_ / (M_PI * length);
  return measure;
}
