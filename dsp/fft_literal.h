// The butterfly stages in their plain, literal form: one loop over the
// N/2 butterflies of each stage, index arithmetic as written. It is the
// reference that the fast stages (dsp/fft_stages.h) are checked against,
// bit for bit.
#pragma once

#include <cstdint>

#include "dsp/fft_complex.h"

// Runs the `order` stages over elements 0 .. 2^order - 1 of a bit-reversed
// buffer with the twiddle table of that order.
void FftPassesLiteral(FftComplex* buffer, std::int32_t order, const FftComplex* twiddles) noexcept;
