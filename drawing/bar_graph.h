// The bar graph: one bar per band side by side, each as high as its
// band's value relative to the reference, coloured from green at the
// lowest band through a blue-tinted middle to red at the highest, outlined
// in black on a gray background. Redrawn whole at every paint.
#pragma once

#include "platform/window_system.h"
#include "drawing/pixel_math.h"
#include "drawing/spectrum_view.h"

namespace render {

// Draws the background and every bar into the memory context that holds
// the spectrum image. The background covers the whole inner rectangle, so
// nothing of an earlier frame's bars outlasts the frame. A single band
// draws one bar in the lowest band's green; none draws the background only.
void DrawBarGraph(HDC memory, const InnerRectangle& inner, const SpectrumValues& values);

}  // namespace render
