// Fills that wait on a bitmap until its pixels are read or written
// otherwise, and are then drawn a band of rows at a time: every waiting
// fill that crosses the band, in the order they were asked for, so that
// each pixel ends as it would had every fill been drawn at once. A band
// is at most 256 KB, half the second-level cache, so it stays there from
// the first fill to the last, and a copy out of the bitmap carries it
// before it leaves. Drawn straight, a large view's background and bars
// would each go out to memory and back, and the copy after them once more.
#pragma once

#include <cstdint>

#include "platform/pixel_surface.h"

namespace surface {

// Whether a fill of `clipped` (on the surface, not empty) waits: on a
// bitmap, once some fill waits, or when this one covers a quarter of the
// bitmap or more (a background, which the fills after it overlap). A
// column or a pixel on its own gains nothing from waiting. Windows draw
// at once.
inline bool Waits(const PixelSurface& target, const Area& clipped) {
  return target.pending != nullptr &&
         (target.pending->count > 0 || 4 * (clipped.right - clipped.left) * (clipped.bottom - clipped.top) >=
                                           std::int64_t{target.width} * target.height);
}

// Keeps a fill that Waits to draw later.
void Defer(PixelSurface& target, const PendingFill& fill);

// The rows of a band on this surface.
std::int64_t BandRows(const PixelSurface& target);

// Draws, in order, the part of every waiting fill that lies in rows
// top .. bottom - 1.
void DrawPendingRows(PixelSurface& target, std::int64_t top, std::int64_t bottom);

// Draws the waiting fills band by band over rows top .. bottom - 1, which
// hold all of them, and calls drawn(bandTop, bandBottom) after each band,
// while it is still in the cache. No fill waits afterwards.
template <typename Drawn>
void DrawPendingBands(PixelSurface& target, std::int64_t top, std::int64_t bottom, Drawn drawn) {
  const std::int64_t rows = BandRows(target);
  for (std::int64_t band = top; band < bottom; band += rows) {
    const std::int64_t end = bottom - band < rows ? bottom : band + rows;
    DrawPendingRows(target, band, end);
    drawn(band, end);
  }
  target.pending->count = 0;
}

}  // namespace surface
