// What the two pictures of the spectrum view share: the values they draw,
// the scale they draw them on, and the one-time clearing of the view.
#pragma once

#include <cstdint>

#include "platform/window_system.h"
#include "render/pixel_math.h"

namespace render {

// The band magnitudes of one frame as a picture shows them, and the full
// scale they are drawn against.
struct SpectrumValues {
  const double* bandMagnitudes;  // bandCount magnitudes, never negative
  std::int32_t bandCount;
  std::int32_t spectrumLogScale;  // non-zero: values on the LogScale scale
  double reference;               // the full scale, already on that scale

  // Band i as the pictures show it.
  double BandValue(std::int32_t band) const;
};

// The full scale of the view for a reference level in sample units: on
// the LogScale scale when spectrumLogScale is non-zero.
double SpectrumReference(double referenceLevel, std::int32_t spectrumLogScale);

// Paints the whole client area but its last row and column in the stock
// gray, the colour the image was filled with when it was made.
void ClearSpectrumView(HDC memory, const InnerRectangle& inner);

}  // namespace render
