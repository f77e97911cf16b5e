#include "apps/spectrum-view/view_feeder.h"

#include <algorithm>
#include <deque>

void Feeder::Stop() {
  stop_.store(true);
  queue_->Wake();
  if (painted_ != nullptr) {
    painted_->Close();
  }
  if (thread_.joinable()) {
    thread_.join();
  }
}

// Waits for the samples that complete the next frame, so that it wakes
// once a frame at the audio's pace, and takes whatever is queued by then.
void Feeder::Run() {
  std::deque<AudioBlock> blocks;
  while (queue_->TakeAll(&blocks, frameLength_ - samplesBuffered_, stop_)) {
    for (const AudioBlock& block : blocks) {
      if (stop_.load()) {
        break;
      }
      Feed(block);
    }
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    status_.ended = queue_->ended();
    status_.error = queue_->error();
  }
  if (changed_) {
    changed_();
  }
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
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    status_.framesAnalysed = seen.framesAnalysed;
    status_.framesPainted = seen.framesPainted;
    status_.peakLevel = seen.peakLevel;
  }
  if (seen.framesAnalysed != analysedSeen_) {
    analysedSeen_ = seen.framesAnalysed;
    if (changed_) {
      changed_();
    }
  }
}
