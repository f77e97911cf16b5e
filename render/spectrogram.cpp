// The scrolling spectrogram: each drawing adds one column, a stack of
// strips, one per band with the lowest at the bottom, coloured by the
// band's value relative to the reference; a white line then marks the next
// column to write.
#include <cstdlib>
#include <cstring>

#include "analyzer/spectrum_analyzer.hpp"
#include "dsp/log_scale.h"
#include "render/pixel_math.h"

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

}  // namespace

void SpectrumAnalyzer::RedistributeLogFrequency() {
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

void SpectrumAnalyzer::DrawSpectrogramColumn(HDC memory, const InnerRectangle& inner, double reference) {
  if (logFrequencyRows != 0) {
    RedistributeLogFrequency();
  }
  const std::int32_t n = bandCount;
  const std::int32_t x = inner.left + spectrogramCursor;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t y0 = static_cast<std::int32_t>((std::int64_t{i} * inner.height) / n);
    const std::int32_t y1 =
        i == n - 1 ? inner.height : static_cast<std::int32_t>((std::int64_t{i + 1} * inner.height) / n);
    const std::int32_t v = ToPixels((BandValue(i) / reference) * 255.0);
    HPEN pen = CreatePen(PS_SOLID, 1, IntensityColour(v));
    HGDIOBJ kept = SelectObject(memory, pen);
    MoveToEx(memory, x, inner.bottom - y0 - 1, nullptr);
    LineTo(memory, x, inner.bottom - y1 - 1);
    SelectObject(memory, kept);
    DeleteObject(pen);
  }

  spectrogramCursor = spectrogramCursor + 1 >= inner.width ? 0 : spectrogramCursor + 1;
  HGDIOBJ kept = SelectObject(memory, GetStockObject(WHITE_PEN));
  MoveToEx(memory, inner.left + spectrogramCursor, inner.top, nullptr);
  LineTo(memory, inner.left + spectrogramCursor, inner.bottom);
  SelectObject(memory, kept);
}
