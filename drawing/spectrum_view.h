// What the two pictures of the spectrum view share: the values they draw,
// the scale they draw them on, and the one-time clearing of the view.
#pragma once

#include <cstdint>

#include "platform/window_system.h"
#include "drawing/pixel_math.h"

namespace render {

// The band magnitudes of one frame as a picture shows them, and the full
// scale they are drawn against.
struct SpectrumValues {
  const double* bandMagnitudes;  // bandCount magnitudes, never negative
  std::int32_t bandCount;
  std::int32_t spectrumLogScale;  // non-zero: values on the LogScale scale
  double reference;               // the full scale, already on that scale

  // Bands first .. first + count - 1 as the pictures show them, into shown.
  void BandValues(std::int32_t first, std::int32_t count, double* shown) const;
};

// Calls draw(band, shown value) for every band in order. The values are
// worked out a batch at a time before any of the batch is drawn, so that
// their logarithms overlap in the processor instead of each waiting for
// the drawing before it.
template <typename Draw>
void ForEachShownValue(const SpectrumValues& values, Draw draw) {
  constexpr std::int32_t kBatch = 64;
  double shown[kBatch];
  for (std::int32_t first = 0; first < values.bandCount; first += kBatch) {
    const std::int32_t count = values.bandCount - first < kBatch ? values.bandCount - first : kBatch;
    values.BandValues(first, count, shown);
    for (std::int32_t i = 0; i < count; ++i) {
      draw(first + i, shown[i]);
    }
  }
}

// The full scale of the view for a reference level in sample units: on
// the LogScale scale when spectrumLogScale is non-zero.
double SpectrumReference(double referenceLevel, std::int32_t spectrumLogScale);

// Paints the whole client area but its last row and column in the stock
// gray, the colour the image was filled with when it was made.
void ClearSpectrumView(HDC memory, const InnerRectangle& inner);

}  // namespace render
