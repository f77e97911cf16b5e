/*
 * Redraws one line on standard error whenever the whole percentage changes, and blanks it in
 * Finish, which the destructor also calls; after Finish, Update draws nothing.
 */
#include "tools/progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace {
constexpr int kBarWidth = 40;
// Short inputs finish before a bar would be of any use.
constexpr std::size_t kShortestWithBar = 1 << 20;
}  // namespace

ProgressBar::ProgressBar(std::size_t total)
    : total_(total), shown_(total >= kShortestWithBar && isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Update(std::size_t done) {
  if (!shown_ || total_ == 0) {
    return;
  }
  const int percent = static_cast<int>(done * 100 / total_);
  if (percent == lastPercent_) {
    return;
  }
  lastPercent_ = percent;
  const int filled = percent * kBarWidth / 100;
  std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
               kBarWidth - filled, "", percent);
  std::fflush(stderr);
}

void ProgressBar::Finish() {
  if (shown_ && lastPercent_ >= 0) {
    // The drawn line is 1 + 40 + 2 + 4 = 47 columns, so 48 spaces cover it, and the second return
    // puts the cursor back at the start.
    std::fprintf(stderr, "\r%*s\r", kBarWidth + 8, "");
    std::fflush(stderr);
  }
  shown_ = false;
}
