// Fills that wait on a bitmap until its pixels are read or written
// otherwise, and are then drawn a band of rows at a time: every waiting
// fill that crosses the band, in the order they were asked for, so that
// each pixel ends as it would had every fill been drawn at once. A band
// is at most 256 KB, half the second-level cache, so it stays there from
// the first fill to the last, and a copy out of the bitmap carries it
// before it leaves. Drawn straight, a large view's background and bars
// would each go out to memory and back, and the copy after them once more.
// docs/window-system.md defines waiting, ground, settled and delivered
// fills and follows a fill from its drawing call to the window.
#pragma once

#include <cstdint>

#include "platform/pixel_surface.h"

namespace surface {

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

// Draws the fills waiting on the surface. Every primitive but the fills
// does this first, and so must anything else that reads its pixels.
inline bool HasPending(const PixelSurface& target) { return target.pending != nullptr && target.pending->count > 0; }
void DrawAllPending(PixelSurface& target);
inline void DrawPending(PixelSurface& target) {
  if (HasPending(target)) {
    DrawAllPending(target);
  }
}

// Whether a fill of `clipped` (on the surface, not empty) waits: on a
// bitmap, when this one covers a quarter of the bitmap or more (a
// background, which the fills after it overlap), or when some fill waits
// that no copy has drawn from yet. A column or a pixel on its own gains
// nothing from waiting, nor from starting a list the copy would compare
// anew each time. Windows draw at once.
inline bool Waits(const PixelSurface& target, const Area& clipped) {
  return target.pending != nullptr &&
         (target.pending->count > target.pending->settledCount ||
          4 * (clipped.right - clipped.left) * (clipped.bottom - clipped.top) >=
              std::int64_t{target.width} * target.height);
}

// Whether a fill paints every pixel of its area.
inline bool IsOpaque(const PendingFill& fill) { return !fill.framed || fill.filled; }

// Makes room for a fill of `clipped` that Waits, letting go of the waiting
// fills it hides when it is opaque, and returns its place at the end of
// the list, for the caller to write field by field: a fill built whole on
// the stack and copied in would be read back in wider pieces than it was
// written, which waits for the stores.
PendingFill& Place(PixelSurface& target, const Area& clipped, bool opaque);

// The rows of a band on this surface.
std::int64_t BandRows(const PixelSurface& target);

// Draws the part of a fill (in the coordinates of a surface `shiftX`,
// `shiftY` off the target's) that lies in `clip`, on target, moved back by
// the shift. `clip` must lie on the target once moved.
void DrawFillInto(PixelSurface& target, const PendingFill& fill, const Area& clip, std::int64_t shiftX,
                  std::int64_t shiftY);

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
  PendingFills& pending = *target.pending;
  if (pending.settledCount != pending.count) {
    // Fills asked for since the last copy out are now on the pixels, out of
    // the list the next copy compares.
    pending.deliveredCount = -1;
  }
  pending.count = 0;
  pending.settledCount = 0;
}

}  // namespace surface
