#include "platform/pixel_fills.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/avx.h"

namespace surface {
namespace {

std::uint32_t* Row(const PixelSurface& target, std::int64_t y) { return target.pixels + y * target.width; }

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

// Which rows of a framed area lie in clipped, which lies inside the frame:
// its top ring row, its middle rows firstMiddle .. endMiddle - 1, and its
// bottom ring row (none when the frame is one row high).
struct FrameRows {
  bool top;
  std::int64_t firstMiddle;
  std::int64_t endMiddle;
  bool bottom;
};

FrameRows FrameRowsIn(const Area& frame, const Area& clipped) {
  return FrameRows{frame.top == clipped.top, std::max(clipped.top, frame.top + 1),
                   std::min(clipped.bottom, frame.bottom - 1),
                   frame.bottom == clipped.bottom && frame.bottom - 1 > frame.top};
}

// A middle row's pixel at column x: the pen at the frame's two end
// columns, the brush between them.
inline std::uint32_t MiddlePixel(const Area& frame, std::int64_t x, std::uint32_t pen, std::uint32_t brush) {
  return x == frame.left || x == frame.right - 1 ? pen : brush;
}

// The widest filled frame (a bar) whose middle rows are built in
// registers, and the widest stamped from a row built once.
constexpr std::int64_t kBarWidth = 8;
constexpr std::int64_t kStampedWidth = 32;

// The middle rows of a filled frame at most kBarWidth wide, as a bar's:
// the row is built once, in registers, and stored down all of them.
// Loading it from a stamp just written would wait for the stamp's stores.
void FillBarMiddle(PixelSurface& target, const Area& frame, const Area& clipped, const FrameRows& rows,
                   std::uint32_t pen, std::uint32_t brush) {
  const std::int64_t width = clipped.right - clipped.left;
  const std::int64_t stride = target.width;  // held apart: a store to a row could be taken to change it
  std::uint32_t* out = Row(target, rows.firstMiddle) + clipped.left;
  const auto middle = [&](std::int64_t x) { return MiddlePixel(frame, x, pen, brush); };
#if defined(__SSE2__)
  if (width >= 4) {
    const auto four = [&](std::int64_t x) {
      return _mm_setr_epi32(static_cast<int>(middle(x)), static_cast<int>(middle(x + 1)),
                            static_cast<int>(middle(x + 2)), static_cast<int>(middle(x + 3)));
    };
    const __m128i head = four(clipped.left);
    if (width == 4) {  // the default bar: one store a row
      for (std::int64_t y = rows.firstMiddle; y < rows.endMiddle; ++y, out += stride) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), head);
      }
      return;
    }
    // Two stores a row, the second overlapping the first where the row is
    // narrower than eight.
    const __m128i tail = four(clipped.left + width - 4);
    for (std::int64_t y = rows.firstMiddle; y < rows.endMiddle; ++y, out += stride) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), head);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + width - 4), tail);
    }
    return;
  }
#endif
  // Narrower, or without SSE2: the row's pixels, built once.
  std::uint32_t row[kBarWidth];
  for (std::int64_t x = 0; x < width; ++x) {
    row[x] = middle(clipped.left + x);
  }
  for (std::int64_t y = rows.firstMiddle; y < rows.endMiddle; ++y, out += stride) {
    for (std::int64_t x = 0; x < width; ++x) {
      out[x] = row[x];
    }
  }
}

// The middle rows of a filled frame at most kStampedWidth wide: each a
// copy of a row built once.
void FillStampedMiddle(PixelSurface& target, const Area& frame, const Area& clipped, const FrameRows& rows,
                       std::uint32_t pen, std::uint32_t brush) {
  const std::int64_t width = clipped.right - clipped.left;
  std::uint32_t stamp[kStampedWidth];
  for (std::int64_t x = clipped.left; x < clipped.right; ++x) {
    stamp[x - clipped.left] = MiddlePixel(frame, x, pen, brush);
  }
  for (std::int64_t y = rows.firstMiddle; y < rows.endMiddle; ++y) {
    StampRow(Row(target, y) + clipped.left, stamp, width);
  }
}

// The middle rows of a hollow frame, or of a wider one: each row's inside
// as a span when filled, then its two ends, where they lie in clipped.
void FillFrameMiddle(PixelSurface& target, const Area& frame, const Area& clipped, const FrameRows& rows,
                     std::uint32_t pen, bool filled, std::uint32_t brush) {
  const std::int64_t insideLeft = std::max(frame.left + 1, clipped.left);
  const std::int64_t insideRight = std::min(frame.right - 1, clipped.right);
  const bool leftEnd = frame.left >= clipped.left;
  const bool rightEnd = frame.right - 1 < clipped.right && frame.right - 1 >= clipped.left;
  for (std::int64_t y = rows.firstMiddle; y < rows.endMiddle; ++y) {
    std::uint32_t* row = Row(target, y);
    if (filled && insideLeft < insideRight) {
      FillSpan(row, insideLeft, insideRight, brush);
    }
    if (leftEnd) {
      row[frame.left] = pen;
    }
    if (rightEnd) {
      row[frame.right - 1] = pen;
    }
  }
}

}  // namespace

void FillRows(PixelSurface& target, const Area& area, std::uint32_t colour) {
#if SPECTRUM_HAVE_AVX
  if (area.right - area.left >= 8 && ProcessorHasAvx()) {
    FillRowsAvx(target, area, colour);
    return;
  }
#endif
#if defined(__SSE2__)
  if (area.right - area.left >= 4 && area.right - area.left <= 8) {
    // A narrow area, as a bar's: two stores a row, the second overlapping
    // the first where it is narrower than eight.
    const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
    const std::int64_t tail = area.right - area.left - 4;
    const std::int64_t stride = target.width;
    std::uint32_t* out = Row(target, area.top) + area.left;
    for (std::int64_t y = area.top; y < area.bottom; ++y, out += stride) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), four);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + tail), four);
    }
    return;
  }
#endif
  if (area.right - area.left == 1) {
    // A column, as the level view's lines: one store a row.
    const std::int64_t stride = target.width;
    std::uint32_t* out = Row(target, area.top) + area.left;
    for (std::int64_t y = area.top; y < area.bottom; ++y, out += stride) {
      *out = colour;
    }
    return;
  }
  if (area.right - area.left <= 3) {
    // Two or three columns: the first, middle and last pixel of each row,
    // which are all of it.
    const std::int64_t last = area.right - area.left - 1;
    const std::int64_t stride = target.width;
    std::uint32_t* out = Row(target, area.top) + area.left;
    for (std::int64_t y = area.top; y < area.bottom; ++y, out += stride) {
      out[0] = colour;
      out[(last + 1) / 2] = colour;
      out[last] = colour;
    }
    return;
  }
  for (std::int64_t y = area.top; y < area.bottom; ++y) {
    FillSpan(Row(target, y), area.left, area.right, colour);
  }
}

void FillFramedRows(PixelSurface& target, const Area& frame, const Area& clipped, std::uint32_t pen, bool filled,
                    std::uint32_t brush) {
  const FrameRows rows = FrameRowsIn(frame, clipped);
  const std::int64_t width = clipped.right - clipped.left;
  if (rows.top) {
    FillSpan(Row(target, frame.top), clipped.left, clipped.right, pen);
  }
  if (rows.firstMiddle < rows.endMiddle) {
    if (filled && width <= kBarWidth) {
      FillBarMiddle(target, frame, clipped, rows, pen, brush);
    } else if (filled && width <= kStampedWidth) {
      FillStampedMiddle(target, frame, clipped, rows, pen, brush);
    } else {
      FillFrameMiddle(target, frame, clipped, rows, pen, filled, brush);
    }
  }
  if (rows.bottom) {
    FillSpan(Row(target, frame.bottom - 1), clipped.left, clipped.right, pen);
  }
}

}  // namespace surface
