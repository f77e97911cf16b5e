// The software window system's object table: every window, device context,
// bitmap, pen and brush, found by handle under the window system's one lock.
// A handle encodes the object's kind, its slot and the slot's generation,
// so a null, stale or wrong-kind handle is recognised and refused.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/pixel_surface.h"
#include "platform/brief_lock.h"
#include "platform/software_window_system.h"

namespace surface {

enum class Kind : std::uint8_t { None = 0, Window, DeviceContext, Bitmap, Pen, Brush };

using Handle = std::uintptr_t;

struct Object;

// What a device context holds, apart from what every object has; a
// context removed is reset to these defaults as a whole.
struct ContextFields {
  bool memory = false;
  Handle window = 0;  // the window of a window context
  Handle bitmap = 0;  // the bitmap selected into a memory context
  Handle pen = 0;
  Handle brush = 0;
  // What the selected pen and brush paint with, taken when they are
  // selected: a selected pen or brush cannot be deleted, and never
  // changes. A null pen or brush paints nothing.
  bool penPaints = false;
  bool brushPaints = false;
  COLORREF penColour = 0;
  COLORREF brushColour = 0;
  std::int32_t penX = 0;
  std::int32_t penY = 0;
  // The selected pen, brush and bitmap themselves, found without a lookup:
  // none of them can be deleted while selected, and objects never move.
  Object* penObject = nullptr;
  Object* brushObject = nullptr;
  Object* bitmapObject = nullptr;
};

struct Object : ContextFields {
  Kind kind = Kind::None;
  bool stock = false;
  std::uintptr_t generation = 1;
  Handle self = 0;  // the live object's handle, which names it; 0 while the slot is free
  int selections = 0;  // device contexts that hold this pen, brush or bitmap

  // Windows and bitmaps.
  PixelSurface surface;

  // Pens and brushes.
  bool hollow = false;  // the null pen or the null brush: paints nothing
  COLORREF colour = 0;
};

// Handles carry the object's kind in their low bits, its slot above them
// and the slot's generation above that.
constexpr int kKindBits = 4;
constexpr int kSlotBits = 20;
constexpr std::uintptr_t kKindMask = (std::uintptr_t{1} << kKindBits) - 1;
constexpr std::uintptr_t kSlotMask = (std::uintptr_t{1} << kSlotBits) - 1;

inline Handle MakeHandle(Kind kind, std::size_t slot, std::uintptr_t generation) {
  return static_cast<Handle>(kind) | (static_cast<Handle>(slot) << kKindBits) |
         (generation << (kKindBits + kSlotBits));
}

// Objects in chunks that never move, so that a pointer to one stays good
// while others are added; found by slot with a shift and a mask, the
// chunk's address read from a table of them that never moves either.
// Chunks not yet made are one shared chunk of free objects, so that any
// slot a handle can name leads to an object: a lookup need not compare
// the slot with the count first.
class SlotStore {
 public:
  SlotStore();
  ~SlotStore();
  SlotStore(const SlotStore&) = delete;
  SlotStore& operator=(const SlotStore&) = delete;

  std::size_t size() const { return size_; }
  Object& operator[](std::size_t slot) { return chunks_[slot >> kChunkBits][slot & kChunkMask]; }
  const Object& operator[](std::size_t slot) const { return chunks_[slot >> kChunkBits][slot & kChunkMask]; }
  // Adds a fresh object at the end, below every slot a handle can name;
  // may throw std::bad_alloc.
  void Grow();

 private:
  static constexpr int kChunkBits = 8;
  static constexpr std::size_t kChunkMask = (std::size_t{1} << kChunkBits) - 1;
  static constexpr std::size_t kChunks = (kSlotMask + 1) >> kChunkBits;
  Object* chunks_[kChunks];
  std::size_t size_ = 0;
};

class ObjectTable {
 public:
  ObjectTable();

  // The lock every operation of the window system holds while it runs.
  BriefLock& Lock() { return lock_; }

  // Stores the object and returns its handle, or 0 when there is no room.
  Handle Add(const Object& object);
  // A pen or brush: the same as Add of one, writing only the fields a pen
  // or brush has (they are made and deleted for every bar).
  Handle AddPaint(Kind kind, COLORREF colour, bool hollow);
  // A device context holding the stock black pen and white brush and, for
  // a memory context, the stock bitmap; of `window` otherwise. The same as
  // Add of one, writing only the fields a context has (views make and
  // delete eight a frame).
  Handle AddContext(bool memory, Handle window);
  // A window or bitmap of width x height black pixels; 0 when the size is
  // negative or too large, or memory runs out.
  Handle AddSurface(Kind kind, std::int32_t width, std::int32_t height);
  // The live object of that kind behind the handle, or null.
  Object* Find(Handle handle, Kind kind) {
    // A live object's own handle holds its kind, slot and generation, and
    // no kind is None: the null handle names nothing.
    if ((handle & kKindMask) != static_cast<Handle>(kind) || kind == Kind::None) {
      return nullptr;
    }
    Object& object = slots_[(handle >> kKindBits) & kSlotMask];
    return object.self == handle ? &object : nullptr;
  }
  // Any live pen, brush or bitmap behind the handle, or null: the handle
  // names its kind.
  Object* FindSelectable(Handle handle) {
    const auto kind = static_cast<Kind>(handle & kKindMask);
    return kind == Kind::Pen || kind == Kind::Brush || kind == Kind::Bitmap ? Find(handle, kind) : nullptr;
  }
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
  // A free slot, or a new one at the end; false when there is no room.
  bool TakeSlot(std::size_t* slot);

  BriefLock lock_;
  SlotStore slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::vector<Handle> stock_;
  Handle defaultBitmap_ = 0;
  std::uint32_t defaultPixel_ = 0;
};

// The one table of the process, made when it is first asked for.
inline ObjectTable& Objects() {
  static ObjectTable table;
  return table;
}

}  // namespace surface
