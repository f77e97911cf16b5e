// The scrolling spectrogram: each paint adds one column, a stack of
// strips, one per band with the lowest at the bottom, coloured by the
// band's value relative to the reference; a white line then marks the next
// column to write.
#pragma once

#include <cstdint>

#include "platform/window_system.h"
#include "drawing/pixel_math.h"
#include "drawing/spectrum_view.h"

namespace render {

// Bands the logarithmic regrouping can hold.
constexpr std::int32_t kMaxLogFrequencyBands = 256;

// Regroups bandCount magnitudes in place over the strips so that the
// frequency axis becomes logarithmic: slot k takes the magnitude of the
// one band whose range holds it, or 0.0. More than kMaxLogFrequencyBands
// bands are left as they are.
void RedistributeLogFrequency(double* bandMagnitudes, std::int32_t bandCount);

// Draws the column at the write column L + cursor into the memory context
// that holds the spectrum image, moves the cursor on (wrapping at the
// inner width) and whitens the new write column.
void DrawSpectrogramColumn(HDC memory, const InnerRectangle& inner, const SpectrumValues& values,
                           std::int32_t& cursor);

}  // namespace render
