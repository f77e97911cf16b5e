#include "media/audio/tone_meter.h"

#include <algorithm>
#include <cmath>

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

}  // namespace

ToneMeter::ToneMeter(int rate, std::size_t tickSamples, const std::vector<double>& frequencies, std::size_t history)
    : rate_(std::max(1, rate)),
      tick_(std::max<std::size_t>(1, tickSamples)),
      count_(std::min(frequencies.size(), kMaximumFrequencies)),
      history_(std::max<std::size_t>(2, history)),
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
  cycles_.assign(count_, 0.0);
  correlations_.assign(history_ * count_, std::complex<double>());
  signals_.assign(history_, 0.0);
}

void ToneMeter::Add(const std::int16_t* samples, double quietest) {
  newest_ = (newest_ + 1) % history_;
  std::complex<double>* out = &correlations_[newest_ * count_];
  std::int64_t energy = 0;
  for (std::size_t n = 0; n < tick_; ++n) {
    energy += static_cast<std::int64_t>(samples[n]) * samples[n];
  }
  signals_[newest_] = static_cast<double>(energy) / static_cast<double>(tick_);
  if (signals_[newest_] >= quietest) {
    // Every frequency at once, sample by sample: independent sums side by
    // side, for the processor to work on together.
    float sums[2 * kMaximumFrequencies] = {};
    for (std::size_t n = 0; n < tick_; ++n) {
      const float x = samples[n];
      const float* row = &table_[n * 2 * kMaximumFrequencies];
      for (std::size_t k = 0; k < 2 * kMaximumFrequencies; ++k) {
        sums[k] += x * row[k];
      }
    }
    for (std::size_t k = 0; k < count_; ++k) {
      out[k] = phasor_[k] * std::complex<double>(sums[2 * k], sums[2 * k + 1]);
    }
  } else {
    std::fill(out, out + count_, std::complex<double>());
  }
  ++ticks_;
  const bool renew = ticks_ % kRenewTicks == 0;
  for (std::size_t k = 0; k < count_; ++k) {
    const double cycles = cycles_[k] + frequencies_[k] * static_cast<double>(tick_) / rate_;
    cycles_[k] = cycles - std::floor(cycles);
    phasor_[k] = renew ? std::polar(1.0, -2.0 * M_PI * cycles_[k]) : phasor_[k] * step_[k];
  }
}

std::complex<double> ToneMeter::Tick(std::size_t index, std::size_t ago) const {
  return correlations_[Slot(ago) * count_ + index];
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

ToneMeasure ToneMeter::Window(std::size_t index, std::size_t ticks, double uncorrectedFloor) const {
  ticks = Ticks(ticks);
  const std::size_t half = ticks / 2;
  std::complex<double> first, second;
  ToneMeasure measure;
  for (std::size_t ago = 0; ago < ticks; ++ago) {
    (ago < half ? second : first) += Tick(index, ago);
    measure.signal += signals_[Slot(ago)];
  }
  measure.signal /= static_cast<double>(ticks);
  const double length = static_cast<double>(ticks * tick_);
  const double power = std::norm(first + second) * 2.0 / (length * length);
  if (power < uncorrectedFloor) {
    measure.power = power;
    return measure;
  }
  const double turn = std::arg(second * std::conj(first));
  const double response = Response(turn);
  measure.power = power / (response * response);
  measure.offset = turn * rate_ / (M_PI * length);
  return measure;
}
