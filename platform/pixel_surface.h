// Raster primitives on a 32-bit pixel surface. Each primitive clips its
// area to the surface first and then loops over the rows that remain, so
// nothing outside the surface is ever read or written.
#pragma once

#include <cstdint>

namespace surface {

// A half-open rectangle: columns left..right-1, rows top..bottom-1.
struct Area {
  std::int64_t left;
  std::int64_t top;
  std::int64_t right;
  std::int64_t bottom;
};

// The last block copy out of a surface, so that the next one of the same
// geometry into the same, untouched target need only carry what has
// changed since.
struct CopyRecord {
  std::uint64_t targetSerial = 0;   // 0: none yet
  std::uint64_t targetVersion = 0;  // the target's version right after it
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t sourceX = 0;
  std::int32_t sourceY = 0;
};

inline bool IsEmpty(const Area& area) { return area.left >= area.right || area.top >= area.bottom; }

inline std::int64_t PixelsOf(const Area& area) { return (area.right - area.left) * (area.bottom - area.top); }

// The pixels in both; empty when there are none.
inline Area Intersection(const Area& a, const Area& b) {
  return Area{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
              a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

inline Area Moved(const Area& area, std::int64_t shiftX, std::int64_t shiftY) {
  return Area{area.left + shiftX, area.top + shiftY, area.right + shiftX, area.bottom + shiftY};
}

// Whether every pixel of `inner` lies in `outer`.
inline bool Holds(const Area& outer, const Area& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

// Widens `around`, not empty, to hold `area` too.
inline void Widen(Area& around, const Area& area) {
  around.left = area.left < around.left ? area.left : around.left;
  around.top = area.top < around.top ? area.top : around.top;
  around.right = area.right > around.right ? area.right : around.right;
  around.bottom = area.bottom > around.bottom ? area.bottom : around.bottom;
}

// A fill waiting to be drawn: a plain area in one colour, or a framed one
// (a rectangle outlined in a pen).
struct PendingFill {
  Area clipped;         // the part of the surface it paints
  Area frame;           // framed: the frame as drawn, before clipping
  std::uint32_t pen;    // framed: the ring
  std::uint32_t brush;  // plain: the colour; framed: the inside
  bool framed;
  bool filled;  // framed: whether the inside is painted
  std::uint8_t unused[6] = {};  // no padding: two fills compare as bytes
};

// The fills waiting on a bitmap, in the order they were asked for, and
// the area around them.
//
// A copy out of the bitmap whose first waiting fill is opaque (a
// background) keeps a record of the fills it carried: the next copy of the
// same geometry into the untouched target need only redraw where the two
// lists differ, straight from the fills, which go on waiting (see
// platform/fills_copy.h).
struct PendingFills {
  static constexpr int kCapacity = 128;
  std::int32_t count;
  Area area;
  // The first `settledCount` fills are already drawn on the bitmap's
  // pixels everywhere outside `settledOutside`, the first fill's area.
  std::int32_t settledCount;
  Area settledOutside;
  // The fills as they were at the bitmap's last copy out; -1 when that
  // copy did not rest on them, or something else wrote to the bitmap since.
  std::int32_t deliveredCount;
  PendingFill fills[kCapacity];
  PendingFill delivered[kCapacity];
};

struct PixelSurface {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t* pixels = nullptr;  // width * height values, row-major

  // Change tracking: every write raises the version and widens the area
  // changed since the surface's last copy out.
  std::uint64_t serial = 0;  // unique to this surface
  std::uint64_t version = 0;
  Area changed{0, 0, 0, 0};
  CopyRecord lastCopy;

  // A bitmap's fills wait here, in the block of its pixels, until its
  // pixels are read or otherwise written (see platform/pending_fills.h).
  // Null for windows, whose pixels the host reads directly: their fills
  // are drawn at once.
  PendingFills* pending = nullptr;
};

// A fresh serial for a new surface.
std::uint64_t NextSurfaceSerial();

// Draws the fills waiting on the surface. Every primitive but the fills
// does this first, and so must anything else that reads its pixels.
inline bool HasPending(const PixelSurface& target) { return target.pending != nullptr && target.pending->count > 0; }
void DrawAllPending(PixelSurface& target);
inline void DrawPending(PixelSurface& target) {
  if (HasPending(target)) {
    DrawAllPending(target);
  }
}

// Notes that the whole surface changed (as when a host paints or resizes it).
void MarkAllChanged(PixelSurface& target);

// Paints every pixel of the area that lies on the surface.
void FillArea(PixelSurface& target, const Area& area, std::uint32_t colour);

// Paints a framed area in one pass over its rows: the outermost ring in
// the pen's colour and, with a brush, the inside in the brush's, as
// FillArea of the inside and then of the four sides would.
// The corners come as four numbers: an Area the caller has just stored
// would reach here through memory, in halves the callee's wider loads wait
// for (a bar graph makes fifty of these a frame).
void FillFramedArea(PixelSurface& target, std::int64_t left, std::int64_t top, std::int64_t right,
                    std::int64_t bottom, std::uint32_t pen, bool filled, std::uint32_t brush);

// Paints one pixel, which must lie on the surface.
void PaintPixelAt(PixelSurface& target, std::int32_t x, std::int32_t y, std::uint32_t colour);

// Paints the line from (x0, y0) towards (x1, y1): its start point and every
// pixel up to, but not including, its end point. A slanted line has one
// pixel per step along its longer axis, the other coordinate rounded to the
// nearest pixel and a tie to the smaller coordinate, as the platform's own
// lines are drawn.
void PaintLine(PixelSurface& target, std::int32_t x0, std::int32_t y0,
               std::int32_t x1, std::int32_t y1, std::uint32_t colour);

// Copies width x height pixels from (sourceX, sourceY) of source to (x, y)
// of target, after the fills waiting on either. Pixels whose source or
// destination lies off its surface are left alone. Source and target may
// be the same surface. When the same copy was the last one out of source
// and nothing has written to target since, only the part of source that
// changed since then is carried: the target ends exactly as a full copy
// leaves it.
void CopyArea(PixelSurface& target, std::int32_t x, std::int32_t y,
              std::int32_t width, std::int32_t height,
              PixelSurface& source, std::int32_t sourceX, std::int32_t sourceY);

}  // namespace surface
