/*
 * Runs radix-2 butterflies in place, the distance between partners doubling with each stage.
 */
#include "dsp/fft_literal.h"

#include "dsp/fft_tables.h"

void FftPassesLiteral(FftComplex* buffer, std::int32_t order, const FftComplex* twiddles) noexcept {
  if (order == 0) {
    return;
  }
  const std::int32_t mask = PowerOfTwo(order) - 1;
  const std::int32_t half = PowerOfTwo(order - 1);
  for (std::int32_t stage = 0; stage < order; ++stage) {
    const std::int32_t span = PowerOfTwo(stage);
    const std::int32_t shift = order - 1 - stage;
    std::int32_t d = 0;
    for (std::int32_t count = 0; count < half; ++count) {
      // The mask drops the block part of d, leaving its offset within the block times 2^shift.
      const FftComplex w = twiddles[(d << shift) & mask];
      FftComplex& top = buffer[d];
      FftComplex& bottom = buffer[d + span];
      const FftComplex t{w.re * bottom.re - w.im * bottom.im, w.re * bottom.im + w.im * bottom.re};
      bottom = FftComplex{top.re - t.re, top.im - t.im};
      top = FftComplex{top.re + t.re, top.im + t.im};
      // Adding span + 1 and clearing the span bit skips the bottom halves: with span 2, d runs 0,
      // 1, 4, 5.
      d = (d + span + 1) & ~span;
    }
  }
}
