/*
 * Copies a window's pixels into the caller's buffer, asking again with more room until the count
 * the library returns fits.
 */
#include "apps/spectrum-view/view_frame.h"

#include <cstddef>

bool CopyView(SurfaceWindowHandle window, ViewFrame* frame) {
  for (;;) {
    const long count = CopySurfaceWindowPixels(window, frame->pixels.data(), static_cast<long>(frame->pixels.size()),
                                               &frame->width, &frame->height);
    if (count < 0) {
      return false;
    }
    if (static_cast<std::size_t>(count) <= frame->pixels.size()) {
      // Trims leftovers when the view shrank, so the size matches this copy.
      frame->pixels.resize(static_cast<std::size_t>(count));
      return true;
    }
    frame->pixels.resize(static_cast<std::size_t>(count));  // resized meanwhile: again, with room
  }
}
