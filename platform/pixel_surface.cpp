// The fast build's raster primitives: fills that wait on bitmaps
// (pending_fills.h), copies that carry only what changed, or only where
// the waiting fills differ from the last copy's (fills_copy.h), and row
// loops of vector stores (pixel_fills.h). plain_surface.cpp draws the
// same pixels plainly; docs/window-system.md names the parts and follows a
// fill from its drawing call to the window.
#include "platform/pixel_surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/fills_copy.h"
#include "platform/pending_fills.h"
#include "platform/pixel_fills.h"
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

std::uint32_t* Row(const PixelSurface& target, std::int64_t y) { return target.pixels + y * target.width; }

// Notes a write to an area already clipped to the surface and not empty.
void MarkChanged(PixelSurface& target, const Area& area) {
  ++target.version;
  if (IsEmpty(target.changed)) {
    target.changed = area;
    return;
  }
  Widen(target.changed, area);
}

// Notes a write of pixels, not through waiting fills: the surface's next
// copy out cannot rest on the fills its last one carried.
void MarkDrawn(PixelSurface& target, const Area& area) {
  MarkChanged(target, area);
  ForgetDelivered(target);
}

// Keeps a fill of `clipped` (on the surface, not empty) that Waits, and
// notes the change. Written into its place field by field: a fill built
// whole and copied in would be read back in wider pieces than it was
// written, which waits for the stores.
void KeepWaiting(PixelSurface& target, const Area& clipped, std::int64_t left, std::int64_t top,
                 std::int64_t right, std::int64_t bottom, std::uint32_t pen, std::uint32_t brush, bool framed,
                 bool filled) {
  MarkChanged(target, clipped);
  PendingFill& fill = Place(target, clipped, !framed || filled);
  fill.clipped = clipped;
  fill.frame.left = left;
  fill.frame.top = top;
  fill.frame.right = right;
  fill.frame.bottom = bottom;
  fill.pen = pen;
  fill.brush = brush;
  fill.framed = framed;
  fill.filled = filled;
  std::fill(std::begin(fill.unused), std::end(fill.unused), 0);
}

void PaintPixel(PixelSurface& target, std::int64_t x, std::int64_t y, std::uint32_t colour) {
  if (x >= 0 && y >= 0 && x < target.width && y < target.height) {
    Row(target, y)[x] = colour;
    ++g_pixelsDrawn;
    MarkDrawn(target, Area{x, y, x + 1, y + 1});
  }
}

}  // namespace

bool MakeSurface(PixelSurface& made, std::int32_t width, std::int32_t height, bool bitmap) {
  // A bitmap's waiting fills follow its pixels, in the same block.
  const PixelBlock block = NewPixels(width, height, bitmap ? sizeof(PendingFills) : 0);
  if (block.pixels == nullptr) {
    return false;
  }
  made = PixelSurface{};
  made.width = width;
  made.height = height;
  made.pixels = block.pixels;
  made.serial = ++g_lastSerial;
  made.changed = Area{0, 0, width, height};  // nothing of it has been copied out yet
  if (bitmap) {
    made.pending = new (block.extra) PendingFills;
    made.pending->count = 0;
    made.pending->settledCount = 0;
    made.pending->deliveredCount = -1;
  }
  return true;
}

void MakeStockSurface(PixelSurface& made, std::uint32_t* pixel) {
  made = PixelSurface{};
  made.width = 1;
  made.height = 1;
  made.pixels = pixel;
  made.serial = ++g_lastSerial;
  made.changed = Area{0, 0, 1, 1};
}

std::uint32_t PixelAt(PixelSurface& target, std::int32_t x, std::int32_t y) {
  DrawPending(target);
  return Row(target, y)[x];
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
  if (Waits(target, area)) {
    // A plain fill's frame is its area.
    KeepWaiting(target, area, area.left, area.top, area.right, area.bottom, 0, colour, false, true);
  } else {
    DrawPending(target);
    FillRows(target, area, colour);
    MarkDrawn(target, area);
  }
}

void FillFramedArea(PixelSurface& target, std::int64_t left, std::int64_t top, std::int64_t right,
                    std::int64_t bottom, std::uint32_t pen, bool filled, std::uint32_t brush) {
  if (target.pixels == nullptr) {
    return;
  }
  const Area area{left, top, right, bottom};
  const Area clipped = ClipToSurface(target, area);
  if (IsEmpty(clipped)) {
    return;
  }
  g_pixelsDrawn += static_cast<std::uint64_t>(PixelsOf(clipped));
  if (Waits(target, clipped)) {
    KeepWaiting(target, clipped, left, top, right, bottom, pen, brush, true, filled);
  } else {
    DrawPending(target);
    FillFramedRows(target, area, clipped, pen, filled, brush);
    MarkDrawn(target, clipped);
  }
}

void PaintPixelAt(PixelSurface& target, std::int32_t x, std::int32_t y, std::uint32_t colour) {
  DrawPending(target);
  Row(target, y)[x] = colour;
  ++g_pixelsDrawn;
  MarkDrawn(target, Area{x, y, x + std::int64_t{1}, y + std::int64_t{1}});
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
  DrawPending(target);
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

// Copies of this many pixels (4 MB) and more stream into their target.
constexpr std::int64_t kStreamedPixels = std::int64_t{1} << 20;

// Copies count pixels to a row of another surface with stores that go
// past the caches where the row is aligned for them.
void StreamPixels(std::uint32_t* out, const std::uint32_t* in, std::int64_t count) {
  std::int64_t x = 0;
#if defined(__SSE2__)
  for (; x < count && (reinterpret_cast<std::uintptr_t>(out + x) & 15) != 0; ++x) {
    out[x] = in[x];
  }
  for (; x + 4 <= count; x += 4) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + x), _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)));
  }
#endif
  for (; x < count; ++x) {
    out[x] = in[x];
  }
}

// Orders the streamed stores before what follows, as the window system's
// lock expects of every store made under it.
void FinishStreaming() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

// Whether this copy repeats the source's last one into a target that
// nothing has written to since.
bool RepeatsLastCopy(const PixelSurface& target, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height, const PixelSurface& source, std::int32_t sourceX, std::int32_t sourceY) {
  const CopyRecord& last = source.lastCopy;
  return last.targetSerial != 0 && last.targetSerial == target.serial && last.targetVersion == target.version &&
         last.x == x && last.y == y && last.width == width && last.height == height && last.sourceX == sourceX &&
         last.sourceY == sourceY;
}

// The source is clean as of this copy into this target.
void NoteCopyOut(const PixelSurface& target, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                 PixelSurface& source, std::int32_t sourceX, std::int32_t sourceY) {
  source.changed = Area{0, 0, 0, 0};
  source.lastCopy = CopyRecord{target.serial, target.version, x, y, width, height, sourceX, sourceY};
}

// The destination pixels of a copy whose source, `shiftX`, `shiftY` away,
// lies on the source surface too.
Area CopiedArea(const PixelSurface& target, const Area& asked, const PixelSurface& source, std::int64_t shiftX,
                std::int64_t shiftY) {
  const Area onTarget = ClipToSurface(target, asked);
  return Moved(ClipToSurface(source, Moved(onTarget, shiftX, shiftY)), -shiftX, -shiftY);
}

// A copy within one surface: its rows in the order that reads each source
// row before it is written over (from the bottom up when the source lies
// above), each moved whole, which allows for columns that overlap.
void CopyWithin(PixelSurface& surface, const Area& area, std::int64_t shiftX, std::int64_t shiftY) {
  MarkDrawn(surface, area);
  const std::size_t bytes = static_cast<std::size_t>(area.right - area.left) * sizeof(std::uint32_t);
  const bool upward = shiftY < 0;
  for (std::int64_t k = 0; k < area.bottom - area.top; ++k) {
    const std::int64_t row = upward ? area.bottom - 1 - k : area.top + k;
    std::memmove(Row(surface, row) + area.left, Row(surface, row + shiftY) + area.left + shiftX, bytes);
  }
}

// How a copy between two surfaces moves its rows, chosen once for all of
// them.
enum class RowCopy {
  Whole,     // each row in one call
  Narrow,    // one to four columns, as the level view's: a call a row costs more than the pixels
  Streamed,  // larger than the caches: stores that go past them
};

RowCopy RowCopyFor(const Area& carried) {
  if (PixelsOf(carried) >= kStreamedPixels) {
    return RowCopy::Streamed;
  }
  return carried.right - carried.left <= 4 ? RowCopy::Narrow : RowCopy::Whole;
}

// Copies one to four pixels a row: pixels 0, 1, last - 1 and last, which
// are all of a row of one to four.
void CopyNarrowRows(std::uint32_t* out, std::int64_t outStride, const std::uint32_t* in, std::int64_t inStride,
                    std::int64_t count, std::int64_t rows) {
  const std::int64_t last = count - 1;
  const std::int64_t second = std::min<std::int64_t>(1, last);
  const std::int64_t third = std::max<std::int64_t>(last - 1, 0);
  for (; rows > 0; --rows, out += outStride, in += inStride) {
    const std::uint32_t p0 = in[0];
    const std::uint32_t p1 = in[second];
    const std::uint32_t p2 = in[third];
    const std::uint32_t p3 = in[last];
    out[0] = p0;
    out[second] = p1;
    out[third] = p2;
    out[last] = p3;
  }
}

// Copies the destination rows from .. to - 1 of `carried` from source,
// `shiftX`, `shiftY` away, to target, another surface.
void CopyRowsBetween(PixelSurface& target, const PixelSurface& source, const Area& carried, std::int64_t shiftX,
                     std::int64_t shiftY, std::int64_t from, std::int64_t to, RowCopy way) {
  const std::int64_t count = carried.right - carried.left;
  std::uint32_t* out = Row(target, from) + carried.left;
  const std::uint32_t* in = Row(source, from + shiftY) + carried.left + shiftX;
  const std::int64_t outStride = target.width;
  const std::int64_t inStride = source.width;
  switch (way) {
    case RowCopy::Streamed:
      for (std::int64_t row = from; row < to; ++row, out += outStride, in += inStride) {
        StreamPixels(out, in, count);
      }
      break;
    case RowCopy::Narrow:
      CopyNarrowRows(out, outStride, in, inStride, count, to - from);
      break;
    case RowCopy::Whole:
      for (std::int64_t row = from; row < to; ++row, out += outStride, in += inStride) {
        std::memmove(out, in, static_cast<std::size_t>(count) * sizeof(std::uint32_t));
      }
      break;
  }
}

// Carries `carried` (on target, perhaps empty) from source, another
// surface, drawing the fills that wait on the source as it goes: band by
// band, each band carried as soon as its fills are drawn, while it is
// still in the cache.
void Carry(PixelSurface& target, PixelSurface& source, const Area& carried, std::int64_t shiftX,
           std::int64_t shiftY) {
  const bool empty = IsEmpty(carried);
  const RowCopy way = empty ? RowCopy::Whole : RowCopyFor(carried);
  const auto copyRows = [&](std::int64_t from, std::int64_t to) {
    if (!empty) {
      CopyRowsBetween(target, source, carried, shiftX, shiftY, std::max(carried.top, from),
                      std::min(carried.bottom, to), way);
    }
  };
  if (!HasPending(source)) {
    copyRows(carried.top, carried.bottom);
  } else {
    std::int64_t top = source.pending->area.top;
    std::int64_t bottom = source.pending->area.bottom;
    if (!empty) {
      top = std::min(top, carried.top + shiftY);
      bottom = std::max(bottom, carried.bottom + shiftY);
    }
    DrawPendingBands(source, top, bottom,
                     [&](std::int64_t band, std::int64_t end) { copyRows(band - shiftY, end - shiftY); });
  }
  if (way == RowCopy::Streamed) {
    FinishStreaming();
  }
}

// A repeated copy out of a bitmap whose waiting fills start with an opaque
// one (a background): redraws the target only where those fills differ
// from the ones the last copy delivered (see platform/fills_copy.h). False,
// having drawn nothing, when that cannot be done or would not pay.
bool CopyDifferingFills(PixelSurface& target, const Area& area, std::int64_t shiftX, std::int64_t shiftY,
                        PixelSurface& source) {
  if (!CopiesFromFills(source)) {
    return false;
  }
  Area written{0, 0, 0, 0};
  if (!CopyFillDifferences(target, area, shiftX, shiftY, source, written)) {
    return false;
  }
  if (!IsEmpty(written)) {
    MarkDrawn(target, written);
  }
  return true;
}

// Copies pixels from source to another surface: every pixel of `area`, or
// for a repeated copy only those the source changed since the last one.
void CopyPixels(PixelSurface& target, const Area& area, bool repeats, std::int64_t shiftX, std::int64_t shiftY,
                PixelSurface& source) {
  // The fills about to be drawn and carried are the ones this copy
  // delivers, when they rest on a background.
  if (CopiesFromFills(source)) {
    KeepDelivered(source);
  } else {
    ForgetDelivered(source);
  }
  const Area carried = repeats ? Intersection(area, Moved(source.changed, -shiftX, -shiftY)) : area;
  if (!IsEmpty(carried)) {
    MarkDrawn(target, carried);
  }
  Carry(target, source, carried, shiftX, shiftY);
}

}  // namespace

void CopyArea(PixelSurface& target, std::int32_t x, std::int32_t y,
              std::int32_t width, std::int32_t height,
              PixelSurface& source, std::int32_t sourceX, std::int32_t sourceY) {
  if (target.pixels == nullptr || source.pixels == nullptr || width <= 0 || height <= 0) {
    return;
  }
  const std::int64_t shiftX = std::int64_t{sourceX} - x;
  const std::int64_t shiftY = std::int64_t{sourceY} - y;
  const Area area =
      CopiedArea(target, Area{x, y, std::int64_t{x} + width, std::int64_t{y} + height}, source, shiftX, shiftY);
  if (IsEmpty(area)) {
    return;
  }
  g_pixelsDrawn += static_cast<std::uint64_t>(PixelsOf(area));
  DrawPending(target);  // the copy lands on the fills asked for before it
  if (target.pixels == source.pixels) {
    CopyWithin(target, area, shiftX, shiftY);
    return;
  }
  const bool repeats = RepeatsLastCopy(target, x, y, width, height, source, sourceX, sourceY);
  if (!repeats || !CopyDifferingFills(target, area, shiftX, shiftY, source)) {
    CopyPixels(target, area, repeats, shiftX, shiftY, source);
  }
  NoteCopyOut(target, x, y, width, height, source, sourceX, sourceY);
}

}  // namespace surface

std::uint64_t SurfacePixelsDrawn() noexcept { return surface::g_pixelsDrawn; }
