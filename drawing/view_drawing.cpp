/*
 * Ties a memory context holding the view's image to this object's lifetime and raises the owner's
 * flag meanwhile.
 */
#include "drawing/view_drawing.h"

namespace render {

ViewDrawing::ViewDrawing(HWND window, HBITMAP image, std::int32_t& painting)
    : window_(window), painting_(painting), windowDc_(GetDC(window)) {
  painting_ = 1;
  RECT client{0, 0, 0, 0};
  GetClientRect(window_, &client);
  inner_ = InnerRectangleOf(client);
  memory_ = CreateCompatibleDC(windowDc_);
  keptBitmap_ = SelectObject(memory_, image);
}

ViewDrawing::~ViewDrawing() {
  // The image must leave this context before another one can select it.
  SelectObject(memory_, keptBitmap_);
  DeleteDC(memory_);
  ReleaseDC(window_, windowDc_);
  painting_ = 0;
}

}  // namespace render
