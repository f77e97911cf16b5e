/*
 * Queues fills on a bitmap and later draws them onto its pixels in the order asked. Place hands
 * out the next slot and widens the list's area; DrawAllPending walks that area in bands, and
 * DrawPendingRows cuts each fill to the band. The surface's pending list must not be null, except
 * in BandRows and DrawFillInto.
 */
#include "platform/pending_fills.h"

#include <algorithm>

#include "platform/pixel_fills.h"

namespace surface {

namespace {

constexpr std::int64_t kBandBytes = 256 * 1024;

}  // namespace

PendingFill& Place(PixelSurface& target, const Area& clipped, bool opaque) {
  PendingFills& pending = *target.pending;
  // An opaque fill over every waiting one hides them all, and so does one
  // over the area outside which all of them are on the pixels already.
  if (pending.count > 0 && opaque &&
      (Holds(clipped, pending.area) ||
       (pending.settledCount == pending.count && Holds(clipped, pending.settledOutside)))) {
    pending.count = 0;
    pending.settledCount = 0;
  }
  // Drawing empties a full list, so the new fill takes slot 0 and the area starts afresh.
  if (pending.count == PendingFills::kCapacity) {
    DrawPending(target);
  }
  if (pending.count == 0) {
    pending.area = clipped;
  } else {
    Widen(pending.area, clipped);
  }
  // The slot counts as waiting before the caller has written it, so every field must be set before
  // anything draws.
  return pending.fills[pending.count++];
}

std::int64_t BandRows(const PixelSurface& target) {
  const std::int64_t rowBytes = std::max<std::int64_t>(1, target.width) * static_cast<std::int64_t>(sizeof(std::uint32_t));
  // At least one row, or the band loop would never advance: 1000 pixels wide gives 262144 / 4000 =
  // 65 rows.
  return std::max<std::int64_t>(1, kBandBytes / rowBytes);
}

void DrawFillInto(PixelSurface& target, const PendingFill& fill, const Area& clip, std::int64_t shiftX,
                  std::int64_t shiftY) {
  const Area part = Moved(Intersection(fill.clipped, clip), -shiftX, -shiftY);
  if (IsEmpty(part)) {
    return;
  }
  if (fill.framed) {
    // The frame is passed uncut, so a band's edge inside it gets no ring row.
    FillFramedRows(target, Moved(fill.frame, -shiftX, -shiftY), part, fill.pen, fill.filled, fill.brush);
  } else {
    FillRows(target, part, fill.brush);
  }
}

void DrawPendingRows(PixelSurface& target, std::int64_t top, std::int64_t bottom) {
  const PendingFills& pending = *target.pending;
  const Area rows{pending.area.left, top, pending.area.right, bottom};
  for (std::int32_t i = 0; i < pending.count; ++i) {
    DrawFillInto(target, pending.fills[i], rows, 0, 0);
  }
}

void DrawAllPending(PixelSurface& target) {
  const Area area = target.pending->area;
  DrawPendingBands(target, area.top, area.bottom, [](std::int64_t, std::int64_t) {});
}

}  // namespace surface
