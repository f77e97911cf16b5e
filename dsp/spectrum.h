// Band magnitudes: the amplitude spectrum |X[k]| / N of a frame's lowest
// bins, bin 0 (the frame's mean) left out, through the radix-2 FFT in a
// work area of the caller's.
#pragma once

#include <cstdint>

#include "dsp/fft_complex.h"

namespace dsp {

// Transforms count samples, zero-filled to the FFT size N (the smallest
// power of two that holds them, at most kFftCapacity: a longer frame is
// cut to that), and writes bandTotal magnitudes, band i from bin i + 1; a
// bin beyond the transform gives 0.0. Returns the largest band written, or
// initialMaximum when none is larger.
//
// twiddles and twiddleOrder are the caller's cached twiddle table and the
// order it was built for (-1: none); the table is rebuilt when the order
// changes. Without memory for it nothing is transformed: the bands keep
// their values, initialMaximum is returned and twiddleOrder stays -1 so
// that the next call tries again.
//
// The transform runs in `work`, which holds at least N elements (the
// module's FftWorkBuffer holds every size): calls on one work area must
// not overlap.
double ComputeSpectrum(const std::int16_t* frame, std::int32_t count, double* bands, std::int32_t bandTotal,
                       double initialMaximum, FftComplex*& twiddles, std::int32_t& twiddleOrder,
                       FftComplex* work) noexcept;

}  // namespace dsp
