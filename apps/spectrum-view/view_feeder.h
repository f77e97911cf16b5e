// The one thread that feeds spectrum-view's analyzer: it takes the
// source's blocks as they come, a frame's worth or more at a time (nothing
// the views or the status line show changes between frames), hands them to
// the analyzer (no other thread calls into it) and publishes what the
// window's status line shows.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "spectrum_analyzer.h"
#include "apps/spectrum-view/block_queue.h"
#include "apps/spectrum-view/painted_frames.h"

struct FeedStatus {
  std::uint64_t framesAnalysed = 0;
  std::uint64_t framesPainted = 0;
  double peakLevel = 0.0;  // the last frame's, 1.0 at full scale
  bool ended = false;      // the source ended and every block was fed
  std::string error;       // why the source ended early, if it did
};

class Feeder {
 public:
  // The analyzer, made with frames of `frameLength` samples, must stay
  // alive until Stop returns. With `painted`, the views after every
  // painted frame are handed there.
  Feeder(SpectrumAnalyzer* analyzer, BlockQueue* queue, int frameLength, PaintedFrames* painted = nullptr)
      : analyzer_(analyzer), queue_(queue), frameLength_(static_cast<std::size_t>(frameLength)), painted_(painted) {}
  ~Feeder() { Stop(); }
  Feeder(const Feeder&) = delete;
  Feeder& operator=(const Feeder&) = delete;

  // Called on the feeder's thread after each frame analysed and once when
  // the feeding ended, status() already telling; set before Start.
  void OnChange(std::function<void()> changed) { changed_ = std::move(changed); }

  void Start() { thread_ = std::thread([this] { Run(); }); }
  // Stops after the piece in hand (letting go of a wait for the UI to
  // take a painted frame) and waits for the thread.
  void Stop();

  FeedStatus status() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return status_;
  }

 private:
  void Run();
  void Feed(const AudioBlock& block);
  void Publish();

  SpectrumAnalyzer* analyzer_;
  BlockQueue* queue_;
  const std::size_t frameLength_;
  PaintedFrames* painted_;
  std::function<void()> changed_;
  std::size_t samplesBuffered_ = 0;  // in the analyzer, waiting for the frame they begin
  std::uint64_t paintedSeen_ = 0;
  std::uint64_t analysedSeen_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  FeedStatus status_;
};
