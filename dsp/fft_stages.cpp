#include "dsp/fft_stages.h"

#include <initializer_list>

#include "dsp/fft_tables.h"

#include "dsp/simd.h"
#include "platform/avx.h"

namespace {

// One stage: blocks of 2 * span elements, in each the butterflies pair
// element j with element j + span and use twiddle W[j << shift].
struct Stage {
  FftComplex* buffer;
  std::int32_t size;
  std::int32_t span;
  std::int32_t shift;
  const FftComplex* twiddles;
  std::int32_t runs;  // butterflies j = 0 .. runs - 1 of each block are needed
};

// Butterflies of a block whose outputs some bin 0 .. lastBin needs: in a
// stage of span s, the butterfly at j of each block of 2s feeds bins whose
// index modulo 2s is j or j + s, so j <= lastBin suffices.
std::int32_t RunsFor(std::int32_t span, std::int32_t lastBin) {
  return lastBin + 1 < span ? lastBin + 1 : span;
}

// The literal butterfly: top, bottom = top + W * bottom, top - W * bottom.
inline void Butterfly(FftComplex& top, FftComplex& bottom, FftComplex w) {
  const FftComplex t{w.re * bottom.re - w.im * bottom.im, w.re * bottom.im + w.im * bottom.re};
  bottom = FftComplex{top.re - t.re, top.im - t.im};
  top = FftComplex{top.re + t.re, top.im + t.im};
}

void StagePortable(const Stage& stage) {
  for (std::int32_t base = 0; base < stage.size; base += 2 * stage.span) {
    FftComplex* top = stage.buffer + base;
    FftComplex* bottom = top + stage.span;
    for (std::int32_t j = 0; j < stage.runs; ++j) {
      Butterfly(top[j], bottom[j], stage.twiddles[j << stage.shift]);
    }
  }
}

#if SPECTRUM_HAVE_SSE2
// One complex value per register. The product's real part is formed as
// wr*pr + (-(wi*pi)), which IEEE arithmetic defines to equal wr*pr - wi*pi.
void StageSse2(const Stage& stage) {
  const __m128d negateLow = _mm_set_pd(0.0, -0.0);
  auto* data = reinterpret_cast<double*>(stage.buffer);
  const auto* w = reinterpret_cast<const double*>(stage.twiddles);
  for (std::int32_t base = 0; base < stage.size; base += 2 * stage.span) {
    double* top = data + 2 * base;
    double* bottom = top + 2 * stage.span;
    for (std::int32_t j = 0; j < stage.runs; ++j) {
      const double* factor = w + 2 * (j << stage.shift);
      const __m128d wr = _mm_set1_pd(factor[0]);
      const __m128d wi = _mm_set1_pd(factor[1]);
      const __m128d p = _mm_loadu_pd(bottom + 2 * j);
      const __m128d d = _mm_loadu_pd(top + 2 * j);
      const __m128d swapped = _mm_shuffle_pd(p, p, 1);  // (pi, pr)
      const __m128d t = _mm_add_pd(_mm_mul_pd(wr, p), _mm_xor_pd(_mm_mul_pd(wi, swapped), negateLow));
      _mm_storeu_pd(bottom + 2 * j, _mm_sub_pd(d, t));
      _mm_storeu_pd(top + 2 * j, _mm_add_pd(d, t));
    }
  }
}
#endif

#if SPECTRUM_HAVE_AVX
// Two complex values per register; addsub forms (wr*pr - wi*pi,
// wr*pi + wi*pr) from the two products exactly as the literal form does.

// W[j << shift] and W[(j + 1) << shift] in one register.
SPECTRUM_AVX inline __m256d LoadFactors(const double* w, std::int32_t j, std::int32_t shift) {
  const double* first = w + 2 * (j << shift);
  if (shift == 0) {
    return _mm256_loadu_pd(first);
  }
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(first)),
                              _mm_loadu_pd(first + (2 << shift)), 1);
}

// Two butterflies: top, bottom = top + W * bottom, top - W * bottom.
SPECTRUM_AVX inline void Butterflies(__m256d& top, __m256d& bottom, __m256d factors) {
  const __m256d wr = _mm256_movedup_pd(factors);
  const __m256d wi = _mm256_permute_pd(factors, 0xF);
  const __m256d swapped = _mm256_permute_pd(bottom, 0x5);  // (pi, pr) of each
  const __m256d t = _mm256_addsub_pd(_mm256_mul_pd(wr, bottom), _mm256_mul_pd(wi, swapped));
  bottom = _mm256_sub_pd(top, t);
  top = _mm256_add_pd(top, t);
}

// The runs of a stage two by two, each pair of twiddle factors loaded once
// for all blocks.
SPECTRUM_AVX void StageAvx(const Stage& stage) {
  if (stage.span == 1) {
#if SPECTRUM_HAVE_SSE2
    StageSse2(stage);
#else
    StagePortable(stage);
#endif
    return;
  }
  auto* data = reinterpret_cast<double*>(stage.buffer);
  const auto* w = reinterpret_cast<const double*>(stage.twiddles);
  const std::int32_t bottom = 2 * stage.span;  // doubles from top to bottom
  const std::int32_t block = 4 * stage.span;   // doubles per block
  const std::int32_t end = 2 * stage.size;
  for (std::int32_t j = 0; j < stage.runs; j += 2) {
    const __m256d factors = LoadFactors(w, j, stage.shift);
    for (std::int32_t at = 2 * j; at < end; at += block) {
      __m256d d = _mm256_loadu_pd(data + at);
      __m256d p = _mm256_loadu_pd(data + at + bottom);
      Butterflies(d, p, factors);
      _mm256_storeu_pd(data + at, d);
      _mm256_storeu_pd(data + at + bottom, p);
    }
  }
}

// A group's four elements, a = j, b = j + s, c = j + 2s, e = j + 3s.
struct Group {
  __m256d a;
  __m256d b;
  __m256d c;
  __m256d e;
};

// The group at `at` taken through the first stage's two butterflies and
// the second stage's top one, whose factor is innerTop.
SPECTRUM_AVX inline Group GroupThroughTop(const double* at, std::int32_t quarter, __m256d outer, __m256d innerTop) {
  Group group{_mm256_loadu_pd(at), _mm256_loadu_pd(at + quarter), _mm256_loadu_pd(at + 2 * quarter),
              _mm256_loadu_pd(at + 3 * quarter)};
  Butterflies(group.a, group.b, outer);
  Butterflies(group.c, group.e, outer);
  Butterflies(group.a, group.c, innerTop);
  return group;
}

// Two stages in one sweep: the stage of `stage` (span s) and the next one
// (span 2s), on groups of four elements j, j + s, j + 2s, j + 3s of each
// block of 4s, kept in registers between the two. Each butterfly is the
// one of its own stage, with its own twiddle factor.
SPECTRUM_AVX void DoubleStageAvx(const Stage& stage) {
  auto* data = reinterpret_cast<double*>(stage.buffer);
  const auto* w = reinterpret_cast<const double*>(stage.twiddles);
  const std::int32_t quarter = 2 * stage.span;  // doubles between a group's elements
  const std::int32_t block = 8 * stage.span;    // doubles per block
  const std::int32_t end = 2 * stage.size;
  for (std::int32_t j = 0; j < stage.runs; j += 2) {
    const __m256d outer = LoadFactors(w, j, stage.shift);
    const __m256d innerTop = LoadFactors(w, j, stage.shift - 1);
    const __m256d innerBottom = LoadFactors(w, j + stage.span, stage.shift - 1);
    for (std::int32_t at = 2 * j; at < end; at += block) {
      double* a = data + at;
      Group group = GroupThroughTop(a, quarter, outer, innerTop);
      Butterflies(group.b, group.e, innerBottom);
      _mm256_storeu_pd(a, group.a);
      _mm256_storeu_pd(a + quarter, group.b);
      _mm256_storeu_pd(a + 2 * quarter, group.c);
      _mm256_storeu_pd(a + 3 * quarter, group.e);
    }
  }
}
#endif

#if SPECTRUM_HAVE_AVX
// The last two stages of a transform whose bins 0 .. lastBin all lie in
// its first quarter: the same sweep as DoubleStageAvx, but of the last
// stage only the butterfly that ends in the first quarter runs, and only
// its top output, the one such a bin is, is stored. The others end in
// bins nobody reads, which stay unfinished.
SPECTRUM_AVX void LastDoubleStageAvx(const Stage& stage) {
  auto* data = reinterpret_cast<double*>(stage.buffer);
  const auto* w = reinterpret_cast<const double*>(stage.twiddles);
  const std::int32_t quarter = 2 * stage.span;  // doubles between a group's elements
  for (std::int32_t j = 0; j < stage.runs; j += 2) {
    const __m256d outer = LoadFactors(w, j, stage.shift);
    const __m256d innerTop = LoadFactors(w, j, stage.shift - 1);
    double* a = data + 2 * j;
    _mm256_storeu_pd(a, GroupThroughTop(a, quarter, outer, innerTop).a);
  }
}
#endif

// The stages first .. order - 1 of one transform, as far as bins
// 0 .. lastBin need them.
struct Transform {
  FftComplex* buffer;
  std::int32_t order;
  const FftComplex* twiddles;
  std::int32_t first;
  std::int32_t lastBin;

  Stage StageAt(std::int32_t s, bool evenRuns) const {
    const std::int32_t span = PowerOfTwo(s);
    std::int32_t runs = RunsFor(span, lastBin);
    if (evenRuns && span > 1) {
      runs += runs & 1;  // vectors take butterflies two by two
    }
    return Stage{buffer, PowerOfTwo(order), span, order - 1 - s, twiddles, runs};
  }
};

template <void (*StageKernel)(const Stage&)>
void SingleStages(const Transform& transform) {
  for (std::int32_t s = transform.first; s < transform.order; ++s) {
    StageKernel(transform.StageAt(s, false));
  }
}

#if SPECTRUM_HAVE_AVX
// Stages from .. to - 1 over the `size` elements from `buffer`: the whole
// transform, or a block of it that those stages keep to itself. Two stages
// at a time where two remain; a group of the pair at j is needed exactly
// when the butterfly at j of its first stage is.
SPECTRUM_AVX void SweepAvx(const Transform& transform, std::int32_t from, std::int32_t to, FftComplex* buffer,
                      std::int32_t size) {
  const auto stage = [&](std::int32_t s) {
    Stage at = transform.StageAt(s, true);
    at.buffer = buffer;
    at.size = size;
    return at;
  };
  std::int32_t s = from;
  if (s == 0 && s < to) {
    StageAvx(stage(0));
    ++s;
  }
  for (; s + 1 < to; s += 2) {
    const bool lastPair = s + 2 == transform.order && size == PowerOfTwo(transform.order);
    if (lastPair && transform.lastBin < PowerOfTwo(s)) {
      LastDoubleStageAvx(stage(s));
    } else {
      DoubleStageAvx(stage(s));
    }
  }
  for (; s < to; ++s) {
    StageAvx(stage(s));
  }
}

// A stage of span s pairs elements only within blocks of 2s, so the
// stages of spans below 2^kBlockOrder / 2 run block by block, each block of
// 2^kBlockOrder elements (16 KB, half the first-level cache) through all of them
// while it stays in the cache; only the stages above sweep the whole
// buffer. Every butterfly is the same, only their order in time differs.
constexpr std::int32_t kBlockOrder = 10;

SPECTRUM_AVX void StagesAvx(const Transform& transform) {
  const std::int32_t size = PowerOfTwo(transform.order);
  const std::int32_t local = transform.order < kBlockOrder ? transform.order : kBlockOrder;
  if (transform.first < local) {
    const std::int32_t block = PowerOfTwo(local);
    for (std::int32_t at = 0; at < size; at += block) {
      SweepAvx(transform, transform.first, local, transform.buffer + at, block);
    }
  }
  SweepAvx(transform, transform.first > local ? transform.first : local, transform.order, transform.buffer, size);
}
#endif

using StagesFunction = void (*)(const Transform&);

bool Supported(FftBackend backend) {
  switch (backend) {
    case FftBackend::Portable:
      return true;
    case FftBackend::Sse2:
#if SPECTRUM_HAVE_SSE2
      return true;
#else
      return false;
#endif
    case FftBackend::Avx:
#if SPECTRUM_HAVE_AVX
      return ProcessorHasAvx();
#else
      return false;
#endif
  }
  return false;
}

StagesFunction FunctionFor(FftBackend backend) {
  switch (backend) {
#if SPECTRUM_HAVE_AVX
    case FftBackend::Avx:
      return &StagesAvx;
#endif
#if SPECTRUM_HAVE_SSE2
    case FftBackend::Sse2:
      return &SingleStages<StageSse2>;
#endif
    default:
      return &SingleStages<StagePortable>;
  }
}

StagesFunction& CurrentStages() {
  static StagesFunction current = FunctionFor(FftBestBackend());
  return current;
}

// Bit reversal of a byte.
constexpr std::uint8_t ReverseByte(std::uint32_t byte) {
  std::uint8_t reversed = 0;
  for (int bit = 0; bit < 8; ++bit) {
    reversed = static_cast<std::uint8_t>(reversed | (((byte >> bit) & 1u) << (7 - bit)));
  }
  return reversed;
}

struct ByteReversals {
  std::uint8_t table[256];
  constexpr ByteReversals() : table() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      table[i] = ReverseByte(i);
    }
  }
};
constexpr ByteReversals kByteReversals;

// value (below 2^bits, bits <= 16) with its bits in reverse order.
inline std::int32_t Reverse(std::int32_t value, std::int32_t bits) {
  const std::uint32_t both = (std::uint32_t{kByteReversals.table[value & 0xFF]} << 8) |
                             kByteReversals.table[(value >> 8) & 0xFF];
  return static_cast<std::int32_t>(both >> (16 - bits));
}

}  // namespace

FftBackend FftBestBackend() noexcept {
  for (FftBackend backend : {FftBackend::Avx, FftBackend::Sse2}) {
    if (Supported(backend)) {
      return backend;
    }
  }
  return FftBackend::Portable;
}

bool FftUseBackend(FftBackend backend) noexcept {
  if (!Supported(backend)) {
    return false;
  }
  CurrentStages() = FunctionFor(backend);
  return true;
}

namespace {

#if SPECTRUM_HAVE_SSE2
// The first two stages on a frame that fills the transform, one group of
// four at a time: the four samples in two registers, the first stage's
// sums and differences at once, the second stage's two butterflies in the
// form of StageSse2.
void LoadFullFrameSse2(FftComplex* buffer, std::int32_t order, const std::int16_t* samples,
                       FftComplex first, FftComplex second) {
  const std::int32_t quarter = PowerOfTwo(order - 2);
  const std::int32_t half = 2 * quarter;
  const __m128d zero = _mm_setzero_pd();
  const __m128d negateLow = _mm_set_pd(0.0, -0.0);
  const __m128d firstRe = _mm_set1_pd(first.re);
  const __m128d firstIm = _mm_set1_pd(first.im);
  const __m128d secondRe = _mm_set1_pd(second.re);
  const __m128d secondIm = _mm_set1_pd(second.im);
  auto* out = reinterpret_cast<double*>(buffer);
  for (std::int32_t g = 0; g < quarter; ++g) {
    const std::int32_t i = Reverse(g, order - 2);
    const __m128d left = _mm_setr_pd(samples[i], samples[i + quarter]);                // x0, x2
    const __m128d right = _mm_setr_pd(samples[i + half], samples[i + half + quarter]);  // x1, x3
    const __m128d sums = _mm_add_pd(left, right);
    const __m128d differences = _mm_sub_pd(left, right);
    __m128d a = _mm_unpacklo_pd(sums, zero);
    __m128d c = _mm_unpackhi_pd(sums, zero);
    __m128d b = _mm_unpacklo_pd(differences, zero);
    __m128d d = _mm_unpackhi_pd(differences, zero);
    const __m128d tc = _mm_add_pd(_mm_mul_pd(firstRe, c),
                                  _mm_xor_pd(_mm_mul_pd(firstIm, _mm_shuffle_pd(c, c, 1)), negateLow));
    const __m128d td = _mm_add_pd(_mm_mul_pd(secondRe, d),
                                  _mm_xor_pd(_mm_mul_pd(secondIm, _mm_shuffle_pd(d, d, 1)), negateLow));
    c = _mm_sub_pd(a, tc);
    a = _mm_add_pd(a, tc);
    d = _mm_sub_pd(b, td);
    b = _mm_add_pd(b, td);
    double* group = out + 8 * g;
    _mm_storeu_pd(group, a);
    _mm_storeu_pd(group + 2, b);
    _mm_storeu_pd(group + 4, c);
    _mm_storeu_pd(group + 6, d);
  }
}
#endif

#if SPECTRUM_HAVE_AVX
constexpr std::int32_t kReversedTwoBits[4] = {0, 2, 1, 3};

// Four samples from `at` as doubles (exact: every 16-bit sample is one).
SPECTRUM_AVX inline __m256d FourSamples(const std::int16_t* at) {
  return _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at))));
}

// Rows a, b, c, d of four values each, as columns: column k is
// (a[k], b[k], c[k], d[k]).
SPECTRUM_AVX inline void Transpose(__m256d a, __m256d b, __m256d c, __m256d d, __m256d column[4]) {
  const __m256d ab02 = _mm256_unpacklo_pd(a, b);
  const __m256d ab13 = _mm256_unpackhi_pd(a, b);
  const __m256d cd02 = _mm256_unpacklo_pd(c, d);
  const __m256d cd13 = _mm256_unpackhi_pd(c, d);
  column[0] = _mm256_permute2f128_pd(ab02, cd02, 0x20);
  column[1] = _mm256_permute2f128_pd(ab13, cd13, 0x20);
  column[2] = _mm256_permute2f128_pd(ab02, cd02, 0x31);
  column[3] = _mm256_permute2f128_pd(ab13, cd13, 0x31);
}

// The same as LoadFullFrameSse2, operation for operation, two groups at a
// time: groups g and g + 1 (g even) start at samples i = r(g) and i + N/8,
// r being the reversal over order - 2 bits, their two halves in the two
// lanes of each register. The samples are read in order, four values of i
// at once from each of the eight rows i + m N/8 of the frame, and turned
// into the registers of those four i by transposing.
SPECTRUM_AVX void LoadFullFrameAvx(FftComplex* buffer, std::int32_t order, const std::int16_t* samples,
                                   const FftComplex* twiddles) {
  const std::int32_t eighth = PowerOfTwo(order - 3);
  const FftComplex secondFactor = twiddles[2 * eighth];
  const auto* w = reinterpret_cast<const double*>(twiddles);
  const __m256d third01 = LoadFactors(w, 0, order - 3);  // W[0], W[N/8]
  const __m256d third23 = LoadFactors(w, 2, order - 3);  // W[N/4], W[3N/8]
  const __m256d zero = _mm256_setzero_pd();
  const __m256d second = _mm256_setr_pd(secondFactor.re, secondFactor.im, secondFactor.re, secondFactor.im);
  auto* out = reinterpret_cast<double*>(buffer);
  for (std::int32_t i0 = 0; i0 < eighth; i0 += 4) {
    const std::int16_t* at = samples + i0;
    // left = (x_i, x_i+N/4, x_i+N/8, x_i+3N/8), right the same N/2 on.
    __m256d lefts[4];
    __m256d rights[4];
    Transpose(FourSamples(at), FourSamples(at + 2 * eighth), FourSamples(at + eighth), FourSamples(at + 3 * eighth),
              lefts);
    Transpose(FourSamples(at + 4 * eighth), FourSamples(at + 6 * eighth), FourSamples(at + 5 * eighth),
              FourSamples(at + 7 * eighth), rights);
    // i0 is a multiple of four, so the reversal of i0 + k is that of i0
    // plus k's two bits reversed into the top two of order - 2.
    const std::int32_t reversed = Reverse(i0, order - 2);
    for (std::int32_t k = 0; k < 4; ++k) {
      // sums = (x0 + x1, x2 + x3) and differences = (x0 - x1, x2 - x3) of
      // each group: the real parts of a, c and b, d after the first stage.
      const __m256d sums = _mm256_add_pd(lefts[k], rights[k]);
      const __m256d differences = _mm256_sub_pd(lefts[k], rights[k]);
      // a, c with W[0] = (1, -0): the product is (cr, +0) exactly, so a
      // and c become (ar + cr, +0) and (ar - cr, +0).
      const __m256d turned = _mm256_permute_pd(sums, 0x5);  // (cr, ar) of each
      const __m256d a = _mm256_blend_pd(_mm256_add_pd(sums, turned), zero, 0xA);
      const __m256d c = _mm256_blend_pd(_mm256_sub_pd(sums, turned), zero, 0xA);
      // b, d with W[N/4] = (wr, -1), wr > 0: the product (wr dr - wi (+0),
      // wr (+0) + wi dr) is (wr dr, wi dr) but that a zero imaginary part
      // may come out -0 instead of +0, which b + td and b - td both turn
      // into +0 all the same.
      const __m256d td = _mm256_mul_pd(second, _mm256_permute_pd(differences, 0xF));
      const __m256d bIn = _mm256_blend_pd(differences, zero, 0xA);
      const __m256d d = _mm256_sub_pd(bIn, td);
      const __m256d b = _mm256_add_pd(bIn, td);
      double* group = out + 8 * (reversed + kReversedTwoBits[k] * eighth / 2);
      // Elements 0, 1 | 2, 3 of group g and of group g + 1: the block of
      // eight of the third stage, whose butterflies are those of StageAvx.
      __m256d first01 = _mm256_permute2f128_pd(a, b, 0x20);
      __m256d first23 = _mm256_permute2f128_pd(c, d, 0x20);
      __m256d next01 = _mm256_permute2f128_pd(a, b, 0x31);
      __m256d next23 = _mm256_permute2f128_pd(c, d, 0x31);
      Butterflies(first01, next01, third01);
      Butterflies(first23, next23, third23);
      _mm256_storeu_pd(group, first01);
      _mm256_storeu_pd(group + 4, first23);
      _mm256_storeu_pd(group + 8, next01);
      _mm256_storeu_pd(group + 12, next23);
    }
  }
}
#endif

// Sample i of the frame, or 0.0 past its end.
inline double SampleAt(const std::int16_t* samples, std::int32_t count, std::int32_t i) {
  return i < count ? static_cast<double>(samples[i]) : 0.0;
}

}  // namespace

std::int32_t FftLoadFirstStages(FftComplex* buffer, std::int32_t order, const std::int16_t* samples,
                                std::int32_t count, const FftComplex* twiddles) noexcept {
  if (order == 0) {
    buffer[0] = FftComplex{SampleAt(samples, count, 0), 0.0};
    return 0;
  }
  if (order == 1) {
    const double x0 = SampleAt(samples, count, 0);
    const double x1 = SampleAt(samples, count, 1);
    buffer[0] = FftComplex{x0 + x1, 0.0};
    buffer[1] = FftComplex{x0 - x1, 0.0};
    return 1;
  }
  // Group g of four elements holds samples r(4g) + 0, N/2, N/4 and 3N/4, r
  // being the bit reversal over `order` bits; r(4g) is g reversed over
  // order - 2 bits.
  const std::int32_t quarter = PowerOfTwo(order - 2);
  const std::int32_t half = 2 * quarter;
  const FftComplex first = twiddles[0];
  const FftComplex second = twiddles[quarter];
  std::int32_t g = 0;
#if SPECTRUM_HAVE_SSE2
  if (count >= 2 * half) {
#if SPECTRUM_HAVE_AVX
    if (order >= 5 && CurrentStages() == &StagesAvx) {
      LoadFullFrameAvx(buffer, order, samples, twiddles);
      return 3;
    }
#endif
    LoadFullFrameSse2(buffer, order, samples, first, second);
    g = quarter;
  }
#endif
  for (; g < quarter; ++g) {
    const std::int32_t i = Reverse(g, order - 2);
    const double x0 = SampleAt(samples, count, i);
    const double x1 = SampleAt(samples, count, i + half);
    const double x2 = SampleAt(samples, count, i + quarter);
    const double x3 = SampleAt(samples, count, i + half + quarter);
    FftComplex a{x0 + x1, 0.0};
    FftComplex b{x0 - x1, 0.0};
    FftComplex c{x2 + x3, 0.0};
    FftComplex d{x2 - x3, 0.0};
    Butterfly(a, c, first);
    Butterfly(b, d, second);
    FftComplex* group = buffer + 4 * g;
    group[0] = a;
    group[1] = b;
    group[2] = c;
    group[3] = d;
  }
  return 2;
}

void FftStages(FftComplex* buffer, std::int32_t order, const FftComplex* twiddles,
               std::int32_t firstStage, std::int32_t lastBin) noexcept {
  CurrentStages()(Transform{buffer, order, twiddles, firstStage, lastBin});
}

void dsp::FftPasses(FftComplex* buffer, std::int32_t order, const FftComplex* twiddles) noexcept {
  FftStages(buffer, order, twiddles, 0, PowerOfTwo(order) - 1);
}
