// Where each bar of the bar graph goes and its colour: the plain formulas,
// bar by bar, and a walk over the bars that gives the same numbers with
// no division per bar (the formulas' divisions cost more than a bar's
// pixels at the default size).
#pragma once

#include <cstdint>

#include "platform/window_system.h"

namespace render {

// Bar i of n on an inner width w: its left and right column offsets from
// the inner rectangle's left, both shifted right by half a bar.
struct BarSpan {
  std::int32_t x0;
  std::int32_t x1;
};

// The formulas: x0 = (i w) / n + half, x1 = ((i + 1) w) / n + half with
// half = (w / n) / 2; red = (i 255) / (n - 1), green = ((n - 1 - i) 255) /
// (n - 1), blue = ((n/2 - |i - n/2|) 255) / (n/2); a single bar is green.
BarSpan BarSpanOf(std::int32_t i, std::int32_t n, std::int32_t w);
COLORREF BarColourOf(std::int32_t i, std::int32_t n);

// The same numbers for i = 0, 1, ..., n - 1 in turn.
class BarWalk {
 public:
  BarWalk(std::int32_t n, std::int32_t w);
  BarSpan span() const { return span_; }
  COLORREF colour() const;
  void Next();

 private:
  // floor(numerator / divisor) of a numerator that moves by a fixed step.
  struct Quotient {
    std::int64_t quotient = 0;
    std::int64_t remainder = 0;
    std::int64_t divisor = 1;
    std::int64_t stepQuotient = 0;
    std::int64_t stepRemainder = 0;
    void Start(std::int64_t numerator, std::int64_t divisorValue, std::int64_t step);
    void Up();
    void Down();
  };

  std::int32_t i_ = 0;
  std::int32_t n_;
  std::int32_t w_;
  std::int32_t half_;
  bool direct_;  // a negative width: the formulas themselves, bar by bar
  BarSpan span_{0, 0};
  Quotient right_;  // (i + 1) w / n: this bar's right edge, the next one's left
  // Red, and blue; green is 255 less red rounded up, as the two add up to
  // 255 exactly before rounding.
  Quotient red_;
  Quotient blue_;
};

}  // namespace render
