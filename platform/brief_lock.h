// A lock for short turns: the window system's calls and drawing batches
// hold it for a few microseconds, far less than a thread takes to fall
// asleep and be woken. A thread that finds it taken first waits a while
// awake, checking, and only then sleeps on the mutex beneath, so that
// renderers painting side by side hand it over without a trip through the
// kernel each time; a holder that stays longer (a host copying a large
// window) still lets the others sleep.
#pragma once

#include <atomic>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace surface {

class BriefLock {
 public:
  void lock() {
    for (int i = 0; i < kChecks; ++i) {
      if (!held_.load(std::memory_order_relaxed) && mutex_.try_lock()) {
        held_.store(true, std::memory_order_relaxed);
        return;
      }
      Pause();
    }
    mutex_.lock();
    held_.store(true, std::memory_order_relaxed);
  }
  void unlock() {
    held_.store(false, std::memory_order_relaxed);
    mutex_.unlock();
  }

 private:
  // Checks before sleeping: from a few to some tens of microseconds, as
  // long as the processor's pause instruction takes.
  static constexpr int kChecks = 1000;

  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
  }

  std::mutex mutex_;
  std::atomic<bool> held_{false};  // a hint that spares try_lock's write while it is taken
};

}  // namespace surface
