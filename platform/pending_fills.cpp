#include "platform/pending_fills.h"

#include <algorithm>

#include "platform/pixel_fills.h"

namespace surface {

namespace {

constexpr std::int64_t kBandBytes = 256 * 1024;

}  // namespace

void Defer(PixelSurface& target, const PendingFill& fill) {
  PendingFills& pending = *target.pending;
  if (pending.count == PendingFills::kCapacity) {
    DrawPending(target);
  }
  if (pending.count == 0) {
    pending.area = fill.clipped;
  } else {
    Widen(pending.area, fill.clipped);
  }
  pending.fills[pending.count++] = fill;
}

std::int64_t BandRows(const PixelSurface& target) {
  const std::int64_t rowBytes = std::max<std::int64_t>(1, target.width) * static_cast<std::int64_t>(sizeof(std::uint32_t));
  return std::max<std::int64_t>(1, kBandBytes / rowBytes);
}

void DrawPendingRows(PixelSurface& target, std::int64_t top, std::int64_t bottom) {
  const PendingFills& pending = *target.pending;
  for (std::int32_t i = 0; i < pending.count; ++i) {
    const PendingFill& fill = pending.fills[i];
    const Area part{fill.clipped.left, std::max(fill.clipped.top, top), fill.clipped.right,
                    std::min(fill.clipped.bottom, bottom)};
    if (part.top >= part.bottom) {
      continue;
    }
    if (fill.framed) {
      FillFramedRows(target, fill.frame, part, fill.pen, fill.filled, fill.brush);
    } else {
      FillRows(target, part, fill.brush);
    }
  }
}

void DrawAllPending(PixelSurface& target) {
  const Area area = target.pending->area;
  DrawPendingBands(target, area.top, area.bottom, [](std::int64_t, std::int64_t) {});
}

}  // namespace surface
