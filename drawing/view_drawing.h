// The frame of one drawing of a view: the window's device context, its
// client rectangle and inner rectangle, and a memory context that holds
// the view's image. Made, in this order: GetDC, the drawing flag raised,
// GetClientRect, CreateCompatibleDC, the image selected. Undone when the
// drawing ends: the image's place selected back, DeleteDC, ReleaseDC, the
// flag lowered. The whole drawing is one drawing batch: one turn at the
// window system's lock, not one per call.
#pragma once

#include <cstdint>

#include "platform/drawing_batch.h"
#include "platform/window_system.h"
#include "drawing/pixel_math.h"

namespace render {

class ViewDrawing {
 public:
  // painting is the owner's drawing flag: 1 for as long as this lives.
  ViewDrawing(HWND window, HBITMAP image, std::int32_t& painting);
  ~ViewDrawing();
  ViewDrawing(const ViewDrawing&) = delete;
  ViewDrawing& operator=(const ViewDrawing&) = delete;

  HDC memory() const { return memory_; }
  const InnerRectangle& inner() const { return inner_; }

 private:
  surface::DrawingBatch batch_;  // first made, last undone
  HWND window_;
  std::int32_t& painting_;
  HDC windowDc_;
  InnerRectangle inner_{};
  HDC memory_;
  HGDIOBJ keptBitmap_;
};

}  // namespace render
