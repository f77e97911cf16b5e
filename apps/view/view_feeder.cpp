#include "apps/view/view_feeder.h"

#include <algorithm>
#include <chrono>
#include <vector>

void Feeder::Stop() {
  stop_.store(true);
  if (painted_ != nullptr) {
    painted_->Close();
  }
  if (thread_.joinable()) {
    thread_.join();
  }
}

void Feeder::Run() {
  AudioBlock block;
  while (!stop_.load()) {
    if (!queue_->Pop(&block, std::chrono::milliseconds(20))) {
      if (queue_->ended()) {
        break;
      }
      continue;
    }
    Feed(block);
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  status_.ended = queue_->ended();
  status_.error = queue_->error();
}

// Hands the block over in pieces that each end at most one frame, so that
// every painted frame can be seen between two calls; the analyzer takes
// the samples in order whatever the pieces, so its views are the same. A
// 16-bit block is cut between samples, its odd last byte (if any) left in
// the last piece, as the analyzer would drop it there.
void Feeder::Feed(const AudioBlock& block) {
  const std::size_t sampleBytes = block.companded ? 1 : 2;
  std::size_t at = 0;
  do {
    const std::size_t untilFrame = (frameLength_ - samplesBuffered_) * sampleBytes;
    std::size_t size = std::min(untilFrame, block.bytes.size() - at);
    if (block.bytes.size() - at - size < sampleBytes) {
      size = block.bytes.size() - at;  // the rest, an odd byte included
    }
    UpdateSpectrumAnalyzer(analyzer_, block.bytes.data() + at, static_cast<std::int32_t>(size),
                           block.companded ? 1 : 0);
    at += size;
    Publish();
  } while (at < block.bytes.size() && !stop_.load());
}

// What the status line shows, and the views after a newly painted frame.
void Feeder::Publish() {
  SpectrumAnalyzerStatus seen{};
  GetSpectrumAnalyzerStatus(analyzer_, &seen);
  if (painted_ != nullptr && seen.framesPainted > paintedSeen_) {
    painted_->Painted(seen.framesPainted);
  }
  paintedSeen_ = seen.framesPainted;
  samplesBuffered_ = static_cast<std::size_t>(seen.samplesBuffered);
  const std::lock_guard<std::mutex> lock(mutex_);
  status_.framesAnalysed = seen.framesAnalysed;
  status_.framesPainted = seen.framesPainted;
  status_.peakLevel = seen.peakLevel;
}
