// The window system's lock: one atomic exchange to take it and one store to
// give it back when nobody else holds it, which is nearly always (a host's
// UI thread reads pixels now and then while another thread draws). A
// waiter spins briefly, then yields its time slice.
#pragma once

#include <atomic>
#include <thread>

namespace surface {

class SpinLock {
 public:
  void lock() noexcept {
    for (int attempt = 0; held_.exchange(true, std::memory_order_acquire); ++attempt) {
      while (held_.load(std::memory_order_relaxed)) {
        if (++attempt > 64) {
          std::this_thread::yield();
        }
      }
    }
  }
  bool try_lock() noexcept { return !held_.exchange(true, std::memory_order_acquire); }
  void unlock() noexcept { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

}  // namespace surface
