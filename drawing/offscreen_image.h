// The two operations on a view's off-screen image: filling it with one
// colour, and copying its inner rectangle into its window.
#pragma once

#include "platform/window_system.h"

namespace render {

// Paints every pixel of the image in the colour, through a pen and a brush
// of that colour over the window's client rectangle. The window must not
// be null.
void FillBitmap(HWND window, HBITMAP bitmap, COLORREF colour);

// Copies the image's inner rectangle (the client area less its outermost
// one-pixel ring) to the same place in the window. Does nothing when
// either is null.
void BlitToWindow(HWND window, HBITMAP bitmap);

}  // namespace render
