#include "media/audio/v21_flags.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int kMarkHz = 1650;
constexpr int kSpaceHz = 1850;
constexpr int kCentreHz = (kMarkHz + kSpaceHz) / 2;
constexpr double kBitRate = 300.0;
// The low-pass stages' corner: the tones lie 100 Hz either side of the
// centre, their images 3400 Hz and more away.
constexpr double kCornerHz = 400.0;
// How far the clock moves towards a change of sign, of its distance.
constexpr double kClockGain = 0.2;
constexpr std::uint64_t kRenewSamples = 4096;
constexpr unsigned kFlag = 0x7E;

}  // namespace

V21Flags::V21Flags(int rate, int minimumFlags) : rate_(rate), minimumFlags_(minimumFlags) {
  baud_ = kBitRate / rate_;
  smoothing_ = 1.0 - std::exp(-2.0 * M_PI * kCornerHz / rate_);
  mixerStep_ = std::polar(1.0, -2.0 * M_PI * kCentreHz / rate_);
  mixer_ = 1.0;
}

void V21Flags::Add(const std::int16_t* samples, std::size_t count, bool listening) {
  if (!listening) {
    Reset();
    samples_ += count;
    stale_ = true;
    return;
  }
  if (stale_) {
    mixer_ = Mixer(samples_);
    stale_ = false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::complex<double> mixed = static_cast<double>(samples[i]) * mixer_;
    stage1_ += smoothing_ * (mixed - stage1_);
    stage2_ += smoothing_ * (stage1_ - stage2_);
    // Positive: the phase turns forward, the tone above the centre (a
    // space). The turn's sine, whatever the level (the two samples'
    // powers differ little from one to the next).
    const double powers = std::norm(stage2_) + std::norm(previous_);
    const double turn = powers > 0.0 ? 2.0 * std::imag(stage2_ * std::conj(previous_)) / powers : 0.0;
    previous_ = stage2_;
    // The clock follows the changes of sign of the turn smoothed.
    smoothed_ += smoothing_ * (turn - smoothed_);
    const bool sign = smoothed_ > 0.0;
    if (sign != lastSign_) {
      const double error = clock_ < 0.5 ? clock_ : clock_ - 1.0;
      clock_ -= kClockGain * error;
      lastSign_ = sign;
    }
    sum_ += turn;
    clock_ += baud_;
    ++samples_;
    if (clock_ >= 1.0) {
      clock_ -= 1.0;
      Bit(sum_ > 0.0 ? 0 : 1);
      sum_ = 0.0;
    } else if (clock_ < 0.0) {
      clock_ += 1.0;
    }
    mixer_ = samples_ % kRenewSamples == 0 ? Mixer(samples_) : mixer_ * mixerStep_;
  }
}

std::complex<double> V21Flags::Mixer(std::uint64_t sample) const {
  // The centre's phase at the sample, in whole cycles dropped exactly.
  const std::uint64_t turns = (static_cast<std::uint64_t>(kCentreHz) * sample) % static_cast<std::uint64_t>(rate_);
  return std::polar(1.0, -2.0 * M_PI * static_cast<double>(turns) / rate_);
}

void V21Flags::Bit(int bit) {
  ++bits_;
  shift_ = ((shift_ << 1) | static_cast<unsigned>(bit)) & 0xFF;
  if (shift_ != kFlag) {
    if (inFlags_ && bits_ - lastFlag_ > 16) {
      EndFlags();
    }
    return;
  }
  const double end = static_cast<double>(samples_);
  const double bitSamples = rate_ / kBitRate;
  if (inFlags_ && (bits_ - lastFlag_ == 8 || bits_ - lastFlag_ == 16)) {
    flags_ += static_cast<int>((bits_ - lastFlag_) / 8);
  } else {
    EndFlags();
    inFlags_ = true;
    flags_ = 1;
    flagsStart_ = end - 8.0 * bitSamples;
  }
  lastFlag_ = bits_;
  flagsEnd_ = end;
}

void V21Flags::EndFlags() {
  if (inFlags_ && flags_ >= minimumFlags_) {
    HeardTone tone;
    tone.kind = ToneKind::V21Flags;
    tone.start = TimeOf(std::max(0.0, flagsStart_));
    tone.seconds = TimeOf(flagsEnd_ - std::max(0.0, flagsStart_));
    tone.detail = "1650/1850 Hz FSK at 300 bit/s, " + std::to_string(flags_) + " flags";
    found_.push_back(tone);
  }
  inFlags_ = false;
  flags_ = 0;
}

void V21Flags::Reset() {
  EndFlags();
  stage1_ = stage2_ = previous_ = 0.0;
  smoothed_ = 0.0;
  clock_ = 0.0;
  sum_ = 0.0;
  shift_ = 0;
}

void V21Flags::Finish() { EndFlags(); }
