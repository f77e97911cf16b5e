// Blocks of audio handed from the thread that receives them (a reader, or
// the sound system's capture callback) to the one thread that feeds the
// analyzer, which takes them a frame's worth or more at a time. Bounded: a
// reader waits for room, a callback that must not wait drops the oldest
// block instead.
#pragma once

#include <algorithm>
#include <atomic>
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
      samples_ -= Samples(blocks_.front());
      blocks_.pop_front();
    }
    if (closed_) {
      return false;
    }
    samples_ += Samples(block);
    blocks_.push_back(std::move(block));
    // The taker wakes only when its wait is over, not for every block.
    if (Enough()) {
      ready_.notify_one();
    }
    return true;
  }

  // Takes every block queued once they hold at least `samples` samples, the
  // queue is full or it is closed, waiting until then or until `stop` is
  // set (Wake makes a waiting call look at it). False when none was taken:
  // stopped, or closed and empty (ended() then says so).
  bool TakeAll(std::deque<AudioBlock>* blocks, std::size_t samples, const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    wanted_ = std::max<std::size_t>(samples, 1);
    ready_.wait(lock, [&] { return stop.load() || closed_ || Enough(); });
    wanted_ = 0;
    if (stop.load() || blocks_.empty()) {
      return false;
    }
    blocks->clear();
    blocks->swap(blocks_);
    samples_ = 0;
    room_.notify_all();
    return true;
  }

  // Lets a TakeAll that waits see its `stop`.
  void Wake() {
    const std::lock_guard<std::mutex> lock(mutex_);
    ready_.notify_all();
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
  static std::size_t Samples(const AudioBlock& block) { return block.bytes.size() / (block.companded ? 1 : 2); }
  // What a TakeAll waits for: the samples it asked for, or a full queue
  // (whose writer waits for room in turn). With no taker waiting, any block.
  bool Enough() const { return samples_ >= wanted_ || blocks_.size() >= capacity_; }

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::deque<AudioBlock> blocks_;
  std::size_t samples_ = 0;  // in blocks_
  std::size_t wanted_ = 0;   // by the TakeAll that waits; 0: none waits
  bool closed_ = false;
  std::string error_;
};
