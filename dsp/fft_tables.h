// The FFT's module-wide tables and work buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dsp/fft_complex.h"

// The largest transform: the frame length is bounded by it as well.
constexpr std::int32_t kFftCapacity = 8192;

// The alignment of a transform's work area: whole cache lines.
constexpr std::size_t kFftWorkAlignment = 64;

// The work buffer that the transforms of every analyzer without one of
// its own share (those of the four fixed calls), zero when the module is
// loaded. A transform of size N uses its first N elements. Transforms in
// it must therefore never overlap, on one analyzer or on two.
extern FftComplex FftWorkBuffer[kFftCapacity];

// 0, 1, 2, 4, ..., 2^30: entry k + 1 holds 2^k, entry 0 stands for 2^-1.
extern const std::int32_t PowersOfTwo[32];

// 2^exponent for exponent 0..30, and 0 for exponent -1.
inline std::int32_t PowerOfTwo(std::int32_t exponent) noexcept { return PowersOfTwo[exponent + 1]; }
