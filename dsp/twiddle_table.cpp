// The twiddle table: the N/2 factors W[i] = e^(-2 pi j i / N) of a forward
// transform of size N, built once per FFT size and kept by the analyzer.
#include "dsp/twiddle_table.h"

#include "dsp/fft_tables.h"
#include "platform/heap_request.h"

namespace {

// {cos, sin} of theta_i = fl(i 2 pi) / 8192, i = 0 .. 4095, correctly
// rounded: the angles the transform of the largest size works with, of
// which every smaller power-of-two size takes every (8192/N)-th (its own
// angle fl(i 2 pi) / N is the same double). Data rather than calls into the
// C runtime, whose sin and cos differ in the last bit from build to build.
struct CosSin {
  double cos;
  double sin;
};
constexpr CosSin kAngles[kFftCapacity / 2] = {
#include "dsp/twiddle_values.inc"
};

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
  const std::int32_t stride = size == 0 ? 1 : kFftCapacity / size;
  for (std::int32_t i = 0; i < half; ++i) {
    const CosSin& angle = kAngles[static_cast<std::size_t>(i) * stride];
    twiddles[i] = FftComplex{angle.cos, -angle.sin};
  }
  return 1;
}

}  // namespace dsp
