// A FileAnalysis (or a leg's monitor) fed on a thread of its own, so that
// the report's transforms and the monitor's measurements run beside the
// live analyzer's instead of after each frame of it. Bytes are gathered into chunks; full chunks wait in a queue of a
// few, and Add waits while the queue is full, so memory stays bounded
// whatever the input's length. The analysis sees the same bytes in the
// same order as when fed directly (FileAnalysis::Add, the plain path),
// and ends the same.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "apps/spectrum-render/report/file_analysis.h"
#include "media/quality/leg_monitor.h"

class AnalysisWorker {
 public:
  // The analysis must outlive the worker and is not to be read until
  // Finish has returned. Without a thread (none could be started) every
  // call feeds the analysis directly.
  explicit AnalysisWorker(FileAnalysis& analysis);
  // The same for a leg's monitor, which Finish leaves to its owner to
  // finish.
  explicit AnalysisWorker(LegMonitor& monitor);
  ~AnalysisWorker();  // waits for the thread, when Finish was not called
  AnalysisWorker(const AnalysisWorker&) = delete;
  AnalysisWorker& operator=(const AnalysisWorker&) = delete;

  // Hands over the next bytes of the stream.
  void Add(const std::uint8_t* bytes, std::size_t size);
  // Hands over what is gathered, waits until the thread has fed it all,
  // and finishes the analysis. What the analysis threw on the thread (no
  // memory, say) is thrown here, on the caller's.
  void Finish();

 private:
  AnalysisWorker(FileAnalysis* analysis, LegMonitor* monitor);
  void Feed(const std::uint8_t* bytes, std::size_t size);
  void Push();
  // Ends the thread once it has fed what is queued.
  void Join();
  void Run();

  FileAnalysis* analysis_;  // what the worker feeds: one of the two
  LegMonitor* monitor_;
  std::vector<std::uint8_t> gathering_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::uint8_t>> queue_;
  bool ending_ = false;
  bool finished_ = false;
  std::exception_ptr failure_;  // what the analysis threw on the thread
  std::thread thread_;
};
