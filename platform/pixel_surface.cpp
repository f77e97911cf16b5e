#include "platform/pixel_surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace surface {

namespace {

Area ClipToSurface(const PixelSurface& target, Area area) {
  area.left = std::max<std::int64_t>(area.left, 0);
  area.top = std::max<std::int64_t>(area.top, 0);
  area.right = std::min<std::int64_t>(area.right, target.width);
  area.bottom = std::min<std::int64_t>(area.bottom, target.height);
  return area;
}

bool IsEmpty(const Area& area) {
  return area.left >= area.right || area.top >= area.bottom;
}

std::uint32_t* Row(const PixelSurface& target, std::int64_t y) {
  return target.pixels + y * target.width;
}

void PaintPixel(PixelSurface& target, std::int64_t x, std::int64_t y, std::uint32_t colour) {
  if (x >= 0 && y >= 0 && x < target.width && y < target.height) {
    Row(target, y)[x] = colour;
  }
}

}  // namespace

void FillArea(PixelSurface& target, Area area, std::uint32_t colour) {
  if (target.pixels == nullptr) {
    return;
  }
  area = ClipToSurface(target, area);
  if (IsEmpty(area)) {
    return;
  }
  for (std::int64_t y = area.top; y < area.bottom; ++y) {
    std::uint32_t* row = Row(target, y);
    std::fill(row + area.left, row + area.right, colour);
  }
}

void PaintLine(PixelSurface& target, std::int32_t x0, std::int32_t y0,
               std::int32_t x1, std::int32_t y1, std::uint32_t colour) {
  if (target.pixels == nullptr) {
    return;
  }
  // Upright and level lines are one clipped span.
  if (x0 == x1) {
    const Area column = y0 <= y1 ? Area{x0, y0, x0 + std::int64_t{1}, y1}
                                 : Area{x0, y1 + std::int64_t{1}, x0 + std::int64_t{1}, y0 + std::int64_t{1}};
    FillArea(target, column, colour);
    return;
  }
  if (y0 == y1) {
    const Area row = x0 <= x1 ? Area{x0, y0, x1, y0 + std::int64_t{1}}
                              : Area{x1 + std::int64_t{1}, y0, x0 + std::int64_t{1}, y0 + std::int64_t{1}};
    FillArea(target, row, colour);
    return;
  }
  // Any other slope: one pixel per step along the longer axis, from the
  // start up to the end; the other coordinate is the exact one rounded to
  // the nearest pixel, a tie going to the smaller coordinate whichever way
  // the line runs (so a line and its reverse cover the same pixels).
  const std::int64_t dx = std::int64_t{x1} - x0;
  const std::int64_t dy = std::int64_t{y1} - y0;
  const bool alongX = std::llabs(dx) >= std::llabs(dy);
  const std::int64_t major = alongX ? std::llabs(dx) : std::llabs(dy);
  const std::int64_t minor = alongX ? std::llabs(dy) : std::llabs(dx);
  const int majorStep = (alongX ? dx : dy) > 0 ? 1 : -1;
  const int minorStep = (alongX ? dy : dx) > 0 ? 1 : -1;
  const std::int64_t majorStart = alongX ? x0 : y0;
  const std::int64_t minorStart = alongX ? y0 : x0;
  const std::int64_t majorLimit = alongX ? target.width : target.height;
  // Clip the steps to those whose major coordinate lies on the surface.
  std::int64_t first = 0;
  std::int64_t last = major - 1;
  if (majorStep > 0) {
    first = std::max<std::int64_t>(first, -majorStart);
    last = std::min<std::int64_t>(last, majorLimit - 1 - majorStart);
  } else {
    first = std::max<std::int64_t>(first, majorStart - (majorLimit - 1));
    last = std::min<std::int64_t>(last, majorStart);
  }
  for (std::int64_t k = first; k <= last; ++k) {
    const std::int64_t offset = minorStep > 0 ? (2 * minor * k + major - 1) / (2 * major)
                                              : -((2 * minor * k + major) / (2 * major));
    const std::int64_t along = majorStart + majorStep * k;
    const std::int64_t across = minorStart + offset;
    if (alongX) {
      PaintPixel(target, along, across, colour);
    } else {
      PaintPixel(target, across, along, colour);
    }
  }
}

void CopyArea(PixelSurface& target, std::int32_t x, std::int32_t y,
              std::int32_t width, std::int32_t height,
              const PixelSurface& source, std::int32_t sourceX, std::int32_t sourceY) {
  if (target.pixels == nullptr || source.pixels == nullptr || width <= 0 || height <= 0) {
    return;
  }
  // Clip in destination coordinates against both surfaces.
  const std::int64_t shiftX = std::int64_t{sourceX} - x;
  const std::int64_t shiftY = std::int64_t{sourceY} - y;
  Area area = ClipToSurface(target, Area{x, y, std::int64_t{x} + width, std::int64_t{y} + height});
  area.left = std::max<std::int64_t>(area.left, -shiftX);
  area.top = std::max<std::int64_t>(area.top, -shiftY);
  area.right = std::min<std::int64_t>(area.right, source.width - shiftX);
  area.bottom = std::min<std::int64_t>(area.bottom, source.height - shiftY);
  if (IsEmpty(area)) {
    return;
  }
  const std::size_t bytes = static_cast<std::size_t>(area.right - area.left) * sizeof(std::uint32_t);
  const bool upward = target.pixels == source.pixels && shiftY < 0;  // overlapping rows: copy bottom-up
  for (std::int64_t i = 0; i < area.bottom - area.top; ++i) {
    const std::int64_t row = upward ? area.bottom - 1 - i : area.top + i;
    std::memmove(Row(target, row) + area.left, Row(source, row + shiftY) + area.left + shiftX, bytes);
  }
}

}  // namespace surface
