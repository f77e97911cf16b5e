// Two small guards for the steps every drawing repeats: an object selected
// into a context is selected back when the guard goes, and an object made
// for one drawing is deleted when its guard goes. Declare the made object
// first and its selection after it, so that it is selected back before it
// is deleted.
#pragma once

#include "platform/window_system.h"

namespace render {

// Selects object into dc and, at the end of the scope, the object it
// replaced back.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), kept_(SelectObject(dc, object)) {}
  ~SelectedObject() { SelectObject(dc_, kept_); }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ kept_;
};

// A pen or brush made for one drawing, deleted at the end of the scope.
class MadeObject {
 public:
  explicit MadeObject(HGDIOBJ object) : object_(object) {}
  ~MadeObject() { DeleteObject(object_); }
  MadeObject(const MadeObject&) = delete;
  MadeObject& operator=(const MadeObject&) = delete;
  HGDIOBJ get() const { return object_; }

 private:
  HGDIOBJ object_;
};

}  // namespace render
