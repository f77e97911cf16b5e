// Level measurement: the RMS and peak level of a frame, full scale 1.0.
#include "dsp/level_meter.h"

#include <cmath>

#include "dsp/natural_log.h"
#include "dsp/log_scale.h"
#include "dsp/simd.h"
#include "platform/avx.h"

namespace {

// The double nearest 1/32767: 32767 times it is exactly 1.0.
constexpr double kLinearScale = 3.051850947599719e-05;
// 32767 + e as a double; LogScale(32767) = ln of it - 1 is the log scale's
// full scale, and a peak of 32767 gives exactly 1.0 because numerator and
// denominator come from this one double.
constexpr double kLogFullScaleArgument = 32769.71828182846;

// The sample magnitude: |s|, with -32768 counted as 32767.
inline std::int32_t Magnitude(std::int16_t sample) {
  const std::int32_t magnitude = sample < 0 ? -std::int32_t{sample} : sample;
  return magnitude > 32767 ? 32767 : magnitude;
}

struct Sums {
  std::int64_t squares = 0;  // exact: below 2^43 for 8192 samples
  std::int32_t largest = 0;
};

// Sums of the samples from `first` on.
void AddTail(const std::int16_t* frame, std::int32_t first, std::int32_t count, Sums& sums) {
  for (std::int32_t i = first; i < count; ++i) {
    const std::int32_t magnitude = Magnitude(frame[i]);
    sums.squares += std::int64_t{magnitude} * magnitude;
    sums.largest = magnitude > sums.largest ? magnitude : sums.largest;
  }
}

#if SPECTRUM_HAVE_AVX
// The SSE2 loop's steps on sixteen samples at a time, where the processor
// has AVX2; returns how many samples it took.
SPECTRUM_AVX2 std::int32_t AddSixteens(const std::int16_t* frame, std::int32_t count, Sums& sums) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i squares = zero;
  __m256i largest = zero;
  std::int32_t done = 0;
  for (; done + 16 <= count; done += 16) {
    const __m256i samples = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frame + done));
    const __m256i magnitudes = _mm256_max_epi16(samples, _mm256_subs_epi16(zero, samples));
    const __m256i pairs = _mm256_madd_epi16(magnitudes, magnitudes);
    squares = _mm256_add_epi64(squares, _mm256_unpacklo_epi32(pairs, zero));
    squares = _mm256_add_epi64(squares, _mm256_unpackhi_epi32(pairs, zero));
    largest = _mm256_max_epi16(largest, magnitudes);
  }
  alignas(32) std::int64_t lanes[4];
  alignas(32) std::int16_t peaks[16];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), squares);
  _mm256_store_si256(reinterpret_cast<__m256i*>(peaks), largest);
  sums.squares += lanes[0] + lanes[1] + lanes[2] + lanes[3];
  for (std::int16_t value : peaks) {
    sums.largest = value > sums.largest ? value : sums.largest;
  }
  return done;
}
#endif

Sums SumFrame(const std::int16_t* frame, std::int32_t count) {
  Sums sums;
  std::int32_t done = 0;
#if SPECTRUM_HAVE_AVX
  if (ProcessorHasAvx2()) {
    done = AddSixteens(frame, count, sums);
  }
#endif
#if SPECTRUM_HAVE_SSE2
  // Eight samples at a time. Saturating 0 - s turns -32768 into 32767, so
  // max(s, 0 - s) is the magnitude rule itself; madd sums pairs of squares,
  // each pair below 2^31, and the pairs are gathered in 64-bit lanes.
  const __m128i zero = _mm_setzero_si128();
  __m128i squares = zero;
  __m128i largest = zero;
  for (; done + 8 <= count; done += 8) {  // on AVX2, at most once
    const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + done));
    const __m128i magnitudes = _mm_max_epi16(samples, _mm_subs_epi16(zero, samples));
    const __m128i pairs = _mm_madd_epi16(magnitudes, magnitudes);
    squares = _mm_add_epi64(squares, _mm_unpacklo_epi32(pairs, zero));
    squares = _mm_add_epi64(squares, _mm_unpackhi_epi32(pairs, zero));
    largest = _mm_max_epi16(largest, magnitudes);
  }
  alignas(16) std::int64_t lanes[2];
  alignas(16) std::int16_t peaks[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), squares);
  _mm_store_si128(reinterpret_cast<__m128i*>(peaks), largest);
  sums.squares += lanes[0] + lanes[1];
  for (std::int16_t value : peaks) {
    sums.largest = value > sums.largest ? value : sums.largest;
  }
#endif
  AddTail(frame, done, count, sums);
  return sums;
}

}  // namespace

namespace dsp {

void MeasureLevel(const std::int16_t* frame, std::int32_t count, LevelSettings settings, double* rms,
                  double* peak) noexcept {
  const Sums sums = SumFrame(frame, count);
  const std::int64_t sumOfSquares = sums.squares;
  const std::int32_t largest = sums.largest;
  double rmsResult = 0.0;
  double peakResult = 0.0;
  if (count > 0) {
    const double root = std::sqrt(static_cast<double>(sumOfSquares) / count);
    const double floor = static_cast<double>(settings.levelFloor);
    const double lowered = root >= floor ? root - floor : 0.0;
    const double highest = static_cast<double>(largest);
    if (settings.levelLogScale != 0) {
      const double fullScale = NaturalLog(kLogFullScaleArgument) - 1.0;
      rmsResult = LogScale(lowered) / fullScale;
      peakResult = LogScale(highest) / fullScale;
    } else {
      rmsResult = lowered * kLinearScale;
      peakResult = highest * kLinearScale;
    }
  }
  *rms = rmsResult;
  *peak = peakResult;
}

}  // namespace dsp
