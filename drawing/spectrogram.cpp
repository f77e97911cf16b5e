#include "drawing/spectrogram.h"

#include <cstdlib>
#include <cstring>

#include "dsp/log_scale.h"
#include "drawing/selected_object.h"

namespace render {
namespace {

// Intensity 0 .. 255 to colour: black below 100, then from blue through
// green to red at 255.
COLORREF IntensityColour(std::int32_t v) {
  if (v < 100) {
    return 0;
  }
  const std::int32_t s = ((100 - v) * 255) / 155 + 255;
  const std::int32_t red = 255 - s;
  const std::int32_t green = ((128 - std::abs(s - 128)) * 255) / 128;
  const std::int32_t blue = s;
  return RGB(static_cast<unsigned>(red), static_cast<unsigned>(green), static_cast<unsigned>(blue));
}

// Band i's strip, rows bottom - y1 .. bottom - y0 - 1 of column x, in the
// colour of the intensity of its shown value.
void DrawStrip(HDC memory, const InnerRectangle& inner, const SpectrumValues& values, std::int32_t i,
               double shown, std::int32_t x) {
  const std::int32_t n = values.bandCount;
  const std::int32_t y0 = static_cast<std::int32_t>((std::int64_t{i} * inner.height) / n);
  const std::int32_t y1 =
      i == n - 1 ? inner.height : static_cast<std::int32_t>((std::int64_t{i + 1} * inner.height) / n);
  const std::int32_t v = ToPixels((shown / values.reference) * 255.0);
  const MadeObject pen(CreatePen(PS_SOLID, 1, IntensityColour(v)));
  const SelectedObject selected(memory, pen.get());
  MoveToEx(memory, x, inner.bottom - y0 - 1, nullptr);
  LineTo(memory, x, inner.bottom - y1 - 1);
}

}  // namespace

void RedistributeLogFrequency(double* bandMagnitudes, std::int32_t bandCount) {
  const std::int32_t m = bandCount;
  if (m > kMaxLogFrequencyBands) {
    return;  // more bands than strips the regrouping can hold: rows stay linear
  }
  double scratch[kMaxLogFrequencyBands] = {};
  const double n = static_cast<double>(m);
  const double logOfCount = LogScale(n);
  for (std::int32_t i = 0; i < m; ++i) {
    // Band i's slots run from where band i - 1's ended, so they follow one
    // another from slot 0 without overlap.
    const std::int32_t end = ToPixels(LogScale(i + 1) * n / logOfCount);
    const std::int32_t start = ToPixels(LogScale(i) * n / logOfCount);
    for (std::int32_t k = start; k < end && k < kMaxLogFrequencyBands; ++k) {
      scratch[k] += bandMagnitudes[i];
    }
  }
  if (m > 0) {
    std::memcpy(bandMagnitudes, scratch, sizeof(double) * static_cast<std::size_t>(m));
  }
}

void DrawSpectrogramColumn(HDC memory, const InnerRectangle& inner, const SpectrumValues& values,
                           std::int32_t& cursor) {
  const std::int32_t x = inner.left + cursor;
  ForEachShownValue(values,
                    [&](std::int32_t band, double shown) { DrawStrip(memory, inner, values, band, shown, x); });
  cursor = cursor + 1 >= inner.width ? 0 : cursor + 1;
  const SelectedObject white(memory, GetStockObject(WHITE_PEN));
  MoveToEx(memory, inner.left + cursor, inner.top, nullptr);
  LineTo(memory, inner.left + cursor, inner.bottom);
}

}  // namespace render
