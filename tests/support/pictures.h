// Pictures of pixel surfaces as rows of characters, one character per
// colour, so that a test can compare a whole window or bitmap against a
// small, readable expected picture.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/window_system.h"

namespace testing_support {

// The colours the tests draw with and the characters that show them.
inline const std::map<std::uint32_t, char>& Legend() {
  static const std::map<std::uint32_t, char> legend = {
      {0x000000, '.'}, {0xFFFFFF, 'W'}, {0x808080, 'g'}, {0x0000FF, 'R'},
      {0x00FF00, 'G'}, {0xFF0000, 'B'}, {0x00FFFF, 'Y'}, {0xFF00FF, 'M'},
  };
  return legend;
}

using ColourLegend = std::map<std::uint32_t, char>;

// Rows separated by newlines; a colour missing from the legend shows as '?'.
inline std::string Picture(const std::uint32_t* pixels, int width, int height,
                           const ColourLegend& legend = Legend()) {
  std::string text;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto found = legend.find(pixels[static_cast<std::size_t>(y) * width + x]);
      text += found == legend.end() ? '?' : found->second;
    }
    text += '\n';
  }
  return text;
}

// The standard legend with more colours added.
inline ColourLegend LegendWith(const ColourLegend& extra) {
  ColourLegend legend = Legend();
  legend.insert(extra.begin(), extra.end());
  return legend;
}

// Joins the rows of an expected picture.
inline std::string Rows(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) {
    text += row + '\n';
  }
  return text;
}

inline std::string WindowPicture(HWND window, const ColourLegend& legend = Legend()) {
  int width = 0;
  int height = 0;
  const std::uint32_t* pixels = GetSurfaceWindowPixels(window, &width, &height);
  return pixels == nullptr ? std::string("<no window>") : Picture(pixels, width, height, legend);
}

// One pixel of a window's client area.
inline std::uint32_t WindowPixel(HWND window, int x, int y) {
  int width = 0;
  int height = 0;
  const std::uint32_t* pixels = GetSurfaceWindowPixels(window, &width, &height);
  return pixels[static_cast<std::size_t>(y) * width + x];
}

// The pixels of whatever surface a device context draws on.
inline std::vector<std::uint32_t> ContextPixels(HDC dc, int width, int height) {
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels.push_back(GetPixel(dc, x, y));
    }
  }
  return pixels;
}

inline std::string ContextPicture(HDC dc, int width, int height) {
  const std::vector<std::uint32_t> pixels = ContextPixels(dc, width, height);
  return Picture(pixels.data(), width, height);
}

// The pixels of a bitmap, read through a memory context of its own.
inline std::vector<std::uint32_t> BitmapPixels(HBITMAP bitmap, int width, int height) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ kept = SelectObject(dc, bitmap);
  std::vector<std::uint32_t> pixels = ContextPixels(dc, width, height);
  SelectObject(dc, kept);
  DeleteDC(dc);
  return pixels;
}

}  // namespace testing_support
