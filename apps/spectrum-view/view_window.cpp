#include "apps/spectrum-view/view_window.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Whether the renderer draws through a GL that rasterizes on the
// processor (a virtual display, a machine without a graphics processor).
bool DrawsWithAProcessorGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0 ||
      SDL_GL_GetCurrentContext() == nullptr) {
    return false;
  }
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
  if (name == nullptr) {
    return false;
  }
  std::string lower(reinterpret_cast<const char*>(name));
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* word : {"llvmpipe", "softpipe", "software", "gdi generic"}) {
    if (lower.find(word) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// SDL's own choice of renderer (a GL one where there is a GL), unless it
// draws with a GL on the processor: then SDL's software renderer, which
// hands the picture to the display without a GL (through shared memory on
// X11). For a window of two small views that costs a fraction of a
// processor GL, whose worker threads all wake for every frame. A renderer
// named in SDL_RENDER_DRIVER is kept whatever it is.
SDL_Renderer* CreateRenderer(SDL_Window* window) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr || SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr || !DrawsWithAProcessorGl(renderer)) {
    return renderer;
  }
  SDL_DestroyRenderer(renderer);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  return renderer != nullptr ? renderer : SDL_CreateRenderer(window, -1, 0);
}

// Where `format` keeps its channels; false unless it has 32-bit pixels of
// 8-bit channels.
bool LayoutOf(Uint32 format, PixelLayout* layout) {
  SDL_PixelFormat* described = SDL_AllocFormat(format);
  if (described == nullptr) {
    return false;
  }
  const bool fits = described->BytesPerPixel == 4 && described->Rloss == 0 && described->Gloss == 0 &&
                    described->Bloss == 0;
  layout->redShift = described->Rshift;
  layout->greenShift = described->Gshift;
  layout->blueShift = described->Bshift;
  layout->opaque = described->Amask;
  SDL_FreeFormat(described);
  return fits;
}

}  // namespace

std::unique_ptr<ViewWindow> ViewWindow::Open(const std::string& title, int spectrumWidth, int spectrumHeight,
                                             int levelWidth, int levelHeight, int zoom, std::string* error) {
  std::unique_ptr<ViewWindow> view(new ViewWindow);
  view->layoutWidth_ = spectrumWidth + kViewGap + levelWidth;
  view->layoutHeight_ = std::max(spectrumHeight, levelHeight);
  view->zoom_ = zoom;
  view->title_ = title;
  view->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   view->layoutWidth_ * zoom, view->layoutHeight_ * zoom, SDL_WINDOW_RESIZABLE);
  if (view->window_ != nullptr) {
    view->renderer_ = CreateRenderer(view->window_);
  }
  if (view->renderer_ == nullptr) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(view->window_, view->layoutWidth_, view->layoutHeight_);
  return view;
}

ViewWindow::~ViewWindow() {
  DropPicture();
  if (renderer_ != nullptr) {
    SDL_DestroyRenderer(renderer_);
  }
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
  }
}

// A picture texture of the renderer's output size, in the window's pixel
// format when it is one of 8-bit channels (so that drawing it is a copy),
// else in the views' own; a new one is all ground.
bool ViewWindow::PictureOfSize(int width, int height) {
  int have = 0;
  int haveHeight = 0;
  if (picture_ != nullptr &&
      (SDL_QueryTexture(picture_, nullptr, nullptr, &have, &haveHeight) != 0 || have != width || haveHeight != height)) {
    DropPicture();
  }
  if (picture_ != nullptr) {
    return true;
  }
  const Uint32 windowFormat = SDL_GetWindowPixelFormat(window_);
  for (const Uint32 format : {windowFormat, static_cast<Uint32>(SDL_PIXELFORMAT_XBGR8888)}) {
    if (LayoutOf(format, &pixel_)) {
      picture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, width, height);
    }
    if (picture_ != nullptr) {
      SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
      return Write(PicturePlace{0, 0, width, height}, [this](const PictureRows& rows) { FillGround(rows, pixel_); });
    }
  }
  return false;
}

void ViewWindow::DropPicture() {
  if (picture_ != nullptr) {
    SDL_DestroyTexture(picture_);
    picture_ = nullptr;
  }
  placed_ = ViewPlaces{};
}

bool ViewWindow::Write(const PicturePlace& place, const std::function<void(const PictureRows&)>& write) {
  if (place.width <= 0) {
    return true;
  }
  const SDL_Rect rect{place.x, place.y, place.width, place.height};
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(picture_, &rect, &pixels, &pitch) != 0) {
    return false;
  }
  write(PictureRows{pixels, pitch, place.width, place.height});
  SDL_UnlockTexture(picture_);
  return true;
}

void ViewWindow::Draw(const ViewFrame& spectrum, const ViewFrame& level) {
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0 || height <= 0) {
    return;
  }
  const ViewPlaces places = PlaceViews(spectrum, level, layoutWidth_, layoutHeight_, zoom_, width, height);
  if (!(places == placed_)) {
    DropPicture();  // the ground is laid again around the views' new places
  }
  if (!PictureOfSize(width, height)) {
    return;
  }
  placed_ = places;
  const bool written =
      Write(places.spectrum, [&](const PictureRows& rows) { WriteView(spectrum, zoom_, pixel_, rows); }) &&
      Write(places.level, [&](const PictureRows& rows) { WriteView(level, zoom_, pixel_, rows); });
  if (written) {
    SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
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

void ViewWindow::Reset() { DropPicture(); }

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
