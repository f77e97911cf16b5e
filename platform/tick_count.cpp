// The system tick counter: a monotonic millisecond clock wrapping at 32
// bits, or whatever source the host has put in its place.
#include <chrono>
#include <mutex>

#include "platform/software_window_system.h"

namespace {

struct TickSource {
  std::mutex lock;
  std::uint32_t (*source)(void*) = nullptr;
  void* context = nullptr;
};

TickSource& Ticks() {
  static TickSource ticks;
  return ticks;
}

}  // namespace

extern "C" void SetTickCountSource(uint32_t (*source)(void* context), void* context) {
  TickSource& ticks = Ticks();
  std::lock_guard<std::mutex> guard(ticks.lock);
  ticks.source = source;
  ticks.context = source == nullptr ? nullptr : context;
}

DWORD GetTickCount() {
  TickSource& ticks = Ticks();
  std::uint32_t (*source)(void*);
  void* context;
  {
    std::lock_guard<std::mutex> guard(ticks.lock);
    source = ticks.source;
    context = ticks.context;
  }
  // The source runs outside the lock so that it may call back in.
  if (source != nullptr) {
    return source(context);
  }
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
