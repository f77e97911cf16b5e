// Blocks of audio handed from the thread that receives them (a reader, or
// the sound system's capture callback) to the one thread that feeds the
// analyzer. Bounded: a reader waits for room, a callback that must not
// wait drops the oldest block instead.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// A block in one of the analyzer's two forms.
struct AudioBlock {
  std::vector<std::uint8_t> bytes;
  bool companded = false;  // 8-bit companded bytes; else 16-bit little-endian
};

class BlockQueue {
 public:
  explicit BlockQueue(std::size_t capacity) : capacity_(capacity) {}

  // Adds a block. With `wait`, waits while the queue is full (false when it
  // was closed meanwhile); without, drops the oldest block to make room.
  bool Push(AudioBlock block, bool wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wait) {
      room_.wait(lock, [this] { return closed_ || blocks_.size() < capacity_; });
    } else if (blocks_.size() >= capacity_) {
      blocks_.pop_front();
    }
    if (closed_) {
      return false;
    }
    blocks_.push_back(std::move(block));
    ready_.notify_one();
    return true;
  }

  // Takes the next block, waiting up to `timeout`. False when none came,
  // or the queue is closed and empty (ended() then says so).
  bool Pop(AudioBlock* block, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!ready_.wait_for(lock, timeout, [this] { return closed_ || !blocks_.empty(); }) || blocks_.empty()) {
      return false;
    }
    *block = std::move(blocks_.front());
    blocks_.pop_front();
    room_.notify_one();
    return true;
  }

  // No more blocks will come: the source ended, with a reason when it
  // failed. Wakes every waiting thread.
  void Close(const std::string& error = "") {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!closed_) {
      closed_ = true;
      error_ = error;
    }
    ready_.notify_all();
    room_.notify_all();
  }

  // Closed and empty: every block has been taken.
  bool ended() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return closed_ && blocks_.empty();
  }
  std::string error() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return error_;
  }

 private:
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::deque<AudioBlock> blocks_;
  bool closed_ = false;
  std::string error_;
};
