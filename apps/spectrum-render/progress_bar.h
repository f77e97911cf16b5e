// A progress bar on standard error, drawn only when it is a terminal, the
// input is long enough to want one and the run is not quiet: the input's
// name, a bar and the share done.
#pragma once

#include <cstddef>
#include <string>

class ProgressBar {
 public:
  // total 0: not known (a pipe); no bar is drawn.
  ProgressBar(std::string name, std::size_t total, bool quiet);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Update(std::size_t done);
  // Clears the bar from the line.
  void Finish();

 private:
  std::string name_;
  std::size_t total_;
  bool shown_;
  int lastPercent_ = -1;
};
