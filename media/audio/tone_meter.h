// The strength of a few fixed frequencies in a signal, tick by tick: every
// tick (a few milliseconds of samples) each frequency's correlation with
// the tick's samples, and the tick's energy. Every correlation is taken
// against one phase reference, that of the first sample, so that the
// correlations of successive ticks add up to those of a longer window: a
// window of any whole number of the last ticks is measured without
// touching its samples again.
//
// A window's measure of a frequency is the power of the tone nearest it
// (as a sine's a^2 / 2) and the tone's offset from it: the turn of the
// tone's phase from the window's first half to its second gives the
// offset, and the offset the loss of the window's response away from its
// centre, which the power is corrected for. A tone off by more than half
// a window's bin is not measured well; the callers pass on offsets beyond
// their tolerance.
#pragma once

#include <algorithm>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

// A window's correlations with a frequency, its first half's and its
// second's.
struct ToneHalves {
  std::complex<double> first;
  std::complex<double> second;
};

struct ToneMeasure {
  double power = 0.0;   // of the tone, as a sine's a^2 / 2
  double offset = 0.0;  // of the tone from the frequency, in Hz
};

class ToneMeter {
 public:
  // At most kMaximumFrequencies frequencies, measured over ticks of
  // `tickSamples` samples at `rate` Hz; at least the last `history` ticks
  // kept (the longest window).
  static constexpr std::size_t kMaximumFrequencies = 16;
  ToneMeter(int rate, std::size_t tickSamples, const std::vector<double>& frequencies, std::size_t history);

  // Measures the next tick's samples (tickSamples of them). A tick whose
  // mean square is below `quietest` (too quiet to hold a tone) has its
  // correlations taken as 0 without their being computed.
  void Add(const std::int16_t* samples, double quietest = 0.0);

  // The correlation of frequency `index` with the tick `ago` ticks before
  // the last (0, the last), against the first sample's phase.
  std::complex<double> Tick(std::size_t index, std::size_t ago = 0) const;
  // The last tick's mean square.
  double Signal() const;
  // The mean square of the last `ticks` ticks.
  double WindowSignal(std::size_t ticks) const;
  // Frequency `index` over the last `ticks` ticks (an even number from 2
  // to the history): its halves; from them the tone's power before the
  // correction (a cheap bound for it), and the tone's power and offset.
  ToneHalves Halves(std::size_t index, std::size_t ticks) const;
  double Uncorrected(const ToneHalves& halves, std::size_t ticks) const;
  ToneMeasure Measure(const ToneHalves& halves, std::size_t ticks) const;

  std::size_t tickSamples() const { return tick_; }
  double tickSeconds() const { return static_cast<double>(tick_) / rate_; }

 private:
  std::size_t Ticks(std::size_t ticks) const { return std::min(ticks - ticks % 2, history_); }
  std::size_t Slot(std::size_t ago) const { return (newest_ - ago) & (history_ - 1); }

  const int rate_;
  const std::size_t tick_;
  const std::size_t count_;
  const std::size_t history_;  // a power of two
  std::vector<double> frequencies_;
  // The cosine and sine of each frequency at each sample of a tick, from
  // the tick's first sample: table_[n * 2 * kMaximumFrequencies + 2 k]
  // and the next.
  std::vector<float> table_;
  // Each frequency's phase at the start of the next tick, as a phasor
  // (advanced tick by tick, now and then made again from the samples'
  // count), and its step from one tick to the next.
  std::vector<std::complex<double>> phasor_, step_;
  std::uint64_t ticks_ = 0;
  // The last `history_` ticks: correlations, each tick's twice (at slots
  // t and t + history_, count_ to a slot, the newest at newest_ +
  // history_), and mean squares, the newest at newest_.
  std::vector<std::complex<double>> correlations_;
  std::vector<double> signals_;
  std::size_t newest_ = 0;
};
