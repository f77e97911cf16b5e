#include "apps/view/view_window.h"

#include <algorithm>

bool CopyView(SurfaceWindowHandle window, ViewFrame* frame) {
  for (;;) {
    const long count = CopySurfaceWindowPixels(window, frame->pixels.data(), static_cast<long>(frame->pixels.size()),
                                               &frame->width, &frame->height);
    if (count < 0) {
      return false;
    }
    if (static_cast<std::size_t>(count) <= frame->pixels.size()) {
      frame->pixels.resize(static_cast<std::size_t>(count));
      return true;
    }
    frame->pixels.resize(static_cast<std::size_t>(count));  // resized meanwhile: again, with room
  }
}

std::unique_ptr<ViewWindow> ViewWindow::Open(const std::string& title, int spectrumWidth, int spectrumHeight,
                                             int levelWidth, int levelHeight, int zoom, std::string* error) {
  std::unique_ptr<ViewWindow> view(new ViewWindow);
  view->layoutWidth_ = spectrumWidth + kViewGap + levelWidth;
  view->layoutHeight_ = std::max(spectrumHeight, levelHeight);
  view->zoom_ = zoom;
  view->title_ = title;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  view->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   view->layoutWidth_ * zoom, view->layoutHeight_ * zoom, SDL_WINDOW_RESIZABLE);
  if (view->window_ != nullptr) {
    view->renderer_ = SDL_CreateRenderer(view->window_, -1, 0);
  }
  if (view->renderer_ == nullptr) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(view->window_, view->layoutWidth_, view->layoutHeight_);
  return view;
}

ViewWindow::~ViewWindow() {
  for (SDL_Texture* texture : {spectrum_, level_}) {
    if (texture != nullptr) {
      SDL_DestroyTexture(texture);
    }
  }
  if (renderer_ != nullptr) {
    SDL_DestroyRenderer(renderer_);
  }
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
  }
}

bool ViewWindow::Upload(SDL_Texture*& texture, const ViewFrame& frame) {
  if (frame.width <= 0 || frame.height <= 0) {
    return false;
  }
  int width = 0;
  int height = 0;
  if (texture != nullptr && (SDL_QueryTexture(texture, nullptr, nullptr, &width, &height) != 0 ||
                             width != frame.width || height != frame.height)) {
    SDL_DestroyTexture(texture);
    texture = nullptr;
  }
  if (texture == nullptr) {
    // 0x00BBGGRR as one 32-bit value is the X-B-G-R layout, high to low.
    texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XBGR8888, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                frame.height);
    if (texture == nullptr) {
      return false;
    }
  }
  return SDL_UpdateTexture(texture, nullptr, frame.pixels.data(), frame.width * 4) == 0;
}

void ViewWindow::Draw(const ViewFrame& spectrum, const ViewFrame& level) {
  SDL_SetRenderDrawColor(renderer_, kViewGround & 0xFF, (kViewGround >> 8) & 0xFF, (kViewGround >> 16) & 0xFF, 255);
  SDL_RenderClear(renderer_);
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  // The views centred in the window.
  const int left = std::max(0, (width - layoutWidth_ * zoom_) / 2);
  const int top = std::max(0, (height - layoutHeight_ * zoom_) / 2);
  if (Upload(spectrum_, spectrum)) {
    const SDL_Rect to{left, top, spectrum.width * zoom_, spectrum.height * zoom_};
    SDL_RenderCopy(renderer_, spectrum_, nullptr, &to);
  }
  if (Upload(level_, level)) {
    const SDL_Rect to{left + (spectrum.width + kViewGap) * zoom_, top, level.width * zoom_, level.height * zoom_};
    SDL_RenderCopy(renderer_, level_, nullptr, &to);
  }
}

void ViewWindow::Present() { SDL_RenderPresent(renderer_); }

bool ViewWindow::ReadBack(ViewFrame* picture) {
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
    return false;
  }
  picture->width = width;
  picture->height = height;
  picture->pixels.assign(static_cast<std::size_t>(width) * height, 0);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_XBGR8888, picture->pixels.data(), width * 4) != 0) {
    return false;
  }
  for (std::uint32_t& pixel : picture->pixels) {
    pixel &= 0xFFFFFF;
  }
  return true;
}

void ViewWindow::Resized() {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  zoom_ = std::max(1, std::min(width / layoutWidth_, height / layoutHeight_));
}

void ViewWindow::SetTitle(const std::string& title) {
  if (title != title_) {
    title_ = title;
    SDL_SetWindowTitle(window_, title.c_str());
  }
}
