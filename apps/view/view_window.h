// spectrum-view's window: the two views side by side, top-aligned on a dark
// ground, each library pixel a zoom x zoom square (nearest neighbour, never
// smoothed). Resizing the window changes the zoom to the largest that
// fits, not the library's windows.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "surface_window.h"

// A copy of a software window's pixels, 0x00BBGGRR.
struct ViewFrame {
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
};

// Copies the window's pixels under the window system's lock; false for a
// bad handle.
bool CopyView(SurfaceWindowHandle window, ViewFrame* frame);

// The ground around and between the views, and the gap between them in
// view pixels.
constexpr std::uint32_t kViewGround = 0x202020;
constexpr int kViewGap = 4;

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
  void SetTitle(const std::string& title);

 private:
  ViewWindow() = default;
  bool Upload(SDL_Texture*& texture, const ViewFrame& frame);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* spectrum_ = nullptr;
  SDL_Texture* level_ = nullptr;
  int layoutWidth_ = 0;   // both views and the gap, in view pixels
  int layoutHeight_ = 0;
  int zoom_ = 1;
  std::string title_;
};
