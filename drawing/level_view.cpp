#include "drawing/level_view.h"

#include "drawing/selected_object.h"

namespace render {
namespace {

constexpr COLORREF kClipMarkColour = 0x0000FF;  // red
constexpr std::int32_t kClipMarkRows = 3;

// A one-pixel vertical line from (x, from) down to, not including, row to.
void VerticalLine(HDC dc, std::int32_t x, std::int32_t from, std::int32_t to) {
  MoveToEx(dc, x, from, nullptr);
  LineTo(dc, x, to);
}

// The same line in a pen of its own colour, made and deleted around it.
void ColouredVerticalLine(HDC dc, COLORREF colour, std::int32_t x, std::int32_t from, std::int32_t to) {
  const MadeObject pen(CreatePen(PS_SOLID, 1, colour));
  const SelectedObject selected(dc, pen.get());
  VerticalLine(dc, x, from, to);
}

}  // namespace

void DrawLevelColumn(HDC memory, const InnerRectangle& inner, const LevelValues& values, std::int32_t& cursor) {
  const std::int32_t halfHeight = inner.height / 2;
  const std::int32_t amplitude = ToPixels(values.level * halfHeight);
  const std::int32_t x = inner.left + cursor;
  const std::int32_t traceTop = ToCoordinate(std::int64_t{inner.top} + halfHeight - amplitude);
  const std::int32_t traceBottom = ToCoordinate(std::int64_t{inner.bottom} - halfHeight + amplitude);

  {  // black above and below the trace
    const SelectedObject black(memory, GetStockObject(BLACK_PEN));
    VerticalLine(memory, x, inner.top, traceTop);
    VerticalLine(memory, x, traceBottom, inner.bottom);
  }
  if (amplitude != 0) {
    ColouredVerticalLine(memory, values.levelColor, x, traceTop, traceBottom);
    if (values.peakLevel >= 1.0) {
      ColouredVerticalLine(memory, kClipMarkColour, x, inner.top, inner.top + kClipMarkRows);
      ColouredVerticalLine(memory, kClipMarkColour, x, inner.bottom - kClipMarkRows, inner.bottom);
    }
  } else {
    // Silence still shows as one pixel on the middle row.
    SetPixel(memory, x, inner.top + halfHeight, values.levelColor);
  }

  cursor = cursor + 1 >= inner.width ? 0 : cursor + 1;
  const SelectedObject white(memory, GetStockObject(WHITE_PEN));
  VerticalLine(memory, inner.left + cursor, inner.top, inner.bottom);
}

}  // namespace render
