// Raster primitives on a 32-bit pixel surface, the one interface between
// the window system's objects and its pixels. Each primitive clips its
// area to the surface first, so nothing outside the surface is ever read
// or written. Two builds implement it: the fast one (pixel_surface.cpp,
// with pixel_fills.cpp, pending_fills.cpp and fills_copy.cpp) and, under
// SPECTRUM_ANALYZER_SURFACE_PLAIN, the plain one (plain_surface.cpp),
// which draws every call at once by plain loops and copies whole; both
// leave every pixel the same. docs/window-system.md names the parts and
// follows a fill from its drawing call to the window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "surface_window.h"

namespace surface {

// A half-open rectangle: columns left..right-1, rows top..bottom-1.
struct Area {
  std::int64_t left;
  std::int64_t top;
  std::int64_t right;
  std::int64_t bottom;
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

#if !SPECTRUM_ANALYZER_SURFACE_PLAIN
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

struct PendingFills;
#endif

struct PixelSurface {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t* pixels = nullptr;  // width * height values, row-major

#if !SPECTRUM_ANALYZER_SURFACE_PLAIN
  // The fast build's bookkeeping; the plain build keeps none, as it draws
  // every call at once and copies whole.
  //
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
#endif
};

// The largest surface the window system makes, in pixels, and its longest
// side, as real window systems cap them: every coordinate the views work
// out then stays far inside 32 bits.
constexpr std::int64_t kMaxSurfacePixels = std::int64_t{1} << 26;
constexpr std::int32_t kMaxSurfaceSide = SURFACE_WINDOW_MAX_SIDE;

// Pixel storage of width x height pixels, all black (a 0 x 0 surface still
// gets one pixel), and `extraBytes` more from the next 64-byte line after
// them, in the same block, for what the surface keeps beside its pixels.
// Null pixels when the size is out of range or memory runs out.
struct PixelBlock {
  std::uint32_t* pixels;
  void* extra;
};
PixelBlock NewPixels(std::int32_t width, std::int32_t height, std::size_t extraBytes);
void FreePixels(std::uint32_t* pixels);

// Makes `made` a surface of width x height black pixels: a bitmap, or a
// window's client area. False, leaving `made` as it was, when the size is
// out of range or memory runs out.
bool MakeSurface(PixelSurface& made, std::int32_t width, std::int32_t height, bool bitmap);
// Makes `made` the stock bitmap: one pixel, kept where the caller keeps it.
void MakeStockSurface(PixelSurface& made, std::uint32_t* pixel);
inline void FreeSurface(PixelSurface& surface) { FreePixels(surface.pixels); }

// The pixel at (x, y), which must lie on the surface, once everything
// asked for before has been drawn.
std::uint32_t PixelAt(PixelSurface& target, std::int32_t x, std::int32_t y);

// Paints every pixel of the area that lies on the surface.
void FillArea(PixelSurface& target, const Area& area, std::uint32_t colour);

// Paints the part of a framed area that lies on the surface: its outermost
// ring in the pen's colour and, when filled, the inside in the brush's, as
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
// of target, on what was asked for before on either. Pixels whose source
// or destination lies off its surface are left alone. Source and target
// may be the same surface: the copy then reads all of its source before it
// writes.
void CopyArea(PixelSurface& target, std::int32_t x, std::int32_t y,
              std::int32_t width, std::int32_t height,
              PixelSurface& source, std::int32_t sourceX, std::int32_t sourceY);

}  // namespace surface
