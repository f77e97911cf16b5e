// The bar graph: one bar per band side by side, each as high as its
// band's value relative to the reference, coloured from green at the
// lowest band through a blue-tinted middle to red at the highest, outlined
// in black on a gray background.
#include <cstdlib>

#include "analyzer/spectrum_analyzer.hpp"
#include "render/pixel_math.h"

namespace {

// Bar i of n: red rises from 0 to 255, green falls from 255 to 0, and blue
// peaks at 255 on bar n / 2. A single bar is the lowest band's green.
COLORREF BarColour(std::int32_t i, std::int32_t n) {
  if (n < 2) {
    return RGB(0, 255, 0);
  }
  const std::int32_t middle = n / 2;
  const std::int32_t red = (i * 255) / (n - 1);
  const std::int32_t green = ((n - 1 - i) * 255) / (n - 1);
  const std::int32_t blue = ((middle - std::abs(i - middle)) * 255) / middle;
  return RGB(static_cast<unsigned>(red), static_cast<unsigned>(green), static_cast<unsigned>(blue));
}

}  // namespace

void SpectrumAnalyzer::DrawBarGraph(HDC memory, const InnerRectangle& inner, double reference) {
  const std::int32_t n = bandCount;

  // The background; the inner width and height stand in the places of
  // right and bottom, so the last two columns and rows keep the bars'
  // earlier outlines.
  HGDIOBJ keptBrush = SelectObject(memory, GetStockObject(GRAY_BRUSH));
  HGDIOBJ keptPen = SelectObject(memory, GetStockObject(NULL_PEN));
  Rectangle(memory, inner.left, inner.top, inner.width, inner.height);
  SelectObject(memory, keptPen);
  SelectObject(memory, keptBrush);
  if (n < 1) {
    return;
  }

  keptPen = SelectObject(memory, GetStockObject(BLACK_PEN));
  const std::int32_t half = (inner.width / n) / 2;  // every bar moves right by half a bar
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t x0 = static_cast<std::int32_t>((std::int64_t{i} * inner.width) / n) + half;
    const std::int32_t x1 = static_cast<std::int32_t>((std::int64_t{i + 1} * inner.width) / n) + half;
    HBRUSH brush = CreateSolidBrush(BarColour(i, n));
    HGDIOBJ keptBarBrush = SelectObject(memory, brush);
    const std::int32_t height = ToPixels((static_cast<double>(inner.height) * BandValue(i)) / reference);
    Rectangle(memory, inner.left + x0, inner.bottom - height, inner.left + x1, inner.bottom);
    SelectObject(memory, keptBarBrush);
    DeleteObject(brush);
  }
  SelectObject(memory, keptPen);
}
