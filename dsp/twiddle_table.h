// The twiddle table: the N/2 factors W[i] = e^(-2 pi j i / N) of a forward
// transform of size N = 2^order, taken from the heap seam.
#pragma once

#include <cstdint>

#include "dsp/fft_complex.h"

namespace dsp {

// Releases the table in twiddles, if any, and builds one for 2^order in
// its place: 1 on success, 0 when there is no memory (twiddles is then
// null).
std::int32_t BuildTwiddles(FftComplex*& twiddles, std::int32_t order) noexcept;

}  // namespace dsp
