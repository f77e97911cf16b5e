// A per-pixel model of the window system's drawing operations, to hold the
// window system against, in its fast build and in its plain one. It is
// written straight from the drawing rules, one pixel at a time, and shares
// no code with platform/: a fault in the window system's row loops or copy
// code cannot hide here.
//
// The rules (docs/window-system.md):
//  - Rectangle, its corners in either order: with a pen, the outline on
//    columns left and right - 1 and rows top and bottom - 1 and the brush
//    inside it, except that a rectangle of one pixel draws nothing; with
//    the null pen, the brush alone on columns left .. right - 2 and rows
//    top .. bottom - 2. No width or no height: nothing.
//  - A line covers its start and not its end, so a line of no length draws
//    nothing. A slanted line has one pixel per step along its longer axis,
//    the other coordinate rounded to the nearest pixel, a tie to the
//    smaller one.
//  - SetPixel paints one pixel.
//  - BitBlt copies: a pixel whose source or destination lies off its
//    surface is left alone, and a copy within one surface reads all of its
//    source before it writes.
//  - Nothing is drawn off the surface.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace pixel_model {

using Colour = std::uint32_t;

// What a pen or a brush paints with; nothing for the null pen or brush.
using Paint = std::optional<Colour>;

// A bitmap or a window's client area: width x height pixels, row by row,
// black to begin with.
struct Surface {
  Surface(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, 0) {}

  bool Holds(long long x, long long y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  Colour At(long long x, long long y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  // One pixel, when it lies on the surface.
  void Put(long long x, long long y, Colour colour) {
    if (Holds(x, y)) {
      pixels[static_cast<std::size_t>(y * width + x)] = colour;
    }
  }

  int width;
  int height;
  std::vector<Colour> pixels;
};

inline void Rectangle(Surface& surface, Paint pen, Paint brush, int left, int top, int right, int bottom) {
  const long long x0 = left < right ? left : right;
  const long long x1 = left < right ? right : left;
  const long long y0 = top < bottom ? top : bottom;
  const long long y1 = top < bottom ? bottom : top;
  if (pen && x1 - x0 == 1 && y1 - y0 == 1) {
    return;
  }
  // Every pixel of the rectangle that lies on the surface, each decided on
  // its own.
  for (long long y = y0 < 0 ? 0 : y0; y < y1 && y < surface.height; ++y) {
    for (long long x = x0 < 0 ? 0 : x0; x < x1 && x < surface.width; ++x) {
      if (pen) {
        const bool ring = x == x0 || x == x1 - 1 || y == y0 || y == y1 - 1;
        if (ring) {
          surface.Put(x, y, *pen);
        } else if (brush) {
          surface.Put(x, y, *brush);
        }
      } else if (brush && x <= x1 - 2 && y <= y1 - 2) {
        surface.Put(x, y, *brush);
      }
    }
  }
}

// The whole number nearest p / q, for q > 0; of two as near, the smaller:
// the least n with n >= p / q - 1/2.
inline long long NearestTieDown(long long p, long long q) {
  long long n = p / q - 1;
  while (2 * n * q < 2 * p - q) {
    ++n;
  }
  return n;
}

inline void Line(Surface& surface, Paint pen, int x0, int y0, int x1, int y1) {
  if (!pen) {
    return;
  }
  const long long dx = static_cast<long long>(x1) - x0;
  const long long dy = static_cast<long long>(y1) - y0;
  const long long steps = std::llabs(dx) > std::llabs(dy) ? std::llabs(dx) : std::llabs(dy);
  for (long long k = 0; k < steps; ++k) {
    // The point k steps along, the other coordinate on the exact line.
    long long x = 0;
    long long y = 0;
    if (std::llabs(dx) >= std::llabs(dy)) {
      x = x0 + (dx > 0 ? k : -k);
      y = y0 + NearestTieDown(dy * k, std::llabs(dx));
    } else {
      y = y0 + (dy > 0 ? k : -k);
      x = x0 + NearestTieDown(dx * k, std::llabs(dy));
    }
    surface.Put(x, y, *pen);
  }
}

inline void SetPixel(Surface& surface, int x, int y, Colour colour) { surface.Put(x, y, colour); }

inline void BitBlt(Surface& target, int x, int y, int width, int height, const Surface& source, int sourceX,
                   int sourceY) {
  const Surface from = source;  // the whole source, read before the target is written
  for (long long row = 0; row < height; ++row) {
    for (long long column = 0; column < width; ++column) {
      const long long fromX = sourceX + column;
      const long long fromY = sourceY + row;
      if (from.Holds(fromX, fromY)) {
        target.Put(x + column, y + row, from.At(fromX, fromY));
      }
    }
  }
}

// The host paints the whole client area.
inline void Fill(Surface& surface, Colour colour) {
  for (Colour& pixel : surface.pixels) {
    pixel = colour;
  }
}

// The host resizes the client area: what both sizes share stays, the rest
// is black.
inline void Resize(Surface& surface, int width, int height) {
  Surface resized(width, height);
  for (long long y = 0; y < height; ++y) {
    for (long long x = 0; x < width; ++x) {
      if (surface.Holds(x, y)) {
        resized.Put(x, y, surface.At(x, y));
      }
    }
  }
  surface = resized;
}

}  // namespace pixel_model
