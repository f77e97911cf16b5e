/*
 * Draws one line on standard error and redraws it in place. Whether to draw at all is settled
 * once, on construction. Update then prints only when the whole percentage changes, and Finish,
 * which the destructor also runs, blanks the line and ends all drawing.
 */
#include "apps/spectrum-render/progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace {
constexpr int kBarWidth = 40;
// Short inputs finish before a bar would be of any use.
constexpr std::size_t kShortestWithBar = 1 << 20;
}  // namespace

ProgressBar::ProgressBar(std::string name, std::size_t total, bool quiet)
    : name_(std::move(name)), total_(total),
      shown_(!quiet && total >= kShortestWithBar && isatty(STDERR_FILENO) == 1) {
  // The name keeps the line within 80 columns.
  if (name_.size() > 24) {
    name_ = name_.substr(0, 23) + "~";
  }
}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Update(std::size_t done) {
  if (!shown_ || total_ == 0) {
    return;
  }
  const int percent = static_cast<int>((done < total_ ? done : total_) * 100 / total_);
  if (percent == lastPercent_) {
    return;
  }
  lastPercent_ = percent;
  // 37 % fills 37 * 40 / 100 = 14 cells, and the padding takes the other 26.
  const int filled = percent * kBarWidth / 100;
  std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", name_.c_str(), filled, "########################################",
               kBarWidth - filled, "", percent);
  std::fflush(stderr);
}

void ProgressBar::Finish() {
  if (shown_ && lastPercent_ >= 0) {
    // The 9 covers " [", "] ", "100%" and one spare column.
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(name_.size()) + kBarWidth + 9, "");
    std::fflush(stderr);
  }
  shown_ = false;
}
