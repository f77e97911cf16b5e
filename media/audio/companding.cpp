#include "media/audio/companding.h"

#include <cstdlib>

#include "spectrum_analyzer.h"

std::uint8_t CompandSample(std::int16_t sample) {
  // Bytes 0 .. 127 expand to rising values from -32256 to 0, bytes 128 ..
  // 255 to their negations: search the half on the sample's side.
  const bool negative = sample < 0;
  const int magnitude = negative ? -static_cast<int>(sample) : sample;
  const auto magnitudeOf = [](int byte) { return -static_cast<int>(ExpandCompandedSpectrumAnalyzerSample(static_cast<std::uint8_t>(byte))); };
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
