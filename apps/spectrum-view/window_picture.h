// spectrum-view's window picture, made from the two views: each view
// pixel a zoom x zoom square (nearest neighbour, never smoothed), the views
// side by side with a gap and top-aligned, the pair centred in the window
// on the dark ground. It is written in the window's own pixel layout, so
// that the window shows it as it is, neither scaled nor converted again;
// the ground is written once, the views' places with every frame.
#pragma once

#include "apps/spectrum-view/pixel_layout.h"
#include "apps/spectrum-view/view_frame.h"

// A rectangle of the window, in window pixels.
struct PicturePlace {
  int x = 0;
  int y = 0;
  int width = 0;  // 0: nothing of it is in the window
  int height = 0;
  bool operator==(const PicturePlace& other) const {
    return x == other.x && y == other.y && width == other.width && height == other.height;
  }
};

// Where the views go in a `width` x `height` window: the pair of them and
// the gap, `layoutWidth` x `layoutHeight` view pixels in all, at `zoom`,
// centred; each place cut to what of it is in the window.
struct ViewPlaces {
  PicturePlace spectrum;
  PicturePlace level;
  bool operator==(const ViewPlaces& other) const { return spectrum == other.spectrum && level == other.level; }
};
ViewPlaces PlaceViews(const ViewFrame& spectrum, const ViewFrame& level, int layoutWidth, int layoutHeight, int zoom,
                      int width, int height);

// 32-bit pixels in rows `pitch` bytes apart, `width` x `height` of them.
struct PictureRows {
  void* pixels;
  int pitch;
  int width;
  int height;
};

// The ground, over all of `rows`.
void FillGround(const PictureRows& rows, const PixelLayout& pixel);

// `view` at `zoom` from its top-left corner, as much of it as `rows` (its
// place) holds.
void WriteView(const ViewFrame& view, int zoom, const PixelLayout& pixel, const PictureRows& rows);
