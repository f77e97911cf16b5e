// A progress bar on standard error, drawn only when it is a terminal.
#pragma once

#include <cstddef>

class ProgressBar {
 public:
  explicit ProgressBar(std::size_t total);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Update(std::size_t done);
  // Clears the bar from the line.
  void Finish();

 private:
  std::size_t total_;
  bool shown_;
  int lastPercent_ = -1;
};
