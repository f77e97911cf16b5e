#include "apps/spectrum-view/window_picture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

std::uint32_t* Row(const PictureRows& rows, int y) {
  return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(rows.pixels) +
                                          static_cast<std::ptrdiff_t>(y) * rows.pitch);
}

// A view's place from its top-left corner, cut to the window.
PicturePlace Place(const ViewFrame& view, int x, int y, int zoom, int width, int height) {
  PicturePlace place{x, y, std::min(view.width * zoom, width - x), std::min(view.height * zoom, height - y)};
  if (place.width <= 0 || place.height <= 0) {
    return PicturePlace{};
  }
  return place;
}

}  // namespace

ViewPlaces PlaceViews(const ViewFrame& spectrum, const ViewFrame& level, int layoutWidth, int layoutHeight, int zoom,
                      int width, int height) {
  const int left = std::max(0, (width - layoutWidth * zoom) / 2);
  const int top = std::max(0, (height - layoutHeight * zoom) / 2);
  return ViewPlaces{Place(spectrum, left, top, zoom, width, height),
                    Place(level, left + (spectrum.width + kViewGap) * zoom, top, zoom, width, height)};
}

void FillGround(const PictureRows& rows, const PixelLayout& pixel) {
  const std::uint32_t ground = pixel.From(kViewGround);
  for (int y = 0; y < rows.height; ++y) {
    std::fill_n(Row(rows, y), rows.width, ground);
  }
}

// Each view row is widened once and copied to the zoom - 1 rows below it.
void WriteView(const ViewFrame& view, int zoom, const PixelLayout& pixel, const PictureRows& rows) {
  const PixelLayout layout = pixel;  // a copy the row's stores cannot alias
  const int shown = std::min(rows.width, view.width * zoom);
  const int whole = shown / zoom;  // view pixels shown whole
  for (int row = 0; row < view.height && row * zoom < rows.height; ++row) {
    const int y = row * zoom;
    std::uint32_t* line = Row(rows, y);
    const std::uint32_t* from = view.pixels.data() + static_cast<std::size_t>(row) * view.width;
    std::uint32_t* to = line;
    for (int at = 0; at < whole; ++at) {
      to = std::fill_n(to, zoom, layout.From(from[at]));
    }
    std::fill(to, line + shown, whole < view.width ? layout.From(from[whole]) : 0);
    for (int k = 1; k < zoom && y + k < rows.height; ++k) {
      std::memcpy(Row(rows, y + k), line, static_cast<std::size_t>(shown) * sizeof *line);
    }
  }
}
