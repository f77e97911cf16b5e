#include "media/audio/demo_signal.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "media/audio/g711.h"

namespace {

constexpr double kRate = 8000.0;
constexpr double kTwoPi = 6.283185307179586;

std::int16_t Clip(double value) {
  return static_cast<std::int16_t>(std::lround(std::clamp(value, -32768.0, 32767.0)));
}

void Silence(std::vector<std::int16_t>& out, double seconds) {
  out.insert(out.end(), static_cast<std::size_t>(seconds * kRate), 0);
}

// A tone gliding from one frequency to another.
void Glide(std::vector<std::int16_t>& out, double seconds, double from, double to, double amplitude) {
  const auto count = static_cast<std::size_t>(seconds * kRate);
  double phase = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double frequency = from + (to - from) * static_cast<double>(i) / static_cast<double>(count);
    phase += kTwoPi * frequency / kRate;
    out.push_back(Clip(amplitude * std::sin(phase)));
  }
}

void TwoTones(std::vector<std::int16_t>& out, double seconds, double first, double second) {
  const auto count = static_cast<std::size_t>(seconds * kRate);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    out.push_back(Clip(9000.0 * std::sin(kTwoPi * first * t) + 6000.0 * std::sin(kTwoPi * second * t)));
  }
}

void NoiseBursts(std::vector<std::int16_t>& out, std::mt19937& random) {
  std::normal_distribution<double> noise(0.0, 5000.0);
  for (int burst = 0; burst < 4; ++burst) {
    for (int i = 0; i < 1200; ++i) {
      out.push_back(Clip(noise(random)));
    }
    Silence(out, 0.12);
  }
}

// Syllables: a voiced buzz (harmonics of a wandering pitch, shaped by two
// formants) under a four-per-second swell.
void SpeechLike(std::vector<std::int16_t>& out, double seconds) {
  const auto count = static_cast<std::size_t>(seconds * kRate);
  double phase = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double pitch = 130.0 + 30.0 * std::sin(kTwoPi * 0.7 * t);
    phase += kTwoPi * pitch / kRate;
    const double firstFormant = 500.0 + 250.0 * std::sin(kTwoPi * 1.3 * t);
    const double secondFormant = 1500.0 + 500.0 * std::sin(kTwoPi * 0.9 * t);
    double voice = 0.0;
    for (int harmonic = 1; harmonic <= 25; ++harmonic) {
      const double f = harmonic * pitch;
      const double weight = std::exp(-std::pow((f - firstFormant) / 200.0, 2)) +
                            0.5 * std::exp(-std::pow((f - secondFormant) / 300.0, 2));
      voice += weight * std::sin(harmonic * phase);
    }
    const double swell = std::max(0.0, std::sin(kTwoPi * 4.0 * t));
    out.push_back(Clip(7000.0 * swell * voice));
  }
}

}  // namespace

std::vector<std::int16_t> DemoSamples() {
  std::vector<std::int16_t> samples;
  std::mt19937 random(2026);
  Silence(samples, 0.6);
  Glide(samples, 2.0, 100.0, 3600.0, 12000.0);
  NoiseBursts(samples, random);
  Glide(samples, 0.7, 600.0, 600.0, 45000.0);  // driven past full scale: clips
  SpeechLike(samples, 1.5);
  TwoTones(samples, 1.0, 440.0, 1900.0);
  return samples;
}

std::vector<DemoInput> DemoInputs() {
  const std::vector<std::int16_t> samples = DemoSamples();
  DemoInput linear{"demo-16bit", "built-in demonstration, 16-bit, 8000 Hz", false, {}};
  for (std::int16_t sample : samples) {
    const auto bits = static_cast<std::uint16_t>(sample);
    linear.bytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    linear.bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
  }
  DemoInput companded{"demo-companded", "built-in demonstration, companded, 8000 Hz", true, {}};
  std::transform(samples.begin(), samples.end(), std::back_inserter(companded.bytes), CompandSample);
  return {linear, companded};
}
