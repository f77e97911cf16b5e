// The fast form of the transform. Every butterfly gives exactly what the
// literal form (dsp/fft_literal.h) gives, so the results are bit-identical
// to it: operation for operation, or, in the load, in a reduced form that
// provably rounds the same. Only the loops are arranged differently
// (blocks and runs of one stage instead of one index walk, two stages per
// sweep), the frame is loaded straight into bit-reversed order with the
// first stages run on it in registers, butterflies that no shown bin needs
// are left out, and the butterflies run two at a time in vector registers
// where the processor has them.
#pragma once

#include <cstdint>

#include "dsp/fft_complex.h"

// Puts samples 0 .. count - 1, then zeros, into elements 0 .. 2^order - 1
// of buffer in bit-reversed order and runs the first butterfly stages on
// them: two (as many as there are, up to two), or three when the AVX
// stages run on a full frame of at least 32 samples; returns how many it
// ran. The first stage's twiddle factor is W[0] = (1, -0) and every
// imaginary part is +0 before it, so each of its butterflies reduces
// exactly to a sum and a difference of two samples with +0 imaginary
// parts. The butterflies of the second and third stages come out as the
// literal ones, bit for bit.
std::int32_t FftLoadFirstStages(FftComplex* buffer, std::int32_t order, const std::int16_t* samples,
                                std::int32_t count, const FftComplex* twiddles) noexcept;

// Runs stages firstStage .. order - 1 over a bit-reversed buffer, leaving
// out the butterflies that no bin 0 .. lastBin depends on: those bins come
// out bit-identical to the literal form, the others are left unfinished.
// A lastBin of 2^order - 1 runs every butterfly.
void FftStages(FftComplex* buffer, std::int32_t order, const FftComplex* twiddles,
               std::int32_t firstStage, std::int32_t lastBin) noexcept;

// The instruction sets the stages can run on. The best one the processor
// has is chosen when the library loads; tests pick each in turn.
enum class FftBackend { Portable, Sse2, Avx };

// Makes the stages run on that backend; false, and no change, when this
// processor or build cannot.
bool FftUseBackend(FftBackend backend) noexcept;
FftBackend FftBestBackend() noexcept;

// All `order` butterfly stages over elements 0 .. 2^order - 1 of a
// bit-reversed buffer with the twiddle table of that order, every
// butterfly run: the transform in natural order.
namespace dsp {
void FftPasses(FftComplex* buffer, std::int32_t order, const FftComplex* twiddles) noexcept;
}  // namespace dsp
