// What the software window system has drawn, for benchmarks: the pixels
// its fills, lines, single pixels and block copies have covered, as their
// callers asked for them (a copy that skips unchanged pixels still counts
// every pixel it stands for).
#pragma once

#include <cstdint>

std::uint64_t SurfacePixelsDrawn() noexcept;
