// spectrum-view's window: the two views side by side, top-aligned on a dark
// ground, each library pixel a zoom x zoom square (nearest neighbour, never
// smoothed), composed here as one picture of the window's size and drawn
// unscaled. Resizing the window changes the zoom to the largest that fits,
// not the library's windows.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "apps/spectrum-view/view_frame.h"
#include "apps/spectrum-view/window_picture.h"

class ViewWindow {
 public:
  // A window for views of these sizes at `zoom`; null with the reason when
  // there is no display.
  static std::unique_ptr<ViewWindow> Open(const std::string& title, int spectrumWidth, int spectrumHeight,
                                          int levelWidth, int levelHeight, int zoom, std::string* error);
  ~ViewWindow();
  ViewWindow(const ViewWindow&) = delete;
  ViewWindow& operator=(const ViewWindow&) = delete;

  // Draws both views (the window is shown at the next Present).
  void Draw(const ViewFrame& spectrum, const ViewFrame& level);
  void Present();
  // The drawn picture, read back before it is presented: 0x00BBGGRR.
  bool ReadBack(ViewFrame* picture);
  // After the window's size changed.
  void Resized();
  // After the renderer lost what it held (its textures' contents).
  void Reset();
  void SetTitle(const std::string& title);

 private:
  ViewWindow() = default;
  bool PictureOfSize(int width, int height);
  void DropPicture();
  // Lets `write` fill the place of the picture; false when it cannot be had.
  bool Write(const PicturePlace& place, const std::function<void(const PictureRows&)>& write);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;  // the window's size, in its own pixel layout
  PixelLayout pixel_;               // the picture's
  ViewPlaces placed_;               // where the views are in it
  int layoutWidth_ = 0;   // both views and the gap, in view pixels
  int layoutHeight_ = 0;
  int zoom_ = 1;
  std::string title_;
};
