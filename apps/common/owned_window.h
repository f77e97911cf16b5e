// A window of the software window system, destroyed with its owner.
#pragma once

#include "surface_window.h"

struct OwnedWindow {
  SurfaceWindowHandle handle;
  OwnedWindow(int width, int height) : handle(CreateSurfaceWindow(width, height)) {}
  ~OwnedWindow() { DestroySurfaceWindow(handle); }
  OwnedWindow(const OwnedWindow&) = delete;
  OwnedWindow& operator=(const OwnedWindow&) = delete;
};
