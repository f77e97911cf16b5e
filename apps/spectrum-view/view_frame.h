// The views as spectrum-view copies them out of the library's windows, and
// how its window lays them out.
#pragma once

#include <cstdint>
#include <vector>

#include "surface_window.h"

// A copy of a software window's pixels, 0x00BBGGRR.
struct ViewFrame {
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
};

// Copies the window's pixels under the window system's lock; false for a
// bad handle.
bool CopyView(SurfaceWindowHandle window, ViewFrame* frame);

// The ground around and between the views, and the gap between them in
// view pixels.
constexpr std::uint32_t kViewGround = 0x202020;
constexpr int kViewGap = 4;
