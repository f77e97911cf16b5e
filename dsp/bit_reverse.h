// The bit-reversal permutation that puts a transform's input in the order
// its butterfly stages expect.
#pragma once

#include <cstdint>

#include "dsp/fft_complex.h"

namespace dsp {

// Moves element r(i) of elements 0 .. 2^order - 1 to place i, r(i) being i
// with its order bits reversed. Each pair is exchanged once.
void BitReversePermute(FftComplex* buffer, std::int32_t order) noexcept;

}  // namespace dsp
