#include "render/bar_graph.h"

#include <cstdlib>

#include "render/selected_object.h"

namespace render {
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

// The background; the inner width and height stand in the places of right
// and bottom.
void DrawBackground(HDC memory, const InnerRectangle& inner) {
  const SelectedObject brush(memory, GetStockObject(GRAY_BRUSH));
  const SelectedObject pen(memory, GetStockObject(NULL_PEN));
  Rectangle(memory, inner.left, inner.top, inner.width, inner.height);
}

// Bar i, outlined in the selected pen and filled in its colour.
void DrawBar(HDC memory, const InnerRectangle& inner, const SpectrumValues& values, std::int32_t i,
             std::int32_t half) {
  const std::int32_t n = values.bandCount;
  const std::int32_t x0 = static_cast<std::int32_t>((std::int64_t{i} * inner.width) / n) + half;
  const std::int32_t x1 = static_cast<std::int32_t>((std::int64_t{i + 1} * inner.width) / n) + half;
  const MadeObject brush(CreateSolidBrush(BarColour(i, n)));
  const SelectedObject selected(memory, brush.get());
  const std::int32_t height = ToPixels((static_cast<double>(inner.height) * values.BandValue(i)) / values.reference);
  Rectangle(memory, inner.left + x0, inner.bottom - height, inner.left + x1, inner.bottom);
}

}  // namespace

void DrawBarGraph(HDC memory, const InnerRectangle& inner, const SpectrumValues& values) {
  DrawBackground(memory, inner);
  const std::int32_t n = values.bandCount;
  if (n < 1) {
    return;
  }
  const SelectedObject outline(memory, GetStockObject(BLACK_PEN));
  const std::int32_t half = (inner.width / n) / 2;  // every bar moves right by half a bar
  for (std::int32_t i = 0; i < n; ++i) {
    DrawBar(memory, inner, values, i, half);
  }
}

}  // namespace render
