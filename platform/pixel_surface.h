// Raster primitives on a 32-bit pixel surface. Each primitive clips its
// area to the surface first and then loops over the rows that remain, so
// nothing outside the surface is ever read or written.
#pragma once

#include <cstdint>

namespace surface {

struct PixelSurface {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t* pixels = nullptr;  // width * height values, row-major
};

// A half-open rectangle: columns left..right-1, rows top..bottom-1.
struct Area {
  std::int64_t left;
  std::int64_t top;
  std::int64_t right;
  std::int64_t bottom;
};

// Paints every pixel of the area that lies on the surface.
void FillArea(PixelSurface& target, Area area, std::uint32_t colour);

// Paints the line from (x0, y0) towards (x1, y1): its start point and every
// pixel up to, but not including, its end point. A slanted line has one
// pixel per step along its longer axis, the other coordinate rounded to the
// nearest pixel and a tie to the smaller coordinate, as the platform's own
// lines are drawn.
void PaintLine(PixelSurface& target, std::int32_t x0, std::int32_t y0,
               std::int32_t x1, std::int32_t y1, std::uint32_t colour);

// Copies width x height pixels from (sourceX, sourceY) of source to (x, y)
// of target. Pixels whose source or destination lies off its surface are
// left alone. Source and target may be the same surface.
void CopyArea(PixelSurface& target, std::int32_t x, std::int32_t y,
              std::int32_t width, std::int32_t height,
              const PixelSurface& source, std::int32_t sourceX, std::int32_t sourceY);

}  // namespace surface
