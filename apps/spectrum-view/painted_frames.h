// The views as they stood after each painted frame, handed from the
// feeder's thread to the UI thread, which writes every one of them
// (spectrum-view's --frames-out). Bounded: the feeder waits for room, so no
// painted frame is skipped however fast the audio is fed; closing lets a
// waiting feeder go.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "apps/spectrum-view/view_window.h"

struct PaintedFrame {
  std::uint64_t number = 0;  // frames painted up to and including this one
  ViewFrame spectrum;
  ViewFrame level;
};

class PaintedFrames {
 public:
  PaintedFrames(SurfaceWindowHandle spectrum, SurfaceWindowHandle level, std::size_t capacity)
      : spectrum_(spectrum), level_(level), capacity_(capacity) {}

  // On the feeder's thread, right after frame `number` was painted: copies
  // both views and waits for room, or only keeps them once closed (the
  // frames left are taken at the end), so no painted frame is lost.
  void Painted(std::uint64_t number) {
    PaintedFrame frame;
    frame.number = number;
    CopyView(spectrum_, &frame.spectrum);
    CopyView(level_, &frame.level);
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return closed_ || frames_.size() < capacity_; });
    frames_.push_back(std::move(frame));
  }

  // On the UI thread: the oldest frame not yet taken, without waiting.
  bool Take(PaintedFrame* frame) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (frames_.empty()) {
      return false;
    }
    *frame = std::move(frames_.front());
    frames_.pop_front();
    room_.notify_one();
    return true;
  }

  // The feeder waits for room no longer; every frame handed, before or
  // after, stays to be taken.
  void Close() {
    const std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    room_.notify_all();
  }

 private:
  const SurfaceWindowHandle spectrum_;
  const SurfaceWindowHandle level_;
  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable room_;
  std::deque<PaintedFrame> frames_;
  bool closed_ = false;
};
