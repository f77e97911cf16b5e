/*
 * Both functions work through a memory context compatible with the window's, with the bitmap
 * selected into it, and both take their extent from the window's client rectangle, not from the
 * bitmap's own size.
 */
#include "drawing/offscreen_image.h"

#include "platform/drawing_batch.h"

namespace render {

void FillBitmap(HWND window, HBITMAP bitmap, COLORREF colour) {
  // Declared first, so the batch ends only after ReleaseDC.
  const surface::DrawingBatch batch;
  HDC windowDc = GetDC(window);
  HDC memoryDc = CreateCompatibleDC(windowDc);
  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);

  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ keptBrush = SelectObject(memoryDc, brush);
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ keptPen = SelectObject(memoryDc, pen);
  HGDIOBJ keptBitmap = SelectObject(memoryDc, bitmap);

  // Pen and brush of one colour: every pixel of the image takes it.
  Rectangle(memoryDc, client.left, client.top, client.right, client.bottom);

  // GDI does not delete a pen or brush while it is selected, so the earlier object goes back
  // first.
  SelectObject(memoryDc, keptPen);
  DeleteObject(pen);
  SelectObject(memoryDc, keptBrush);
  DeleteObject(brush);
  SelectObject(memoryDc, keptBitmap);
  DeleteDC(memoryDc);
  ReleaseDC(window, windowDc);
}

void BlitToWindow(HWND window, HBITMAP bitmap) {
  if (window == nullptr || bitmap == nullptr) {
    return;
  }
  const surface::DrawingBatch batch;
  HDC windowDc = GetDC(window);
  // For a 100 by 50 client the copy is 98 by 48 pixels, starting at (1, 1) in both contexts.
  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);
  HDC memoryDc = CreateCompatibleDC(windowDc);
  HGDIOBJ kept = SelectObject(memoryDc, bitmap);

  // Only the inner rectangle travels: the ring around it stays the host's.
  BitBlt(windowDc, client.left + 1, client.top + 1, (client.right - client.left) - 2,
         (client.bottom - client.top) - 2, memoryDc, 1, 1, SRCCOPY);

  SelectObject(memoryDc, kept);
  DeleteDC(memoryDc);
  ReleaseDC(window, windowDc);
}

}  // namespace render
