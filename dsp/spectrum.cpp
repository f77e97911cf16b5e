// Band magnitudes: the amplitude spectrum |X[k]| / N of a frame's lowest
// bins, bin 0 (the frame's mean) left out.
#include "dsp/spectrum.h"

#include <cmath>

#include "dsp/fft_order.h"
#include "dsp/fft_stages.h"
#include "dsp/fft_tables.h"
#include "dsp/simd.h"
#include "dsp/twiddle_table.h"

namespace {

// Band i shows bin i + 1, the last band included: sqrt((re^2 + im^2) / N^2),
// which is |X[k]| / N. A bin beyond the transform shows as 0.0.
// N^2 is a power of two, so dividing by it and multiplying by its
// reciprocal (exact) round the same real number: the same bits, without
// a division's cost. Returns the largest of initialMaximum and the bands,
// as a walk that keeps the first of equal values would find it: the bands
// are never -0, so among equal values only initialMaximum's bits can
// differ, and it starts every lane.
double WriteMagnitudes(const FftComplex* transform, std::int32_t size, double* bands, std::int32_t bandTotal,
                       double initialMaximum) {
  const double inverseSquaredSize = 1.0 / (static_cast<double>(size) * size);
  const std::int32_t shown = bandTotal < size - 1 ? bandTotal : size - 1;
  std::int32_t i = 0;
#if SPECTRUM_HAVE_SSE2
  // Two bins at a time, with the same operations in the same order.
  const __m128d scale = _mm_set1_pd(inverseSquaredSize);
  // Two lanes of maxima, so that each waits on only every other band.
  __m128d largest = _mm_set1_pd(initialMaximum);
  for (; i + 2 <= shown; i += 2) {
    const __m128d x0 = _mm_loadu_pd(&transform[i + 1].re);
    const __m128d x1 = _mm_loadu_pd(&transform[i + 2].re);
    const __m128d squares0 = _mm_mul_pd(x0, x0);
    const __m128d squares1 = _mm_mul_pd(x1, x1);
    const __m128d sums = _mm_add_pd(_mm_unpacklo_pd(squares0, squares1), _mm_unpackhi_pd(squares0, squares1));
    const __m128d magnitudes = _mm_sqrt_pd(_mm_mul_pd(sums, scale));
    _mm_storeu_pd(bands + i, magnitudes);
    largest = _mm_max_pd(magnitudes, largest);  // per lane: band > largest ? band : largest
  }
  double maximum = _mm_cvtsd_f64(largest);
  const double other = _mm_cvtsd_f64(_mm_unpackhi_pd(largest, largest));
  maximum = other > maximum ? other : maximum;
#else
  double maximum = initialMaximum;
#endif
  for (; i < shown; ++i) {
    const FftComplex x = transform[i + 1];
    bands[i] = std::sqrt((x.re * x.re + x.im * x.im) * inverseSquaredSize);
    maximum = bands[i] > maximum ? bands[i] : maximum;
  }
  for (; i < bandTotal; ++i) {
    bands[i] = 0.0;
    maximum = bands[i] > maximum ? bands[i] : maximum;
  }
  return maximum;
}

}  // namespace

namespace dsp {

double ComputeSpectrum(const std::int16_t* frame, std::int32_t count, double* bands, std::int32_t bandTotal,
                       double initialMaximum, FftComplex*& twiddles, std::int32_t& twiddleOrder,
                       FftComplex* work) noexcept {
  // A frame longer than the largest transform is cut to what it holds.
  count = count > kFftCapacity ? kFftCapacity : count;
  const std::int32_t order = FftOrderFor(count);
  const std::int32_t size = PowerOfTwo(order);
  if (order != twiddleOrder) {
    // Without a table there is no transform: the bands keep their values,
    // and the order stays unrecorded so that the next frame tries again.
    twiddleOrder = BuildTwiddles(twiddles, order) != 0 ? order : -1;
    if (twiddleOrder < 0) {
      return initialMaximum;
    }
  }
  // Only bins up to the last band are read, so only they are finished.
  const std::int32_t lastBin = bandTotal < size ? (bandTotal > 0 ? bandTotal : 0) : size - 1;
  const std::int32_t stagesDone = FftLoadFirstStages(work, order, frame, count, twiddles);
  FftStages(work, order, twiddles, stagesDone, lastBin);

  return WriteMagnitudes(work, size, bands, bandTotal, initialMaximum);
}

}  // namespace dsp
