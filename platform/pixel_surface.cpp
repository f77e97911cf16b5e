#include "platform/pixel_surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/avx.h"
#include "platform/surface_stats.h"

namespace surface {

// Counted under the window system's lock, as every primitive runs.
std::uint64_t g_pixelsDrawn = 0;
std::uint64_t g_lastSerial = 0;

namespace {

inline Area ClipToSurface(const PixelSurface& target, const Area& area) {
  return Area{std::max<std::int64_t>(area.left, 0), std::max<std::int64_t>(area.top, 0),
              std::min<std::int64_t>(area.right, target.width), std::min<std::int64_t>(area.bottom, target.height)};
}

bool IsEmpty(const Area& area) { return area.left >= area.right || area.top >= area.bottom; }

std::uint32_t* Row(const PixelSurface& target, std::int64_t y) { return target.pixels + y * target.width; }

std::int64_t PixelsOf(const Area& area) { return (area.right - area.left) * (area.bottom - area.top); }

// Notes a write to an area already clipped to the surface and not empty.
void MarkChanged(PixelSurface& target, const Area& area) {
  ++target.version;
  if (IsEmpty(target.changed)) {
    target.changed = area;
    return;
  }
  target.changed.left = std::min(target.changed.left, area.left);
  target.changed.top = std::min(target.changed.top, area.top);
  target.changed.right = std::max(target.changed.right, area.right);
  target.changed.bottom = std::max(target.changed.bottom, area.bottom);
}

// One span of a row. Bars and columns are runs of short rows: the short
// ones are written as plain stores, the long ones sixteen pixels a step.
inline void FillSpan(std::uint32_t* row, std::int64_t left, std::int64_t right, std::uint32_t colour) {
  std::int64_t count = right - left;
  std::uint32_t* out = row + left;
#if defined(__SSE2__)
  if (count >= 8) {
    const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
    for (; count >= 16; count -= 16, out += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), four);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), four);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), four);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), four);
    }
    for (; count >= 4; count -= 4, out += 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), four);
    }
  }
#endif
  for (std::int64_t i = 0; i < count; ++i) {
    out[i] = colour;
  }
}

// Copies a short row of `count` pixels (at most 32), four at a time with
// the last four overlapping, so that a bar's row is a few stores.
inline void StampRow(std::uint32_t* out, const std::uint32_t* stamp, std::int64_t count) {
#if defined(__SSE2__)
  if (count >= 4) {
    std::int64_t x = 0;
    for (; x + 4 < count; x += 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(stamp + x)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count - 4),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(stamp + count - 4)));
    return;
  }
#endif
  for (std::int64_t x = 0; x < count; ++x) {
    out[x] = stamp[x];
  }
}

#if SPECTRUM_HAVE_AVX
// Rows of at least eight pixels, eight a store where the processor has
// AVX: twice what a store of SSE2 writes.
SPECTRUM_AVX void FillRowsAvx(PixelSurface& target, const Area& area, std::uint32_t colour) {
  const __m256i eight = _mm256_set1_epi32(static_cast<int>(colour));
  const std::int64_t count = area.right - area.left;
  const std::int64_t stride = target.width;  // held apart: a store to a row could be taken to change it
  std::uint32_t* row = Row(target, area.top) + area.left;
  for (std::int64_t y = area.top; y < area.bottom; ++y, row += stride) {
    std::int64_t x = 0;
    for (; x + 32 <= count; x += 32) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), eight);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x + 8), eight);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x + 16), eight);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x + 24), eight);
    }
    for (; x + 8 <= count; x += 8) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), eight);
    }
    if (x < count) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + count - 8), eight);  // overlaps the last store
    }
  }
}
#endif

void FillClipped(PixelSurface& target, const Area& area, std::uint32_t colour) {
#if SPECTRUM_HAVE_AVX
  if (area.right - area.left >= 8 && ProcessorHasAvx()) {
    FillRowsAvx(target, area, colour);
    return;
  }
#endif
  if (area.right - area.left == 1) {
    // A column: one store a row.
    const std::int64_t stride = target.width;
    std::uint32_t* pixel = Row(target, area.top) + area.left;
    for (std::int64_t y = area.top; y < area.bottom; ++y, pixel += stride) {
      *pixel = colour;
    }
    return;
  }
  for (std::int64_t y = area.top; y < area.bottom; ++y) {
    FillSpan(Row(target, y), area.left, area.right, colour);
  }
}

void PaintPixel(PixelSurface& target, std::int64_t x, std::int64_t y, std::uint32_t colour) {
  if (x >= 0 && y >= 0 && x < target.width && y < target.height) {
    Row(target, y)[x] = colour;
    ++g_pixelsDrawn;
    MarkChanged(target, Area{x, y, x + 1, y + 1});
  }
}

}  // namespace

std::uint64_t NextSurfaceSerial() { return ++g_lastSerial; }

void MarkAllChanged(PixelSurface& target) {
  ++target.version;
  target.changed = Area{0, 0, target.width, target.height};
}

void FillArea(PixelSurface& target, const Area& asked, std::uint32_t colour) {
  if (target.pixels == nullptr) {
    return;
  }
  const Area area = ClipToSurface(target, asked);
  if (IsEmpty(area)) {
    return;
  }
  g_pixelsDrawn += static_cast<std::uint64_t>(PixelsOf(area));
  MarkChanged(target, area);
  FillClipped(target, area, colour);
}

void FillFramedArea(PixelSurface& target, const Area& area, std::uint32_t pen, bool filled, std::uint32_t brush) {
  if (target.pixels == nullptr) {
    return;
  }
  const Area inside{area.left + 1, area.top + 1, area.right - 1, area.bottom - 1};
  const Area clipped = ClipToSurface(target, area);
  if (IsEmpty(clipped)) {
    return;
  }
  g_pixelsDrawn += static_cast<std::uint64_t>(PixelsOf(clipped));
  MarkChanged(target, clipped);
  const std::int64_t width = clipped.right - clipped.left;
  // A narrow filled frame (a bar): its middle row is built once and
  // stamped onto every middle row.
  constexpr std::int64_t kStamped = 32;
  const bool stamped = filled && width <= kStamped;
  // A middle row's pixel at x: the pen at the frame's two ends, the brush
  // between them.
  const auto middle = [&](std::int64_t x) { return x == area.left || x == area.right - 1 ? pen : brush; };
#if defined(__SSE2__)
  if (stamped && width >= 4 && width <= 8) {
    // The common bar, four to eight pixels wide: its middle row is two
    // overlapping vectors, kept in registers down all the middle rows.
    // Built in registers: loading them from a stamp just written would
    // wait for its stores.
    const auto four = [&](std::int64_t x) {
      return _mm_setr_epi32(static_cast<int>(middle(x)), static_cast<int>(middle(x + 1)),
                            static_cast<int>(middle(x + 2)), static_cast<int>(middle(x + 3)));
    };
    const __m128i head = four(clipped.left);
    const __m128i tail = four(clipped.left + width - 4);
    const std::int64_t stride = target.width;
    const std::int64_t firstMiddle = std::max(clipped.top, area.top + 1);
    const std::int64_t endMiddle = std::min(clipped.bottom, area.bottom - 1);
    if (area.top >= clipped.top) {
      FillSpan(Row(target, area.top), clipped.left, clipped.right, pen);
    }
    std::uint32_t* out = Row(target, firstMiddle) + clipped.left;
    if (width == 4) {
      // The default bar: one store a row.
      for (std::int64_t y = firstMiddle; y < endMiddle; ++y, out += stride) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), head);
      }
    } else {
      for (std::int64_t y = firstMiddle; y < endMiddle; ++y, out += stride) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), head);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + width - 4), tail);
      }
    }
    if (area.bottom - 1 < clipped.bottom && area.bottom - 1 > area.top) {
      FillSpan(Row(target, area.bottom - 1), clipped.left, clipped.right, pen);
    }
    return;
  }
#endif
  std::uint32_t stamp[kStamped];
  if (stamped) {
    for (std::int64_t x = clipped.left; x < clipped.right; ++x) {
      stamp[x - clipped.left] = middle(x);
    }
  }
  for (std::int64_t y = clipped.top; y < clipped.bottom; ++y) {
    std::uint32_t* row = Row(target, y);
    if (y == area.top || y == area.bottom - 1) {
      FillSpan(row, clipped.left, clipped.right, pen);
    } else if (stamped) {
      StampRow(row + clipped.left, stamp, width);
    } else {
      // The row's inside, then its two ends, where they lie on the surface.
      if (filled) {
        const std::int64_t left = std::max(inside.left, clipped.left);
        const std::int64_t right = std::min(inside.right, clipped.right);
        if (left < right) {
          FillSpan(row, left, right, brush);
        }
      }
      if (area.left >= clipped.left) {
        row[area.left] = pen;
      }
      if (area.right - 1 < clipped.right && area.right - 1 >= clipped.left) {
        row[area.right - 1] = pen;
      }
    }
  }
}

void PaintPixelAt(PixelSurface& target, std::int32_t x, std::int32_t y, std::uint32_t colour) {
  Row(target, y)[x] = colour;
  ++g_pixelsDrawn;
  MarkChanged(target, Area{x, y, x + std::int64_t{1}, y + std::int64_t{1}});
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

namespace {

// Whether this copy repeats the source's last one into a target that
// nothing has written to since.
bool RepeatsLastCopy(const PixelSurface& target, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height, const PixelSurface& source, std::int32_t sourceX, std::int32_t sourceY) {
  const CopyRecord& last = source.lastCopy;
  return last.targetSerial != 0 && last.targetSerial == target.serial && last.targetVersion == target.version &&
         last.x == x && last.y == y && last.width == width && last.height == height && last.sourceX == sourceX &&
         last.sourceY == sourceY;
}

}  // namespace

void CopyArea(PixelSurface& target, std::int32_t x, std::int32_t y,
              std::int32_t width, std::int32_t height,
              PixelSurface& source, std::int32_t sourceX, std::int32_t sourceY) {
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
  g_pixelsDrawn += static_cast<std::uint64_t>(PixelsOf(area));
  const bool sameSurface = target.pixels == source.pixels;
  Area carried = area;
  if (!sameSurface && RepeatsLastCopy(target, x, y, width, height, source, sourceX, sourceY)) {
    // Only what changed in the source since: its changed area, moved into
    // destination coordinates and clipped as the copy is.
    carried.left = std::max(area.left, source.changed.left - shiftX);
    carried.top = std::max(area.top, source.changed.top - shiftY);
    carried.right = std::min(area.right, source.changed.right - shiftX);
    carried.bottom = std::min(area.bottom, source.changed.bottom - shiftY);
  }
  if (!IsEmpty(carried)) {
    MarkChanged(target, carried);
    const std::size_t bytes = static_cast<std::size_t>(carried.right - carried.left) * sizeof(std::uint32_t);
    const bool upward = sameSurface && shiftY < 0;  // overlapping rows: copy bottom-up
    for (std::int64_t i = 0; i < carried.bottom - carried.top; ++i) {
      const std::int64_t row = upward ? carried.bottom - 1 - i : carried.top + i;
      std::memmove(Row(target, row) + carried.left, Row(source, row + shiftY) + carried.left + shiftX, bytes);
    }
  }
  if (!sameSurface) {
    // The source is clean as of this copy into this target.
    source.changed = Area{0, 0, 0, 0};
    source.lastCopy = CopyRecord{target.serial, target.version, x, y, width, height, sourceX, sourceY};
  }
}

}  // namespace surface

std::uint64_t SurfacePixelsDrawn() noexcept { return surface::g_pixelsDrawn; }
