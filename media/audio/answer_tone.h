// What a run of 2100 Hz holds beside the tone: phase reversals (the tone's
// phase turning by half a cycle, every 450 ms in an answer tone that
// disables echo cancellers) and amplitude modulation at 15 Hz (ANSam),
// from the tone's correlation with each tick.
//
// A reversal is a tick whose correlation points against that of two ticks
// before, once the steady turn between the two (the tone's offset from
// the meter's frequency) is taken out: the tick between, which may hold
// the reversal itself and cancel, is skipped. The modulation is the depth
// of the 15 Hz component of the ticks' magnitudes, the ticks next to a
// reversal left out.
#pragma once

#include <complex>
#include <cstdint>
#include <string>

#include "media/audio/heard_tone.h"

class AnswerTone {
 public:
  explicit AnswerTone(double tickSeconds);

  // A new run begins.
  void Start();
  // Tick `tick`'s correlation with the tone and that of two ticks before.
  void Add(std::uint64_t tick, std::complex<double> now, std::complex<double> twoBefore);

  // The kind of answer tone the run was, and how it was heard: "2100 Hz,
  // phase reversals every 450 ms, 15 Hz AM 20 %".
  ToneKind Kind() const;
  std::string Detail() const;

  // The depth of the 15 Hz modulation (0.2 for ANSam's 20 %).
  double modulationDepth() const;

 private:
  double tick_ = 0.0;
  double level_ = 0.0;  // the mean square magnitude of the ticks so far
  std::uint64_t levels_ = 0;
  std::complex<double> turn_;  // the steady turn over two ticks, as a mean of unit phasors
  bool turning_ = false;
  bool reversing_ = false;  // the last tick looked at was a reversal
  std::uint64_t reversalStart_ = 0;  // the first tick of the last reversal
  std::uint64_t lastReversal_ = 0;   // the last tick seen reversed
  int reversals_ = 0;
  int spaced_ = 0;  // reversals 450 ms (within tolerance) after the one before
  double intervals_ = 0.0;
  // The 15 Hz component of the magnitudes, and of a constant over the same
  // ticks (to take the mean's share out).
  double magnitudes_ = 0.0;
  std::uint64_t counted_ = 0;
  std::complex<double> component_;
  std::complex<double> constant_;
};
