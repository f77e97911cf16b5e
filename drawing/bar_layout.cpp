#include "drawing/bar_layout.h"

#include <cstdlib>

namespace render {

BarSpan BarSpanOf(std::int32_t i, std::int32_t n, std::int32_t w) {
  const std::int32_t half = (w / n) / 2;
  return BarSpan{static_cast<std::int32_t>((std::int64_t{i} * w) / n) + half,
                 static_cast<std::int32_t>((std::int64_t{i + 1} * w) / n) + half};
}

COLORREF BarColourOf(std::int32_t i, std::int32_t n) {
  if (n < 2) {
    return RGB(0, 255, 0);
  }
  const std::int32_t middle = n / 2;
  const std::int32_t red = (i * 255) / (n - 1);
  const std::int32_t green = ((n - 1 - i) * 255) / (n - 1);
  const std::int32_t blue = ((middle - std::abs(i - middle)) * 255) / middle;
  return RGB(static_cast<unsigned>(red), static_cast<unsigned>(green), static_cast<unsigned>(blue));
}

void BarWalk::Quotient::Start(std::int64_t numerator, std::int64_t divisorValue, std::int64_t step) {
  divisor = divisorValue;
  quotient = numerator / divisor;
  remainder = numerator % divisor;
  stepQuotient = step / divisor;
  stepRemainder = step % divisor;
}

// The carries go by masks, not branches: from bar to bar they come in no
// pattern a branch predictor could learn.
void BarWalk::Quotient::Up() {
  remainder += stepRemainder;
  const std::int64_t carry = -static_cast<std::int64_t>(remainder >= divisor);  // all ones or zero
  remainder -= divisor & carry;
  quotient += stepQuotient - carry;
}

void BarWalk::Quotient::Down() {
  remainder -= stepRemainder;
  const std::int64_t borrow = -static_cast<std::int64_t>(remainder < 0);
  remainder += divisor & borrow;
  quotient -= stepQuotient - borrow;
}

BarWalk::BarWalk(std::int32_t n, std::int32_t w) : n_(n), w_(w), half_((w / n) / 2), direct_(w < 0) {
  // The colours' numerators are never negative, so truncation is the floor
  // the steps keep; so are the spans' when the width is not negative.
  if (n >= 2) {
    red_.Start(0, n - 1, 255);
    blue_.Start(0, n / 2, 255);
  }
  if (direct_) {
    span_ = BarSpanOf(0, n, w);
    return;
  }
  right_.Start(w, n, w);
  span_ = BarSpan{half_, static_cast<std::int32_t>(right_.quotient) + half_};
}

COLORREF BarWalk::colour() const {
  if (n_ < 2) {
    return RGB(0, 255, 0);
  }
  const std::int64_t green = 255 - red_.quotient - (red_.remainder != 0 ? 1 : 0);
  return RGB(static_cast<unsigned>(red_.quotient), static_cast<unsigned>(green),
             static_cast<unsigned>(blue_.quotient));
}

void BarWalk::Next() {
  ++i_;
  if (direct_) {
    span_ = BarSpanOf(i_, n_, w_);
  } else {
    span_.x0 = span_.x1;
    right_.Up();
    span_.x1 = static_cast<std::int32_t>(right_.quotient) + half_;
  }
  if (n_ >= 2) {
    red_.Up();
    // Blue rises up to the middle bar and falls after it.
    if (i_ <= n_ / 2) {
      blue_.Up();
    } else {
      blue_.Down();
    }
  }
}

}  // namespace render
