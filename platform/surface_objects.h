// The software window system's object table: every window, device context,
// bitmap, pen and brush, found by handle under the window system's one lock.
// A handle encodes the object's kind, its slot and the slot's generation,
// so a null, stale or wrong-kind handle is recognised and refused.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/pixel_surface.h"
#include "platform/software_window_system.h"

namespace surface {

enum class Kind : std::uint8_t { None = 0, Window, DeviceContext, Bitmap, Pen, Brush };

using Handle = std::uintptr_t;

struct Object {
  Kind kind = Kind::None;
  bool stock = false;
  std::uintptr_t generation = 1;
  int selections = 0;  // device contexts that hold this pen, brush or bitmap

  // Windows and bitmaps.
  PixelSurface surface;

  // Pens and brushes.
  bool hollow = false;  // the null pen or the null brush: paints nothing
  COLORREF colour = 0;

  // Device contexts.
  bool memory = false;
  Handle window = 0;  // the window of a window context
  Handle bitmap = 0;  // the bitmap selected into a memory context
  Handle pen = 0;
  Handle brush = 0;
  std::int32_t penX = 0;
  std::int32_t penY = 0;
};

class ObjectTable {
 public:
  ObjectTable();

  // The lock every operation of the window system holds while it runs.
  std::mutex& Lock() { return lock_; }

  // Stores the object and returns its handle, or 0 when there is no room.
  Handle Add(const Object& object);
  // A window or bitmap of width x height black pixels; 0 when the size is
  // negative or too large, or memory runs out.
  Handle AddSurface(Kind kind, std::int32_t width, std::int32_t height);
  // The live object of that kind behind the handle, or null.
  Object* Find(Handle handle, Kind kind);
  // Any live pen, brush or bitmap behind the handle, or null.
  Object* FindSelectable(Handle handle);
  // Frees the slot; the handle and every copy of it become stale.
  void Remove(Handle handle);

  Handle Stock(int index) const;
  Handle DefaultBitmap() const { return defaultBitmap_; }

  // Device contexts, bitmaps, pens and brushes that are not stock objects.
  int CountLive() const;

  // The pixels of a context's drawing surface: the bitmap selected into a
  // memory context, or the client area of a window context's window.
  PixelSurface* SurfaceOf(const Object& context);

 private:
  std::mutex lock_;
  std::deque<Object> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::vector<Handle> stock_;
  Handle defaultBitmap_ = 0;
  std::uint32_t defaultPixel_ = 0;
};

// The one table of the process.
ObjectTable& Objects();

// Pixel storage of width x height pixels, all black; a 0 x 0 surface still
// gets one pixel of storage. Null when the size is too large or memory
// runs out.
std::uint32_t* NewPixels(std::int32_t width, std::int32_t height);
void FreePixels(std::uint32_t* pixels);

// The largest surface the window system makes, in pixels.
constexpr std::int64_t kMaxSurfacePixels = std::int64_t{1} << 26;

}  // namespace surface
