#include "media/audio/answer_tone.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kModulationHz = 15.0;
// Reversals 450 ms apart, within 25 ms (and a tick's measuring).
constexpr double kReversalLow = 0.415;
constexpr double kReversalHigh = 0.485;
// The modulation ANSam has (20 %) is told from none above this depth.
constexpr double kLeastDepth = 0.1;

}  // namespace

AnswerTone::AnswerTone(double tickSeconds) : tick_(tickSeconds) {}

void AnswerTone::Start() { *this = AnswerTone(tick_); }

void AnswerTone::Add(std::uint64_t tick, std::complex<double> now, std::complex<double> twoBefore) {
  const double power = std::norm(now);
  const double before = std::norm(twoBefore);
  // Ticks well below the tone's level (its edges, a reversal's own tick)
  // are not looked at.
  if (levels_ > 0 && (power < 0.25 * level_ || before < 0.25 * level_)) {
    return;
  }
  level_ += (power - level_) / static_cast<double>(++levels_ > 50 ? 50 : levels_);
  const std::complex<double> between = now * std::conj(twoBefore);
  if (std::abs(between) == 0.0) {
    return;
  }
  const std::complex<double> unit = between / std::abs(between);
  bool reversal = false;
  if (!turning_) {
    turn_ = unit;
    turning_ = true;
  } else {
    reversal = std::real(unit * std::conj(turn_)) < -0.5 * std::abs(turn_);
    if (!reversal) {
      turn_ = 0.9 * turn_ + 0.1 * unit;
    }
  }
  if (reversal && !reversing_) {
    if (reversals_ > 0) {
      const double interval = static_cast<double>(tick - reversalStart_) * tick_;
      if (interval >= kReversalLow && interval <= kReversalHigh) {
        ++spaced_;
        intervals_ += interval;
      }
    }
    ++reversals_;
    reversalStart_ = tick;
  }
  if (reversal) {
    lastReversal_ = tick;
  }
  reversing_ = reversal;
  if (!reversal && (reversals_ == 0 || tick > lastReversal_ + 2)) {
    const double magnitude = std::sqrt(power);
    const std::complex<double> phasor = std::polar(1.0, -2.0 * M_PI * kModulationHz * static_cast<double>(tick) * tick_);
    magnitudes_ += magnitude;
    component_ += magnitude * phasor;
    constant_ += phasor;
    ++counted_;
  }
}

double AnswerTone::modulationDepth() const {
  if (counted_ < 20 || magnitudes_ <= 0.0) {
    return 0.0;
  }
  const double mean = magnitudes_ / static_cast<double>(counted_);
  return 2.0 * std::abs(component_ - mean * constant_) / magnitudes_;
}

ToneKind AnswerTone::Kind() const {
  const bool reversed = spaced_ >= 1 && 2 * spaced_ >= reversals_ - 1;
  const bool modulated = modulationDepth() >= kLeastDepth;
  if (reversed) {
    return modulated ? ToneKind::AnswerAmReversed : ToneKind::AnswerReversed;
  }
  return modulated ? ToneKind::AnswerAm : ToneKind::Answer;
}

std::string AnswerTone::Detail() const {
  std::string detail = "2100 Hz";
  const ToneKind kind = Kind();
  char text[64];
  if (kind == ToneKind::AnswerReversed || kind == ToneKind::AnswerAmReversed) {
    std::snprintf(text, sizeof text, ", phase reversals every %.0f ms", 1000.0 * intervals_ / spaced_);
    detail += text;
  }
  if (kind == ToneKind::AnswerAm || kind == ToneKind::AnswerAmReversed) {
    std::snprintf(text, sizeof text, ", 15 Hz AM %.0f %%", 100.0 * modulationDepth());
    detail += text;
  }
  return detail;
}
