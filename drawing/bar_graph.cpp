#include "drawing/bar_graph.h"

#include "drawing/bar_layout.h"
#include "drawing/selected_object.h"

namespace render {
namespace {

// The background, over every column and row of the inner rectangle: with
// the null pen a rectangle stops one column and one row short of its right
// and bottom, so they lie one past the inner rectangle's.
void DrawBackground(HDC memory, const InnerRectangle& inner) {
  const SelectedObject brush(memory, GetStockObject(GRAY_BRUSH));
  const SelectedObject pen(memory, GetStockObject(NULL_PEN));
  Rectangle(memory, inner.left, inner.top, ToCoordinate(std::int64_t{inner.right} + 1),
            ToCoordinate(std::int64_t{inner.bottom} + 1));
}

// A bar of the value shown, outlined in the selected pen and filled in its
// colour.
void DrawBar(HDC memory, const InnerRectangle& inner, const SpectrumValues& values, double shown,
             const BarWalk& bar) {
  const std::int32_t x0 = bar.span().x0;
  const std::int32_t x1 = bar.span().x1;
  const MadeObject brush(CreateSolidBrush(bar.colour()));
  const SelectedObject selected(memory, brush.get());
  const std::int32_t height = ToPixels((static_cast<double>(inner.height) * shown) / values.reference);
  Rectangle(memory, ToCoordinate(std::int64_t{inner.left} + x0), ToCoordinate(std::int64_t{inner.bottom} - height),
            ToCoordinate(std::int64_t{inner.left} + x1), inner.bottom);
}

}  // namespace

void DrawBarGraph(HDC memory, const InnerRectangle& inner, const SpectrumValues& values) {
  DrawBackground(memory, inner);
  const std::int32_t n = values.bandCount;
  if (n < 1) {
    return;
  }
  const SelectedObject outline(memory, GetStockObject(BLACK_PEN));
  // Every bar moves right by half a bar.
  BarWalk bar(n, inner.width);
  ForEachShownValue(values, [&](std::int32_t, double shown) {
    DrawBar(memory, inner, values, shown, bar);
    bar.Next();
  });
}

}  // namespace render
