// The spectrum view's common frame: device contexts, the inner rectangle,
// the reference, the one-time clearing after configuration, the choice of
// picture and the clean-up.
#include "analyzer/spectrum_analyzer.hpp"
#include "dsp/log_scale.h"
#include "render/pixel_math.h"

namespace {

// Paints the whole client area but its last row and column in the stock
// gray, the colour the image was filled with when it was made.
void ClearView(HDC memory, const InnerRectangle& inner) {
  HGDIOBJ keptBrush = SelectObject(memory, GetStockObject(GRAY_BRUSH));
  HGDIOBJ keptPen = SelectObject(memory, GetStockObject(NULL_PEN));
  Rectangle(memory, inner.left - 1, inner.top - 1, inner.width + 2, inner.height + 2);
  SelectObject(memory, keptPen);
  SelectObject(memory, keptBrush);
}

}  // namespace

double SpectrumAnalyzer::BandValue(std::int32_t band) const {
  return spectrumLogScale != 0 ? LogScale(bandMagnitudes[band]) : bandMagnitudes[band];
}

void SpectrumAnalyzer::DrawSpectrumView(HWND window) {
  if (window == nullptr) {
    return;
  }
  HDC windowDc = GetDC(window);
  const double reference = spectrumLogScale != 0 ? LogScale(referenceLevel) : referenceLevel;
  painting = 1;
  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);
  const InnerRectangle inner = InnerRectangleOf(client);
  HDC memory = CreateCompatibleDC(windowDc);
  HGDIOBJ keptBitmap = SelectObject(memory, spectrumBitmap);

  if (repaintBackground != 0) {
    ClearView(memory, inner);
    repaintBackground = 0;
  }
  if (spectrumBitmap != nullptr && bandMagnitudes != nullptr) {
    if (barGraphMode != 0) {
      DrawBarGraph(memory, inner, reference);
    } else if (spectrogramMode != 0) {
      DrawSpectrogramColumn(memory, inner, reference);
    }
  }

  SelectObject(memory, keptBitmap);
  DeleteDC(memory);
  ReleaseDC(window, windowDc);
  painting = 0;
}
