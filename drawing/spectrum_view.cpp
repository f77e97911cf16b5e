/*
 * Puts the band magnitudes and the reference they are divided by on the same scale, linear or
 * logarithmic, and paints the view's gray background.
 */
#include "drawing/spectrum_view.h"

#include "dsp/log_scale.h"
#include "drawing/selected_object.h"

namespace render {

void SpectrumValues::BandValues(std::int32_t first, std::int32_t count, double* shown) const {
  const double* magnitudes = bandMagnitudes + first;
  if (spectrumLogScale == 0) {
    for (std::int32_t i = 0; i < count; ++i) {
      shown[i] = magnitudes[i];
    }
    return;
  }
  LogScales(magnitudes, shown, count);
}

double SpectrumReference(double referenceLevel, std::int32_t spectrumLogScale) {
  return spectrumLogScale != 0 ? LogScale(referenceLevel) : referenceLevel;
}

void ClearSpectrumView(HDC memory, const InnerRectangle& inner) {
  const SelectedObject brush(memory, GetStockObject(GRAY_BRUSH));
  // Without an outline the fill stops one pixel short at the right and bottom: a client 100 wide
  // gets columns 0 to 98.
  const SelectedObject pen(memory, GetStockObject(NULL_PEN));
  Rectangle(memory, inner.left - 1, inner.top - 1, inner.width + 2, inner.height + 2);
}

}  // namespace render
