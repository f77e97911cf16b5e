// The twiddle table: the N/2 factors W[i] = e^(-2 pi j i / N) of a forward
// transform of size N, built once per FFT size and kept by the analyzer.
#include <cmath>

#include "analyzer/heap_request.h"
#include "analyzer/spectrum_analyzer.hpp"
#include "dsp/fft_tables.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

std::int32_t SpectrumAnalyzer::BuildTwiddles(std::int32_t order) {
  const std::int32_t size = PowerOfTwo(order);
  const std::int32_t half = PowerOfTwo(order - 1);
  if (twiddles != nullptr) {
    HeapRelease(twiddles);
    twiddles = nullptr;
  }
  twiddles = static_cast<FftComplex*>(HeapRequest(static_cast<std::size_t>(half) * sizeof(FftComplex)));
  if (twiddles == nullptr) {
    return 0;
  }
  for (std::int32_t i = 0; i < half; ++i) {
    const double theta = (i * kTwoPi) / size;
    twiddles[i] = FftComplex{std::cos(theta), -std::sin(theta)};
  }
  return 1;
}
