// How a 32-bit pixel of 8-bit channels is laid out: the views' own
// 0x00BBGGRR, or a window's or texture's format.
#pragma once

#include <cstdint>

// Where a 32-bit pixel keeps its 8-bit channels, and the bits that make it
// opaque. The default is the views' own 0x00BBGGRR.
struct PixelLayout {
  int redShift = 0;
  int greenShift = 8;
  int blueShift = 16;
  std::uint32_t opaque = 0;

  std::uint32_t From(std::uint32_t bgr) const {
    return ((bgr & 0xFF) << redShift) | (((bgr >> 8) & 0xFF) << greenShift) | (((bgr >> 16) & 0xFF) << blueShift) |
           opaque;
  }
};
