#include "platform/surface_objects.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <new>

#include "platform/heap_request.h"
#include "platform/surface_faults.h"

namespace surface {

namespace {

constexpr std::uintptr_t kGenerationLimit =
    std::uintptr_t{1} << (sizeof(std::uintptr_t) * 8 - kKindBits - kSlotBits);

std::atomic<long> creationsMade{0};
std::atomic<long> failingCreation{-1};

// Counts a creation; true when a test has made this one fail. Creations
// run under the table's lock, so the count needs no atomic increment (a
// pen or brush is made for every bar); it is atomic only for the readers
// outside the lock.
bool CountCreation() {
  const long made = creationsMade.load(std::memory_order_relaxed);
  creationsMade.store(made + 1, std::memory_order_relaxed);
  return made == failingCreation.load(std::memory_order_relaxed);
}

// Counts a creation of a context, bitmap, pen or brush; true when a test
// has made this one fail.
bool CreationRefused(const Object& object) {
  if (object.stock || object.kind == Kind::Window) {
    return false;
  }
  return CountCreation();
}

Object StockBrush(COLORREF colour, bool hollow) {
  Object brush;
  brush.kind = Kind::Brush;
  brush.stock = true;
  brush.colour = colour;
  brush.hollow = hollow;
  return brush;
}

Object StockPen(COLORREF colour, bool hollow) {
  Object pen = StockBrush(colour, hollow);
  pen.kind = Kind::Pen;
  return pen;
}

// The chunk every slot not yet made falls in: free objects, none of
// which any handle names.
Object g_freeChunk[std::size_t{1} << 8];

}  // namespace

SlotStore::SlotStore() {
  static_assert(sizeof(g_freeChunk) / sizeof(g_freeChunk[0]) == kChunkMask + 1, "a chunk of free objects");
  std::fill(std::begin(chunks_), std::end(chunks_), static_cast<Object*>(g_freeChunk));
}

SlotStore::~SlotStore() {
  for (Object* chunk : chunks_) {
    if (chunk != g_freeChunk) {
      delete[] chunk;
    }
  }
}

void SlotStore::Grow() {
  if ((size_ & kChunkMask) == 0) {
    chunks_[size_ >> kChunkBits] = new Object[kChunkMask + 1];
  }
  ++size_;
}

ObjectTable::ObjectTable() {
  // In the order of the stock object indices.
  stock_.push_back(Add(StockBrush(0xFFFFFF, false)));  // WHITE_BRUSH
  stock_.push_back(Add(StockBrush(0xC0C0C0, false)));  // LTGRAY_BRUSH
  stock_.push_back(Add(StockBrush(0x808080, false)));  // GRAY_BRUSH
  stock_.push_back(Add(StockBrush(0x404040, false)));  // DKGRAY_BRUSH
  stock_.push_back(Add(StockBrush(0x000000, false)));  // BLACK_BRUSH
  stock_.push_back(Add(StockBrush(0x000000, true)));   // NULL_BRUSH
  stock_.push_back(Add(StockPen(0xFFFFFF, false)));    // WHITE_PEN
  stock_.push_back(Add(StockPen(0x000000, false)));    // BLACK_PEN
  stock_.push_back(Add(StockPen(0x000000, true)));     // NULL_PEN

  Object bitmap;
  bitmap.kind = Kind::Bitmap;
  bitmap.stock = true;
  MakeStockSurface(bitmap.surface, &defaultPixel_);
  defaultBitmap_ = Add(bitmap);
}

bool ObjectTable::TakeSlot(std::size_t* slot) {
  try {
    if (!freeSlots_.empty()) {
      *slot = freeSlots_.back();
      freeSlots_.pop_back();
      return true;
    }
    if (slots_.size() > kSlotMask) {
      return false;
    }
    *slot = slots_.size();
    slots_.Grow();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

Handle ObjectTable::Add(const Object& object) {
  std::size_t slot = 0;
  if (CreationRefused(object) || !TakeSlot(&slot)) {
    return 0;
  }
  const std::uintptr_t generation = slots_[slot].generation;
  slots_[slot] = object;
  slots_[slot].generation = generation;
  slots_[slot].self = MakeHandle(object.kind, slot, generation);
  return slots_[slot].self;
}

Handle ObjectTable::AddPaint(Kind kind, COLORREF colour, bool hollow) {
  std::size_t slot = 0;
  if (CountCreation() || !TakeSlot(&slot)) {
    return 0;
  }
  // A freed slot holds nothing but its generation (see Remove), so these
  // are all the fields a pen or brush reads.
  Object& object = slots_[slot];
  object.kind = kind;
  object.stock = false;
  object.selections = 0;
  object.hollow = hollow;
  object.colour = colour;
  object.self = MakeHandle(kind, slot, object.generation);
  return object.self;
}

Handle ObjectTable::AddContext(bool memory, Handle window) {
  std::size_t slot = 0;
  if (CountCreation() || !TakeSlot(&slot)) {
    return 0;
  }
  // A freed slot holds nothing but its generation (see Remove).
  Object& context = slots_[slot];
  Object& pen = slots_[(stock_[BLACK_PEN] >> kKindBits) & kSlotMask];
  Object& brush = slots_[(stock_[WHITE_BRUSH] >> kKindBits) & kSlotMask];
  context.kind = Kind::DeviceContext;
  context.memory = memory;
  context.window = memory ? 0 : window;
  context.pen = pen.self;
  context.brush = brush.self;
  context.penObject = &pen;
  context.brushObject = &brush;
  context.penPaints = !pen.hollow;
  context.penColour = pen.colour;
  context.brushPaints = !brush.hollow;
  context.brushColour = brush.colour;
  ++pen.selections;
  ++brush.selections;
  if (memory) {
    Object& bitmap = slots_[(defaultBitmap_ >> kKindBits) & kSlotMask];
    context.bitmap = bitmap.self;
    context.bitmapObject = &bitmap;
    ++bitmap.selections;
  }
  context.self = MakeHandle(Kind::DeviceContext, slot, context.generation);
  return context.self;
}

Handle ObjectTable::AddSurface(Kind kind, std::int32_t width, std::int32_t height) {
  Object object;
  object.kind = kind;
  if (!MakeSurface(object.surface, width, height, kind == Kind::Bitmap)) {
    return 0;
  }
  const Handle handle = Add(object);
  if (handle == 0) {
    FreeSurface(object.surface);
  }
  return handle;
}

void ObjectTable::Remove(Handle handle) {
  const std::size_t slot = (handle >> kKindBits) & kSlotMask;
  Object& object = slots_[slot];
  const std::uintptr_t next = (object.generation + 1) % kGenerationLimit;
  if (object.kind == Kind::Pen || object.kind == Kind::Brush) {
    // A pen or brush wrote no other field than AddPaint's, which it resets.
    object.kind = Kind::None;
    object.hollow = false;
    object.colour = 0;
    object.self = 0;
  } else if (object.kind == Kind::DeviceContext) {
    // Nor does a context write other fields than its own.
    static_cast<ContextFields&>(object) = ContextFields{};
    object.kind = Kind::None;
    object.self = 0;
  } else {
    object = Object{};
  }
  object.generation = next == 0 ? 1 : next;
  try {
    freeSlots_.push_back(static_cast<std::uint32_t>(slot));
  } catch (const std::bad_alloc&) {
    // The slot is simply never used again.
  }
}

Handle ObjectTable::Stock(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= stock_.size()) {
    return 0;
  }
  return stock_[static_cast<std::size_t>(index)];
}

int ObjectTable::CountLive() const {
  int live = 0;
  for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
    const Object& object = slots_[slot];
    if (object.kind != Kind::None && object.kind != Kind::Window && !object.stock) {
      ++live;
    }
  }
  return live;
}

PixelSurface* ObjectTable::SurfaceOf(const Object& context) {
  Object* owner = context.memory ? context.bitmapObject : Find(context.window, Kind::Window);
  return owner == nullptr ? nullptr : &owner->surface;
}

PixelBlock NewPixels(std::int32_t width, std::int32_t height, std::size_t extraBytes) {
  if (width < 0 || height < 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) {
    return PixelBlock{nullptr, nullptr};
  }
  const std::int64_t count = std::int64_t{width} * height;
  if (count > kMaxSurfacePixels) {
    return PixelBlock{nullptr, nullptr};
  }
  const std::size_t stored = count == 0 ? 1 : static_cast<std::size_t>(count);
  const std::size_t pixelBytes = (stored * sizeof(std::uint32_t) + 63) / 64 * 64;
  auto* block = static_cast<unsigned char*>(HeapRequest(extraBytes == 0 ? stored * sizeof(std::uint32_t)
                                                                        : pixelBytes + extraBytes));
  if (block == nullptr) {
    return PixelBlock{nullptr, nullptr};
  }
  auto* pixels = reinterpret_cast<std::uint32_t*>(block);
  std::fill_n(pixels, stored, 0u);
  return PixelBlock{pixels, extraBytes == 0 ? nullptr : block + pixelBytes};
}

void FreePixels(std::uint32_t* pixels) { HeapRelease(pixels); }

}  // namespace surface

void SurfaceFailCreationAfter(long skip) noexcept {
  surface::failingCreation.store(skip < 0 ? -1 : surface::creationsMade.load() + skip);
}

long SurfaceCreationsMade() noexcept { return surface::creationsMade.load(); }
