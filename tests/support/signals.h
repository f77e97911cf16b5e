// The test signals and the byte order of 16-bit audio, in one place: every
// test builds its tones, noise and blocks from these.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace testing_support {

// The frame length and full scale that the fixed settings use.
constexpr int kFrame = 512;
constexpr int kFullScale = 32767;

// count samples of amplitude x sin(2 pi cycles i / span), each rounded to
// the nearest integer: `cycles` whole periods every `span` samples.
inline std::vector<std::int16_t> Tone(int count, double cycles, double span, double amplitude) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    samples[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * cycles * i / span)));
  }
  return samples;
}

// One frame holding `periods` whole periods of a tone.
inline std::vector<std::int16_t> ToneFrame(double periods, double amplitude) {
  return Tone(kFrame, periods, kFrame, amplitude);
}

// count samples drawn evenly from the whole 16-bit range.
inline std::vector<std::int16_t> Noise(int count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
  for (auto& s : samples) {
    s = static_cast<std::int16_t>(sample(random));
  }
  return samples;
}

// count copies of one value.
inline std::vector<std::int16_t> Constant(std::int16_t value, int count = kFrame) {
  return std::vector<std::int16_t>(static_cast<std::size_t>(count), value);
}

// Samples as 16-bit little-endian bytes, the analyzer's linear form.
inline std::vector<std::uint8_t> LittleEndianBytes(const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(samples.size() * 2);
  for (std::int16_t sample : samples) {
    const auto bits = static_cast<std::uint16_t>(sample);
    bytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
  }
  return bytes;
}

// 16-bit little-endian bytes as samples; a last odd byte is dropped.
template <typename Byte>
std::vector<std::int16_t> SamplesOfLittleEndian(const std::vector<Byte>& bytes) {
  std::vector<std::int16_t> samples;
  samples.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto low = static_cast<std::uint8_t>(bytes[i]);
    const auto high = static_cast<std::uint8_t>(bytes[i + 1]);
    samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8))));
  }
  return samples;
}

// Appends an unsigned value of `bytes` bytes, low byte first, as file
// headers store them.
template <typename Byte>
void PutLittleEndian(std::vector<Byte>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<Byte>((value >> (8 * i)) & 0xFF));
  }
}

// The speech fixture: 8 kHz 16-bit little-endian audio.
inline std::vector<std::int16_t> Speech() {
  std::ifstream file(SPECTRUM_TEST_FIXTURES "/speech_8k_s16le.raw", std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return SamplesOfLittleEndian(bytes);
}

}  // namespace testing_support
