// The twiddle table: the N/2 factors W[i] = e^(-2 pi j i / N) of a forward
// transform of size N, built once per FFT size and kept by the analyzer.
#include "dsp/twiddle_table.h"

#include <cmath>

#include "dsp/fft_tables.h"
#include "platform/heap_request.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

namespace dsp {

std::int32_t BuildTwiddles(FftComplex*& twiddles, std::int32_t order) noexcept {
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

}  // namespace dsp
