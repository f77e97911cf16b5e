/*
 * The caller's thread gathers bytes into chunks, and a second thread takes them off a queue and
 * feeds them on in order. One mutex guards the queue and the ending flag; one condition variable
 * serves both sides, Push waiting for room and Run for work. Finish must come last, since it
 * flushes the remainder and reports failures.
 */
#include "apps/spectrum-render/report/analysis_worker.h"

#include <system_error>

namespace {

// Bytes a chunk gathers before it is queued, and chunks queued at most.
constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr std::size_t kMostChunks = 8;

}  // namespace

AnalysisWorker::AnalysisWorker(FileAnalysis& analysis) : AnalysisWorker(&analysis, nullptr) {}

AnalysisWorker::AnalysisWorker(LegMonitor& monitor) : AnalysisWorker(nullptr, &monitor) {}

AnalysisWorker::AnalysisWorker(FileAnalysis* analysis, LegMonitor* monitor) : analysis_(analysis), monitor_(monitor) {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread: the analysis is fed on the caller's.
  }
  gathering_.reserve(kChunkBytes);
}

// Bytes still in gathering_ are dropped here and a stored failure is not thrown; only Finish
// handles both.
AnalysisWorker::~AnalysisWorker() { Join(); }

void AnalysisWorker::Add(const std::uint8_t* bytes, std::size_t size) {
  if (finished_) {
    return;
  }
  if (!thread_.joinable()) {
    Feed(bytes, size);
    return;
  }
  gathering_.insert(gathering_.end(), bytes, bytes + size);
  if (gathering_.size() >= kChunkBytes) {
    Push();
  }
}

void AnalysisWorker::Feed(const std::uint8_t* bytes, std::size_t size) {
  if (analysis_ != nullptr) {
    analysis_->Add(bytes, size);
  }
  if (monitor_ != nullptr) {
    monitor_->Add(bytes, size);
  }
}

void AnalysisWorker::Push() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queue_.size() < kMostChunks; });
  queue_.push_back(std::move(gathering_));
  gathering_ = std::vector<std::uint8_t>();
  gathering_.reserve(kChunkBytes);
  changed_.notify_all();
}

void AnalysisWorker::Join() {
  if (!thread_.joinable()) {
    return;
  }
  {
    // Set under the mutex, so that Run cannot miss it between testing its condition and going to
    // sleep.
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void AnalysisWorker::Finish() {
  if (finished_) {
    return;
  }
  finished_ = true;
  if (thread_.joinable() && !gathering_.empty()) {
    Push();
  }
  Join();
  // Read without the lock: the join has already made the thread's last write visible here.
  if (failure_) {
    std::rethrow_exception(failure_);
  }
  if (analysis_ != nullptr) {
    analysis_->Finish();
  }
}

void AnalysisWorker::Run() {
  for (;;) {
    std::vector<std::uint8_t> chunk;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return !queue_.empty() || ending_; });
      // Empty after the wait means ending_ is set, so chunks queued before the end are all taken
      // first.
      if (queue_.empty()) {
        return;
      }
      chunk = std::move(queue_.front());
      queue_.pop_front();
    }
    // Wakes a Push waiting for room; the lock is already released, so Add can queue while this
    // chunk is fed.
    changed_.notify_all();
    // After a failure the queue is still emptied, so that Add never waits
    // on a thread that has stopped feeding.
    if (!failure_) {
      try {
        Feed(chunk.data(), chunk.size());
      } catch (...) {
        failure_ = std::current_exception();
      }
    }
  }
}
