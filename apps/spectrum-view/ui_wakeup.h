// Wakes spectrum-view's UI thread, which sleeps in SDL's event wait, from
// another thread (the feeder's, after a frame): one SDL event of its own
// type, pushed only when none is waiting to be taken, however often it is
// signalled meanwhile.
#pragma once

#include <SDL.h>

#include <atomic>

class UiWakeup {
 public:
  // After SDL's video is set up, on the UI thread.
  UiWakeup() : type_(SDL_RegisterEvents(1)) {}
  UiWakeup(const UiWakeup&) = delete;
  UiWakeup& operator=(const UiWakeup&) = delete;

  // On any thread.
  void Signal() {
    if (type_ == kNone || pending_.exchange(true)) {
      return;
    }
    SDL_Event event{};
    event.type = type_;
    if (SDL_PushEvent(&event) != 1) {
      pending_.store(false);  // not queued: the next signal tries again
    }
  }

  // On the UI thread: whether `event` is the wake-up; taking it lets the
  // next Signal push another, so a signal after this call wakes the UI
  // again.
  bool Take(const SDL_Event& event) {
    if (type_ == kNone || event.type != type_) {
      return false;
    }
    pending_.exchange(false);
    return true;
  }

 private:
  static constexpr Uint32 kNone = static_cast<Uint32>(-1);
  const Uint32 type_;
  std::atomic<bool> pending_{false};
};
