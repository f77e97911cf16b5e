// The host's side of the software window system: making, painting,
// reading and destroying windows, and counting live drawing objects.
#include <algorithm>
#include <cstring>

#include "platform/surface_live_objects.h"
#include "platform/surface_lock.h"
#include "surface_window.h"

using surface::Handle;
using surface::Kind;
using surface::Object;
using surface::Objects;

namespace {

Object* FindWindow(HWND window) {
  return Objects().Find(reinterpret_cast<Handle>(window), Kind::Window);
}

}  // namespace

extern "C" {

HWND CreateSurfaceWindow(int clientWidth, int clientHeight) {
  const surface::CallLock lock;
  return reinterpret_cast<HWND>(Objects().AddSurface(Kind::Window, clientWidth, clientHeight));
}

void ResizeSurfaceWindow(HWND window, int clientWidth, int clientHeight) {
  const surface::CallLock lock;
  Object* found = FindWindow(window);
  if (found == nullptr) {
    return;
  }
  surface::PixelSurface resized;
  if (!surface::MakeSurface(resized, clientWidth, clientHeight, false)) {
    return;
  }
  const surface::PixelSurface& old = found->surface;
  const std::int32_t keptWidth = std::min(old.width, clientWidth);
  const std::int32_t keptHeight = std::min(old.height, clientHeight);
  for (std::int32_t y = 0; y < keptHeight; ++y) {
    std::memcpy(resized.pixels + static_cast<std::size_t>(y) * clientWidth,
                old.pixels + static_cast<std::size_t>(y) * old.width,
                static_cast<std::size_t>(keptWidth) * sizeof(std::uint32_t));
  }
  surface::FreeSurface(found->surface);
  found->surface = resized;
}

void FillSurfaceWindow(HWND window, COLORREF colour) {
  const surface::CallLock lock;
  if (Object* found = FindWindow(window)) {
    surface::FillArea(found->surface, surface::Area{0, 0, found->surface.width, found->surface.height},
                      colour & 0xFFFFFF);
  }
}

long CopySurfaceWindowPixels(HWND window, uint32_t* buffer, long capacity, int* width, int* height) {
  const surface::CallLock lock;
  const Object* found = FindWindow(window);
  if (found == nullptr || (buffer == nullptr && capacity > 0)) {
    return -1;
  }
  const surface::PixelSurface& pixels = found->surface;
  if (width != nullptr) {
    *width = pixels.width;
  }
  if (height != nullptr) {
    *height = pixels.height;
  }
  const long count = static_cast<long>(pixels.width) * pixels.height;
  if (count > 0 && count <= capacity) {
    std::memcpy(buffer, pixels.pixels, static_cast<std::size_t>(count) * sizeof(std::uint32_t));
  }
  return count;
}

const uint32_t* GetSurfaceWindowPixels(HWND window, int* width, int* height) {
  const surface::CallLock lock;
  const Object* found = FindWindow(window);
  if (found == nullptr) {
    return nullptr;
  }
  if (width != nullptr) {
    *width = found->surface.width;
  }
  if (height != nullptr) {
    *height = found->surface.height;
  }
  return found->surface.pixels;
}

void DestroySurfaceWindow(HWND window) {
  const surface::CallLock lock;
  if (Object* found = FindWindow(window)) {
    surface::FreeSurface(found->surface);
    Objects().Remove(reinterpret_cast<Handle>(window));
  }
}

int CountLiveSurfaceObjects(void) {
  const surface::CallLock lock;
  return Objects().CountLive();
}

// The calls' first names.
long SurfaceWindowCopyPixels(HWND window, uint32_t* buffer, long capacity, int* width, int* height) {
  return CopySurfaceWindowPixels(window, buffer, capacity, width, height);
}

const uint32_t* SurfaceWindowPixels(HWND window, int* width, int* height) {
  return GetSurfaceWindowPixels(window, width, height);
}

}  // extern "C"
