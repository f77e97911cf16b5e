/*
 * Doubles a size until it holds count: 1000 gives order 10.
 */
#include "dsp/fft_order.h"

std::int32_t FftOrderFor(std::int32_t count) noexcept {
  std::int32_t order = 0;
  // Counts above 2^30 take this to 2^31, hence 64 bits.
  std::int64_t size = 1;
  while (size < count) {
    size *= 2;
    ++order;
  }
  return order;
}
