// The level view: a scrolling strip chart of the signal level. Each paint
// adds one column, a trace centred on the middle row whose length follows
// the level, with red marks at both ends at full scale, and then marks the
// next column to write with a white line.
#include "analyzer/spectrum_analyzer.hpp"
#include "render/pixel_math.h"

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
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ kept = SelectObject(dc, pen);
  VerticalLine(dc, x, from, to);
  SelectObject(dc, kept);
  DeleteObject(pen);
}

}  // namespace

void SpectrumAnalyzer::DrawLevelView(HWND window) {
  if (window == nullptr) {
    return;
  }
  HDC windowDc = GetDC(window);
  painting = 1;
  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);
  const InnerRectangle inner = InnerRectangleOf(client);
  HDC memory = CreateCompatibleDC(windowDc);
  HGDIOBJ keptBitmap = SelectObject(memory, levelBitmap);

  const double level = levelShowsPeak != 0 ? peakLevel : rmsLevel;
  const std::int32_t halfHeight = inner.height / 2;
  const std::int32_t amplitude = ToPixels(level * halfHeight);
  const std::int32_t x = inner.left + levelCursor;
  const std::int32_t traceTop = inner.top + halfHeight - amplitude;
  const std::int32_t traceBottom = inner.bottom - halfHeight + amplitude;

  // Black above and below the trace.
  HGDIOBJ keptPen = SelectObject(memory, GetStockObject(BLACK_PEN));
  VerticalLine(memory, x, inner.top, traceTop);
  VerticalLine(memory, x, traceBottom, inner.bottom);
  SelectObject(memory, keptPen);

  if (amplitude != 0) {
    ColouredVerticalLine(memory, levelColor, x, traceTop, traceBottom);
    if (peakLevel >= 1.0) {
      ColouredVerticalLine(memory, kClipMarkColour, x, inner.top, inner.top + kClipMarkRows);
      ColouredVerticalLine(memory, kClipMarkColour, x, inner.bottom - kClipMarkRows, inner.bottom);
    }
  } else {
    // Silence still shows as one pixel on the middle row.
    SetPixel(memory, x, inner.top + halfHeight, levelColor);
  }

  levelCursor = levelCursor + 1 >= inner.width ? 0 : levelCursor + 1;
  keptPen = SelectObject(memory, GetStockObject(WHITE_PEN));
  VerticalLine(memory, inner.left + levelCursor, inner.top, inner.bottom);
  SelectObject(memory, keptPen);

  SelectObject(memory, keptBitmap);
  DeleteDC(memory);
  ReleaseDC(window, windowDc);
  painting = 0;
}
