// Level measurement: the RMS and the peak level of a frame of 16-bit
// samples, each 1.0 at full scale (32767).
#pragma once

#include <cstdint>

namespace dsp {

// How the two levels are scaled: levelFloor (in sample units) is taken
// from the RMS level first, and with levelLogScale non-zero both go onto
// the LogScale scale.
struct LevelSettings {
  std::int32_t levelFloor;
  std::int32_t levelLogScale;
};

// Writes the RMS level of count samples to *rms, then their peak level to
// *peak. |s| counts -32768 as 32767, so a frame reaches exactly 1.0 when
// it holds a sample of full magnitude. A count below 1 reads nothing and
// gives 0.0 for both.
void MeasureLevel(const std::int16_t* frame, std::int32_t count, LevelSettings settings, double* rms,
                  double* peak) noexcept;

}  // namespace dsp
