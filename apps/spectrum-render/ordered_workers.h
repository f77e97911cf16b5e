// Tasks run on a few threads at once, their results taken in the order of
// the tasks: task i's result is handed on after task i-1's, whichever
// finished first. Threads take the tasks in order as they come free. A
// task kept for the calling thread is run there when its turn comes, for
// work that must be on that thread (a read a signal is to cut short: the
// worker threads block the stop signals, so the process's signal reaches
// the calling thread).
#pragma once

#include <signal.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "apps/spectrum-render/stop_signal.h"

template <typename Result>
class OrderedWorkers {
 public:
  using Task = std::function<Result(std::size_t)>;

  // Runs task(i) for each i with onCaller[i] false on `threads` threads.
  OrderedWorkers(std::vector<bool> onCaller, int threads, Task task)
      : onCaller_(std::move(onCaller)), task_(std::move(task)), results_(onCaller_.size()) {
    const sigset_t stops = StopSignals();
    sigset_t kept;
    pthread_sigmask(SIG_BLOCK, &stops, &kept);
    for (int t = 0; t < threads; ++t) {
      threads_.emplace_back([this] { Work(); });
    }
    pthread_sigmask(SIG_SETMASK, &kept, nullptr);
  }

  // Waits for every task begun.
  ~OrderedWorkers() {
    for (std::thread& thread : threads_) {
      thread.join();
    }
  }
  OrderedWorkers(const OrderedWorkers&) = delete;
  OrderedWorkers& operator=(const OrderedWorkers&) = delete;

  // Task i's result, waited for (or run here when it is the caller's).
  Result Take(std::size_t i) {
    if (onCaller_[i]) {
      return task_(i);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return results_[i].has_value(); });
    Result result = std::move(*results_[i]);
    results_[i].reset();
    return result;
  }

 private:
  void Work() {
    for (;;) {
      std::size_t i = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        while (next_ < onCaller_.size() && onCaller_[next_]) {
          ++next_;
        }
        if (next_ == onCaller_.size()) {
          return;
        }
        i = next_++;
      }
      Result result = task_(i);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        results_[i] = std::move(result);
      }
      done_.notify_all();
    }
  }

  const std::vector<bool> onCaller_;
  const Task task_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::optional<Result>> results_;
  std::size_t next_ = 0;
  std::vector<std::thread> threads_;
};
