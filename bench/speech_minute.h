// A minute of speech for the detectors' benchmarks: the speech fixture
// (SPEECH_FIXTURE, 8 kHz s16le) over and over, each time at another gain
// from 0.05 to 4, the loudest clipped, as a leg's audio varies.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

inline std::vector<std::int16_t> MinuteOfSpeech(const char* bench, int rate) {
  std::ifstream file(SPEECH_FIXTURE, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<std::int16_t> speech;
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const auto low = static_cast<std::uint8_t>(bytes[at]);
    const auto high = static_cast<std::uint8_t>(bytes[at + 1]);
    speech.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8)));
  }
  if (speech.empty()) {
    std::fprintf(stderr, "%s: no speech in %s\n", bench, SPEECH_FIXTURE);
    std::exit(1);
  }
  constexpr double kGains[] = {1.0, 0.3, 2.0, 0.05, 1.4, 0.7, 4.0, 0.15, 1.0, 0.5, 2.8};
  const std::size_t length = 60u * static_cast<std::size_t>(rate);
  std::vector<std::int16_t> minute;
  for (std::size_t i = 0; minute.size() < length; ++i) {
    const double gain = kGains[i % std::size(kGains)];
    for (std::int16_t s : speech) {
      minute.push_back(static_cast<std::int16_t>(std::clamp(std::lround(s * gain), -32768L, 32767L)));
    }
  }
  minute.resize(length);
  return minute;
}
