// The order n and size N = 2^n of the FFT that a frame of `count` samples
// takes: N is the smallest power of two that holds the frame, and n = 0,
// N = 1 for a count of 1 or less.
#pragma once

#include <cstdint>

std::int32_t FftOrderFor(std::int32_t count) noexcept;
