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
  if (pending.count == PendingFills::kCapacity) {
    DrawPending(target);
  }
  if (pending.count == 0) {
    pending.area = clipped;
  } else {
    Widen(pending.area, clipped);
  }
  return pending.fills[pending.count++];
}

std::int64_t BandRows(const PixelSurface& target) {
  const std::int64_t rowBytes = std::max<std::int64_t>(1, target.width) * static_cast<std::int64_t>(sizeof(std::uint32_t));
  return std::max<std::int64_t>(1, kBandBytes / rowBytes);
}

void DrawFillInto(PixelSurface& target, const PendingFill& fill, const Area& clip, std::int64_t shiftX,
                  std::int64_t shiftY) {
  const Area part{std::max(fill.clipped.left, clip.left) - shiftX, std::max(fill.clipped.top, clip.top) - shiftY,
                  std::min(fill.clipped.right, clip.right) - shiftX, std::min(fill.clipped.bottom, clip.bottom) - shiftY};
  if (IsEmpty(part)) {
    return;
  }
  if (fill.framed) {
    const Area frame{fill.frame.left - shiftX, fill.frame.top - shiftY, fill.frame.right - shiftX,
                     fill.frame.bottom - shiftY};
    FillFramedRows(target, frame, part, fill.pen, fill.filled, fill.brush);
  } else {
    FillRows(target, part, fill.brush);
  }
}

void DrawFillsInto(PixelSurface& target, const PendingFill* fills, std::int32_t count, const Area& clip,
                   std::int64_t shiftX, std::int64_t shiftY) {
  for (std::int32_t i = 0; i < count; ++i) {
    DrawFillInto(target, fills[i], clip, shiftX, shiftY);
  }
}

void DrawPendingRows(PixelSurface& target, std::int64_t top, std::int64_t bottom) {
  const PendingFills& pending = *target.pending;
  DrawFillsInto(target, pending.fills, pending.count, Area{pending.area.left, top, pending.area.right, bottom}, 0, 0);
}

void DrawAllPending(PixelSurface& target) {
  const Area area = target.pending->area;
  DrawPendingBands(target, area.top, area.bottom, [](std::int64_t, std::int64_t) {});
}

}  // namespace surface
