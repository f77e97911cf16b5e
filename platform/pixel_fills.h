// The row loops behind the surface's fills. Each paints an area already
// clipped to the surface, and to a band of rows when waiting fills are
// drawn band by band (see platform/pending_fills.h), so it never writes
// outside it. docs/window-system.md: where they sit in a fill's life.
#pragma once

#include <cstdint>

#include "platform/pixel_surface.h"

namespace surface {

// Paints every pixel of clipped.
void FillRows(PixelSurface& target, const Area& clipped, std::uint32_t colour);

// Paints the part of the framed area `frame` that lies in clipped, which
// lies inside the frame: the frame's outermost ring in the pen's colour
// and, when filled, its inside in the brush's.
void FillFramedRows(PixelSurface& target, const Area& frame, const Area& clipped, std::uint32_t pen, bool filled,
                    std::uint32_t brush);

}  // namespace surface
