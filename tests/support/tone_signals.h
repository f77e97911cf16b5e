// Telephone tones for the tests: sines at dBm0 levels, on and off in a
// cadence, with phase reversals or amplitude modulation, V.21 FSK bits,
// line noise, chords of notes, and the mu-law round trip the analyzer's
// companded input makes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "media/audio/g711.h"

namespace testing_support {

// 0 dBm0: a sine 3.14 dB below a full-scale one (G.711's overload point).
inline double AmplitudeOfDbm0(double dbm0) { return 32767.0 * std::pow(10.0, (dbm0 - 3.14) / 20.0); }

// A signal built second by second: each part added at `at` seconds.
class Signal {
 public:
  Signal(double seconds, int rate = 8000) : rate_(rate), values_(static_cast<std::size_t>(std::lround(seconds * rate)), 0.0) {}

  int rate() const { return rate_; }
  double seconds() const { return static_cast<double>(values_.size()) / rate_; }

  // Sines of `frequencies` (each scaled by 1 + shift) at `dbm0` each, from
  // `at` for `seconds`. `reversalSeconds`: the phase turns by half a cycle
  // this often (0: never); `amDepth`: amplitude modulated at 15 Hz.
  template <typename Frequencies>
  Signal& Tone(const Frequencies& frequencies, double at, double seconds, double dbm0, double shift = 0.0,
               double reversalSeconds = 0.0, double amDepth = 0.0) {
    const double amplitude = AmplitudeOfDbm0(dbm0);
    for (std::size_t n = Index(at); n < Index(at + seconds) && n < values_.size(); ++n) {
      const double t = static_cast<double>(n) / rate_;
      const double since = t - at;
      const double reversal = reversalSeconds > 0.0 ? M_PI * std::floor(since / reversalSeconds) : 0.0;
      const double envelope = 1.0 + amDepth * std::sin(2 * M_PI * 15.0 * since);
      for (double f : frequencies) {
        values_[n] += amplitude * envelope * std::sin(2 * M_PI * f * (1.0 + shift) * t + reversal);
      }
    }
    return *this;
  }
  Signal& Tone(std::initializer_list<double> frequencies, double at, double seconds, double dbm0, double shift = 0.0,
               double reversalSeconds = 0.0, double amDepth = 0.0) {
    return Tone(std::vector<double>(frequencies), at, seconds, dbm0, shift, reversalSeconds, amDepth);
  }

  // The tone on and off in turn from `at`: `pattern` holds on, off, on,
  // off... seconds, repeated `times` times.
  Signal& Cadence(std::initializer_list<double> frequencies, double at, const std::vector<double>& pattern, int times,
                  double dbm0, double shift = 0.0) {
    double t = at;
    for (int i = 0; i < times; ++i) {
      for (std::size_t k = 0; k < pattern.size(); ++k) {
        if (k % 2 == 0) {
          Tone(frequencies, t, pattern[k], dbm0, shift);
        }
        t += pattern[k];
      }
    }
    return *this;
  }

  // V.21 channel 2 FSK (1650 Hz a mark, 1850 Hz a space, 300 bit/s) of
  // `bits` from `at`, its phase continuous.
  Signal& Fsk(const std::vector<int>& bits, double at, double dbm0, double shift = 0.0) {
    const double amplitude = AmplitudeOfDbm0(dbm0);
    double phase = 0.0;
    const std::size_t first = Index(at);
    const std::size_t last = Index(at + static_cast<double>(bits.size()) / 300.0);
    for (std::size_t n = first; n < last && n < values_.size(); ++n) {
      const auto bit = static_cast<std::size_t>(static_cast<double>(n - first) * 300.0 / rate_);
      const double f = (bits[std::min(bit, bits.size() - 1)] != 0 ? 1650.0 : 1850.0) * (1.0 + shift);
      values_[n] += amplitude * std::sin(phase);
      phase += 2 * M_PI * f / rate_;
    }
    return *this;
  }

  // White noise at `dbm0` over the whole signal.
  Signal& Noise(double dbm0, unsigned seed = 1) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, AmplitudeOfDbm0(dbm0) / std::sqrt(2.0));
    for (double& v : values_) {
      v += noise(random);
    }
    return *this;
  }

  // Chords of three sines, a new one every `noteSeconds`, from notes of
  // the equal-tempered scale between about 200 and 1000 Hz.
  Signal& Chords(double at, double seconds, double noteSeconds, double dbm0, unsigned seed = 1) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> note(-9, 18);  // semitones from 440 Hz
    for (double t = at; t + noteSeconds <= at + seconds + 1e-9; t += noteSeconds) {
      const int root = note(random);
      const bool minor = random() % 2 == 0;
      const std::vector<double> chord = {440.0 * std::pow(2.0, root / 12.0), 440.0 * std::pow(2.0, (root + (minor ? 3 : 4)) / 12.0),
                                         440.0 * std::pow(2.0, (root + 7) / 12.0)};
      Tone(chord, t, noteSeconds, dbm0);
    }
    return *this;
  }

  // Other samples added at `at`, times `gain`.
  Signal& Add(const std::vector<std::int16_t>& samples, double at, double gain = 1.0) {
    for (std::size_t i = 0; i < samples.size() && Index(at) + i < values_.size(); ++i) {
      values_[Index(at) + i] += gain * samples[i];
    }
    return *this;
  }

  std::vector<std::int16_t> Samples() const {
    std::vector<std::int16_t> samples;
    samples.reserve(values_.size());
    for (double v : values_) {
      samples.push_back(static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L)));
    }
    return samples;
  }

 private:
  std::size_t Index(double seconds) const { return static_cast<std::size_t>(std::lround(std::max(0.0, seconds) * rate_)); }

  int rate_;
  std::vector<double> values_;
};

// The samples through mu-law and back, as the analyzer's companded input
// carries them.
inline std::vector<std::int16_t> ThroughMuLaw(const std::vector<std::int16_t>& samples) {
  std::vector<std::int16_t> out;
  out.reserve(samples.size());
  for (std::int16_t s : samples) {
    out.push_back(ExpandMuLaw(CompandSample(s)));
  }
  return out;
}

// Flags (0x7E) and then `frameBits` bits of a frame (pseudo-random, with no
// six ones in a row, as bit stuffing leaves them).
inline std::vector<int> FlagsThenFrame(int flags, int frameBits, unsigned seed = 3) {
  std::vector<int> bits;
  for (int i = 0; i < flags; ++i) {
    for (int b : {0, 1, 1, 1, 1, 1, 1, 0}) {
      bits.push_back(b);
    }
  }
  std::mt19937 random(seed);
  int ones = 0;
  for (int i = 0; i < frameBits; ++i) {
    const int bit = ones == 5 ? 0 : static_cast<int>(random() % 2);
    ones = bit != 0 ? ones + 1 : 0;
    bits.push_back(bit);
  }
  return bits;
}

}  // namespace testing_support
