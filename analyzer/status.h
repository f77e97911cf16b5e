// What a host reads of an analyzer, for a caller's status struct of any
// size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spectrum_analyzer.h"

// Fills a caller's status struct of `size` bytes: 1, or 0 (nothing
// written) for a null analyzer or status or a size below the first
// layout's.
std::int32_t WriteStatus(const SpectrumAnalyzer* analyzer, void* status, std::size_t size) noexcept;
