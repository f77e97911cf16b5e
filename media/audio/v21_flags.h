// HDLC flags in V.21 channel 2, the 300 bit/s FSK a fax answers with: a
// mark ('1') at 1650 Hz, a space ('0') at 1850 Hz. The samples are mixed
// down about 1750 Hz and low-pass filtered; the sign of the phase's turn
// from one sample to the next says which of the two tones sounds. A clock
// at the bit rate, nudged towards the turns' changes of sign, takes a bit
// from each bit's samples, and a run of flags (01111110, each right after
// the one before, one missed flag bridged) of at least the least number
// is a finding: the preamble of a fax's control messages.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/audio/heard_tone.h"

class V21Flags {
 public:
  V21Flags(int rate, int minimumFlags);

  // The next samples. With `listening` false they are not demodulated (a
  // tick without the FSK's tones) and a run of flags ends.
  void Add(const std::int16_t* samples, std::size_t count, bool listening);
  // The input has ended: a run of flags still going on ends.
  void Finish();

  // The runs of flags found, in order.
  const std::vector<HeardTone>& found() const { return found_; }

 private:
  void Bit(int bit);
  void EndFlags();
  void Reset();
  double TimeOf(double sample) const { return sample / rate_; }

  const int rate_;
  const int minimumFlags_;
  double baud_ = 0.0;   // bits a sample
  double smoothing_ = 0.0;  // of each low-pass stage
  // The mixing phasor at a sample, made from its count.
  std::complex<double> Mixer(std::uint64_t sample) const;

  // The mixing phasor at the next sample and its step (the phasor made
  // again from the count now and then), and the samples given.
  std::complex<double> mixer_;
  std::complex<double> mixerStep_;
  bool stale_ = false;  // samples went by unmixed: the phasor is made again
  std::uint64_t samples_ = 0;
  std::complex<double> stage1_, stage2_, previous_;
  double smoothed_ = 0.0;  // the turn, low-pass filtered
  bool lastSign_ = false;
  double clock_ = 0.0;  // of the bit being taken, 0 to 1
  double sum_ = 0.0;    // of its turns
  std::uint64_t bits_ = 0;
  unsigned shift_ = 0;  // the last eight bits, the newest lowest
  // The run of flags: its first flag's first bit, its last flag's bit
  // count and end, and the flags counted.
  bool inFlags_ = false;
  double flagsStart_ = 0.0;
  double flagsEnd_ = 0.0;
  std::uint64_t lastFlag_ = 0;
  int flags_ = 0;
  std::vector<HeardTone> found_;
};
