#include "media/audio/g711.h"

#include <cstdlib>

#include "spectrum_analyzer.h"

std::int16_t ExpandMuLaw(std::uint8_t byte) { return ExpandCompandedSpectrumAnalyzerSample(byte); }

std::uint8_t CompandSample(std::int16_t sample) {
  // Bytes 0 .. 127 expand to rising values from -32256 to 0, bytes 128 ..
  // 255 to their negations: search the half on the sample's side.
  const bool negative = sample < 0;
  const int magnitude = negative ? -static_cast<int>(sample) : sample;
  const auto magnitudeOf = [](int byte) { return -static_cast<int>(ExpandMuLaw(static_cast<std::uint8_t>(byte))); };
  int low = 0;  // byte i expands to -magnitudeOf(i), the magnitude falling as i rises
  int high = 127;
  while (low < high) {
    const int middle = (low + high) / 2;
    if (magnitudeOf(middle) > magnitude) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // low is the first byte whose magnitude is at most the sample's.
  int best = low;
  if (low > 0 && std::abs(magnitudeOf(low - 1) - magnitude) < std::abs(magnitudeOf(low) - magnitude)) {
    best = low - 1;
  }
  return static_cast<std::uint8_t>(negative ? best : best + 128);
}


std::int16_t ExpandALaw(std::uint8_t byte) {
  const int code = byte ^ 0x55;  // the law inverts every even bit on the line
  const int segment = (code >> 4) & 0x07;
  const int step = code & 0x0F;
  // The 13-bit magnitude, the middle of its step, shifted left by three.
  int magnitude = (step << 4) + 8;
  if (segment > 0) {
    magnitude = ((step << 4) + 0x108) << (segment - 1);
  }
  return static_cast<std::int16_t>((code & 0x80) != 0 ? magnitude : -magnitude);
}

void AppendALawAsLinear(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint8_t>* linear) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto bits = static_cast<std::uint16_t>(ExpandALaw(bytes[i]));
    linear->push_back(static_cast<std::uint8_t>(bits & 0xFF));
    linear->push_back(static_cast<std::uint8_t>(bits >> 8));
  }
}
