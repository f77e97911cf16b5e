/*
 * Feeds queued blocks to the analyzer, publishing its counters after each, until the queue ends or
 * Stop is called.
 */
#include "tools/view_feeder.h"

#include <chrono>
#include <vector>

void Feeder::Run() {
  AudioBlock block;
  while (!stop_.load()) {
    if (!queue_->Pop(&block, std::chrono::milliseconds(20))) {
      // Asked only after Pop fails, so a popped block is still fed.
      if (queue_->ended()) {
        break;
      }
      continue;
    }
    UpdateSpectrumAnalyzer(analyzer_, block.bytes.data(), static_cast<std::int32_t>(block.bytes.size()),
                           block.companded ? 1 : 0);
    SpectrumAnalyzerStatus seen{};
    GetSpectrumAnalyzerStatus(analyzer_, &seen);
    // Locked after the analyzer calls, so status() never waits on them.
    const std::lock_guard<std::mutex> lock(mutex_);
    status_.framesAnalysed = seen.framesAnalysed;
    status_.framesPainted = seen.framesPainted;
    status_.peakLevel = seen.peakLevel;
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  status_.ended = queue_->ended();
  status_.error = queue_->error();
}
