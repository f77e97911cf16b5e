// The plain build's raster primitives (SPECTRUM_ANALYZER_SURFACE_PLAIN):
// every drawing call is drawn at once into its surface, a pixel at a time
// in plain row loops, and every copy carries its whole area. Nothing waits
// and nothing is tracked. The fast build (pixel_surface.cpp) must leave
// every pixel exactly as this one does; the tests hold both against a
// per-pixel model of the rules (docs/window-system.md).
#include <algorithm>
#include <cstring>

#include "platform/pixel_surface.h"
#include "platform/surface_stats.h"

namespace surface {

namespace {

// Counted under the window system's lock, as every primitive runs.
std::uint64_t g_pixelsDrawn = 0;

Area ClipToSurface(const PixelSurface& target, const Area& area) {
  return Area{std::max<std::int64_t>(area.left, 0), std::max<std::int64_t>(area.top, 0),
              std::min<std::int64_t>(area.right, target.width), std::min<std::int64_t>(area.bottom, target.height)};
}

std::uint32_t& PixelOf(const PixelSurface& target, std::int64_t x, std::int64_t y) {
  return target.pixels[y * target.width + x];
}

}  // namespace

bool MakeSurface(PixelSurface& made, std::int32_t width, std::int32_t height, bool /* bitmap */) {
  const PixelBlock block = NewPixels(width, height, 0);
  if (block.pixels == nullptr) {
    return false;
  }
  made = PixelSurface{width, height, block.pixels};
  return true;
}

void MakeStockSurface(PixelSurface& made, std::uint32_t* pixel) { made = PixelSurface{1, 1, pixel}; }

std::uint32_t PixelAt(PixelSurface& target, std::int32_t x, std::int32_t y) { return PixelOf(target, x, y); }

void FillArea(PixelSurface& target, const Area& asked, std::uint32_t colour) {
  if (target.pixels == nullptr) {
    return;
  }
  const Area area = ClipToSurface(target, asked);
  if (IsEmpty(area)) {
    return;
  }
  for (std::int64_t y = area.top; y < area.bottom; ++y) {
    for (std::int64_t x = area.left; x < area.right; ++x) {
      PixelOf(target, x, y) = colour;
    }
  }
  g_pixelsDrawn += static_cast<std::uint64_t>(PixelsOf(area));
}

void FillFramedArea(PixelSurface& target, std::int64_t left, std::int64_t top, std::int64_t right,
                    std::int64_t bottom, std::uint32_t pen, bool filled, std::uint32_t brush) {
  if (target.pixels == nullptr) {
    return;
  }
  const Area area = ClipToSurface(target, Area{left, top, right, bottom});
  if (IsEmpty(area)) {
    return;
  }
  for (std::int64_t y = area.top; y < area.bottom; ++y) {
    for (std::int64_t x = area.left; x < area.right; ++x) {
      const bool ring = x == left || x == right - 1 || y == top || y == bottom - 1;
      if (ring) {
        PixelOf(target, x, y) = pen;
      } else if (filled) {
        PixelOf(target, x, y) = brush;
      }
    }
  }
  g_pixelsDrawn += static_cast<std::uint64_t>(PixelsOf(area));
}

void PaintPixelAt(PixelSurface& target, std::int32_t x, std::int32_t y, std::uint32_t colour) {
  PixelOf(target, x, y) = colour;
  ++g_pixelsDrawn;
}

void PaintLine(PixelSurface& target, std::int32_t x0, std::int32_t y0,
               std::int32_t x1, std::int32_t y1, std::uint32_t colour) {
  if (target.pixels == nullptr) {
    return;
  }
  // One pixel per step along the longer axis, from the start up to the
  // end; the other coordinate is the exact one rounded to the nearest
  // pixel, a tie going to the smaller coordinate.
  const std::int64_t dx = std::int64_t{x1} - x0;
  const std::int64_t dy = std::int64_t{y1} - y0;
  const bool alongX = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const std::int64_t major = alongX ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
  const std::int64_t minor = alongX ? dy : dx;  // signed
  const std::int64_t step = (alongX ? dx : dy) > 0 ? 1 : -1;
  const std::int64_t start = alongX ? x0 : y0;
  const std::int64_t limit = alongX ? target.width : target.height;
  // Only the steps whose coordinate along the line lies on the surface, so
  // that a long line off it costs nothing.
  const std::int64_t first = std::max<std::int64_t>(0, step > 0 ? -start : start - (limit - 1));
  const std::int64_t last = std::min<std::int64_t>(major - 1, step > 0 ? limit - 1 - start : start);
  for (std::int64_t k = first; k <= last; ++k) {
    // The least n with n >= minor * k / major - 1/2.
    const std::int64_t twice = 2 * minor * k - major;
    const std::int64_t across = twice >= 0 ? (twice + 2 * major - 1) / (2 * major) : -((-twice) / (2 * major));
    const std::int64_t x = alongX ? start + step * k : x0 + across;
    const std::int64_t y = alongX ? y0 + across : start + step * k;
    if (x >= 0 && y >= 0 && x < target.width && y < target.height) {
      PixelOf(target, x, y) = colour;
      ++g_pixelsDrawn;
    }
  }
}

void CopyArea(PixelSurface& target, std::int32_t x, std::int32_t y,
              std::int32_t width, std::int32_t height,
              PixelSurface& source, std::int32_t sourceX, std::int32_t sourceY) {
  if (target.pixels == nullptr || source.pixels == nullptr || width <= 0 || height <= 0) {
    return;
  }
  // The destination pixels whose source lies on the source surface too.
  const std::int64_t shiftX = std::int64_t{sourceX} - x;
  const std::int64_t shiftY = std::int64_t{sourceY} - y;
  const Area onTarget = ClipToSurface(target, Area{x, y, std::int64_t{x} + width, std::int64_t{y} + height});
  const Area area = Moved(ClipToSurface(source, Moved(onTarget, shiftX, shiftY)), -shiftX, -shiftY);
  if (IsEmpty(area)) {
    return;
  }
  // Within one surface, rows are copied in the order that reads each
  // source row before it is written over: from the bottom up when the
  // source lies above. Each row is moved whole, which allows for columns
  // that overlap.
  const std::size_t bytes = static_cast<std::size_t>(area.right - area.left) * sizeof(std::uint32_t);
  const bool upward = target.pixels == source.pixels && shiftY < 0;
  for (std::int64_t k = 0; k < area.bottom - area.top; ++k) {
    const std::int64_t row = upward ? area.bottom - 1 - k : area.top + k;
    std::memmove(&PixelOf(target, area.left, row), &PixelOf(source, area.left + shiftX, row + shiftY), bytes);
  }
  g_pixelsDrawn += static_cast<std::uint64_t>(PixelsOf(area));
}

}  // namespace surface

std::uint64_t SurfacePixelsDrawn() noexcept { return surface::g_pixelsDrawn; }
