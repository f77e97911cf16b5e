// The one thread that feeds spectrum-view's analyzer: it takes the
// source's blocks as they come, hands each to the analyzer (no other
// thread calls into it) and publishes what the window's status line shows.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "spectrum_analyzer.h"
#include "tools/block_queue.h"

struct FeedStatus {
  std::uint64_t framesAnalysed = 0;
  std::uint64_t framesPainted = 0;
  double peakLevel = 0.0;  // the last frame's, 1.0 at full scale
  bool ended = false;      // the source ended and every block was fed
  std::string error;       // why the source ended early, if it did
};

class Feeder {
 public:
  // The analyzer must stay alive until Stop returns.
  Feeder(SpectrumAnalyzer* analyzer, BlockQueue* queue) : analyzer_(analyzer), queue_(queue) {}
  ~Feeder() { Stop(); }
  Feeder(const Feeder&) = delete;
  Feeder& operator=(const Feeder&) = delete;

  void Start() { thread_ = std::thread([this] { Run(); }); }
  // Stops after the block in hand and waits for the thread.
  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) {
      thread_.join();
    }
  }

  FeedStatus status() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return status_;
  }

 private:
  void Run();

  SpectrumAnalyzer* analyzer_;
  BlockQueue* queue_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  FeedStatus status_;
};
