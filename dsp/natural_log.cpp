// ln x = e ln 2 + ln c + ln(1 + t): x = 2^e m with m in [1/sqrt 2, sqrt 2),
// c = j / 128 the table point nearest m, and t = (m - c) / c, |t| < 2^-7.5.
//
// A fast path sums the three parts with their small parts kept apart, to
// well within 2^-60 of the result, and returns the rounded sum when both
// ends of that bound round alike (all but about one input in a hundred).
// Otherwise an accurate path works the same parts out in double-double
// arithmetic, to about 2^-100, and rounds that.
#include "dsp/natural_log.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "dsp/simd.h"
#include "platform/avx.h"

namespace dsp {
namespace {

struct DoubleDouble {
  double hi;
  double lo;
};

// The sum and its rounding error, exactly.
DoubleDouble TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// The same when |a| >= |b|.
DoubleDouble FastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// The product and its rounding error, exactly (Dekker's product, as no
// fused multiply-add is used).
DoubleDouble TwoProduct(double a, double b) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double p = a * b;
  const double ca = kSplitter * a;
  const double ah = ca - (ca - a);
  const double al = a - ah;
  const double cb = kSplitter * b;
  const double bh = cb - (cb - b);
  const double bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

DoubleDouble Add(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble s = TwoSum(a.hi, b.hi);
  const DoubleDouble t = TwoSum(a.lo, b.lo);
  const DoubleDouble r = FastTwoSum(s.hi, s.lo + t.hi);
  return FastTwoSum(r.hi, r.lo + t.lo);
}

DoubleDouble Multiply(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble p = TwoProduct(a.hi, b.hi);
  return FastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// ln 2 in two parts; the first has eleven zero bits at its end, so that its
// product with any exponent is exact.
constexpr double kLn2Hi = 0x1.62e42fee00000p-1;
constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;
// ln 2 and 1/3 as double-doubles.
constexpr DoubleDouble kLn2{0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
constexpr DoubleDouble kThird{0x1.5555555555555p-2, 0x1.5555555555555p-56};

constexpr int kFirstPoint = 90;
constexpr int kPoints = 93;
constexpr DoubleDouble kLogOfPoint[kPoints] = {
#include "dsp/natural_log_table.inc"
};

// 1 / c = 128 / j, rounded; worked out by the compiler, which rounds as the
// machine does.
struct Reciprocals {
  double value[kPoints];
  constexpr Reciprocals() : value() {
    for (int i = 0; i < kPoints; ++i) {
      value[i] = 128.0 / (kFirstPoint + i);
    }
  }
};
constexpr Reciprocals kReciprocal;

// (-1)^(k+1) / k for k = 2 .. 13.
constexpr double kSeries[] = {-1.0 / 2, 1.0 / 3,  -1.0 / 4,  1.0 / 5,  -1.0 / 6,  1.0 / 7,
                              -1.0 / 8, 1.0 / 9,  -1.0 / 10, 1.0 / 11, -1.0 / 12, 1.0 / 13};

// x as 2^exponent m, m in [1/sqrt 2, sqrt 2), for a positive finite x.
struct Reduced {
  int exponent;
  int point;           // j, with c = j / 128
  double c;
  DoubleDouble t;      // (m - c) / c
};

Reduced Reduce(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  int exponent = static_cast<int>(bits >> 52) - 1023;
  if (exponent == -1023) {  // subnormal: scaled into the normal range first
    x *= 0x1p64;
    std::memcpy(&bits, &x, sizeof bits);
    exponent = static_cast<int>(bits >> 52) - 1023 - 64;
  }
  // m in [1, 2) has these significand bits; above sqrt 2 it is halved
  // instead (exactly: one exponent step down), without a branch, which the
  // random magnitudes of a spectrum would mispredict every other call.
  const std::uint64_t significand = bits & 0x000FFFFFFFFFFFFFull;
  const std::uint64_t aboveRootTwo = significand > 0x6A09E667F3BCDull ? 1 : 0;  // sqrt 2 = 0x1.6A09E667F3BCDp0
  exponent += static_cast<int>(aboveRootTwo);
  bits = significand | ((0x3FFull - aboveRootTwo) << 52);
  double m;
  std::memcpy(&m, &bits, sizeof m);
  Reduced reduced;
  reduced.exponent = exponent;
  reduced.point = static_cast<int>(m * 128.0 + 0.5);
  reduced.c = reduced.point / 128.0;
  const double r = m - reduced.c;  // exact: m and c are within a factor of two
  // t = r / c to about 2^-104: a first quotient, and what it leaves over.
  const double inverse = kReciprocal.value[reduced.point - kFirstPoint];
  const double q = r * inverse;
  // q c exactly in two parts: c has at most eight significant bits, so
  // each half of q times c is exact, and so is each difference (its terms
  // lie within a factor of two of each other).
  std::uint64_t qBits;
  std::memcpy(&qBits, &q, sizeof qBits);
  qBits &= ~std::uint64_t{0x3FFFFFF};  // the top 27 bits of q's significand
  double qHigh;
  std::memcpy(&qHigh, &qBits, sizeof qHigh);
  const double qLow = q - qHigh;
  const double residual = ((r - qHigh * reduced.c) - qLow * reduced.c) * inverse;
  reduced.t = FastTwoSum(q, residual);
  return reduced;
}

// Whether x needs no arithmetic: 0, negative, infinite or NaN.
bool Special(double x, double* result) {
  if (x > 0.0 && x <= std::numeric_limits<double>::max()) {
    return false;
  }
  *result = x == 0.0 ? -std::numeric_limits<double>::infinity()
                     : x > 0.0 ? x : std::numeric_limits<double>::quiet_NaN();
  return true;
}

double Accurate(const Reduced& reduced) {
  const DoubleDouble t = reduced.t;
  const double th = t.hi;
  // ln(1 + t): the terms from t^5 on in plain double, the first four in
  // double-double.
  double tail = kSeries[11];
  for (int k = 10; k >= 3; --k) {
    tail = kSeries[k] + th * tail;
  }
  const double t2 = th * th;
  const double fifth = t2 * t2 * th * tail;
  DoubleDouble head = Add(Multiply(t, DoubleDouble{-0.25, 0.0}), kThird);
  head = Add(Multiply(t, head), DoubleDouble{-0.5, 0.0});
  head = Add(Multiply(t, head), DoubleDouble{1.0, 0.0});
  head = Multiply(t, head);
  const DoubleDouble log1p = Add(head, DoubleDouble{fifth, 0.0});
  const DoubleDouble scaled = Multiply(kLn2, DoubleDouble{static_cast<double>(reduced.exponent), 0.0});
  const DoubleDouble sum = Add(Add(scaled, kLogOfPoint[reduced.point - kFirstPoint]), log1p);
  return sum.hi + sum.lo;
}

}  // namespace

double NaturalLog(double x) noexcept {
  double special = 0.0;
  if (Special(x, &special)) {
    return special;
  }
  const Reduced reduced = Reduce(x);
  const double q = reduced.t.hi;
  // ln(1 + t) - t from its square to t^9, in plain double.
  double series = kSeries[7];
  for (int k = 6; k >= 0; --k) {
    series = kSeries[k] + q * series;
  }
  const double rest = q * q * series;
  const DoubleDouble& point = kLogOfPoint[reduced.point - kFirstPoint];
  const double exponent = static_cast<double>(reduced.exponent);
  const DoubleDouble whole = TwoSum(exponent * kLn2Hi, point.hi);  // exponent * kLn2Hi is exact
  const DoubleDouble sum = TwoSum(whole.hi, q);
  const double small = whole.lo + sum.lo + (reduced.t.lo + rest) + (exponent * kLn2Lo + point.lo);
  // Every error above lies far within 2^-60 of the result: when both ends
  // of that bound round to the same double, it is the nearest.
  const double bound = (sum.hi < 0.0 ? -sum.hi : sum.hi) * 0x1p-60;
  const double above = sum.hi + (small + bound);
  const double below = sum.hi + (small - bound);
  if (above == below) {
    return above;
  }
  return Accurate(reduced);
}

#if SPECTRUM_HAVE_SSE2
namespace {

// Two logarithms at once, operation for operation NaturalLog's fast path
// in the two lanes of each register, so the results are the same bits. A
// pair with an argument that is not a positive normal double goes through
// NaturalLog, and a lane whose rounding test fails through the accurate
// path.
void NaturalLogPair(const double* x, double* out) {
  const double x0 = x[0];  // out may be x
  const double x1 = x[1];
  const __m128d v = _mm_setr_pd(x0, x1);
  const __m128d normal = _mm_and_pd(_mm_cmpge_pd(v, _mm_set1_pd(std::numeric_limits<double>::min())),
                                    _mm_cmple_pd(v, _mm_set1_pd(std::numeric_limits<double>::max())));
  if (_mm_movemask_pd(normal) != 3) {
    out[0] = NaturalLog(x0);
    out[1] = NaturalLog(x1);
    return;
  }
  const __m128d one = _mm_set1_pd(1.0);
  // The exponent field as a double: 2^52 + field, less 2^52 + 1023, both exact.
  const __m128d field = _mm_or_pd(_mm_castsi128_pd(_mm_srli_epi64(_mm_castpd_si128(v), 52)), _mm_set1_pd(0x1p52));
  __m128d exponent = _mm_sub_pd(field, _mm_set1_pd(0x1p52 + 1023.0));
  const __m128d significand = _mm_castsi128_pd(_mm_set1_epi64x(0x000FFFFFFFFFFFFFll));
  __m128d m = _mm_or_pd(_mm_and_pd(v, significand), one);
  const __m128d aboveRootTwo = _mm_cmpgt_pd(m, _mm_set1_pd(1.4142135623730951));
  m = _mm_mul_pd(m, _mm_or_pd(_mm_and_pd(aboveRootTwo, _mm_set1_pd(0.5)), _mm_andnot_pd(aboveRootTwo, one)));
  exponent = _mm_add_pd(exponent, _mm_and_pd(aboveRootTwo, one));
  const __m128i point = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(m, _mm_set1_pd(128.0)), _mm_set1_pd(0.5)));
  const int first = _mm_cvtsi128_si32(point) - kFirstPoint;
  const int second = _mm_cvtsi128_si32(_mm_shuffle_epi32(point, 1)) - kFirstPoint;
  const __m128d c = _mm_mul_pd(_mm_cvtepi32_pd(point), _mm_set1_pd(1.0 / 128.0));
  const __m128d r = _mm_sub_pd(m, c);
  const __m128d inverse = _mm_setr_pd(kReciprocal.value[first], kReciprocal.value[second]);
  const __m128d q = _mm_mul_pd(r, inverse);
  const __m128d qHigh = _mm_and_pd(q, _mm_castsi128_pd(_mm_set1_epi64x(~0x3FFFFFFll)));
  const __m128d qLow = _mm_sub_pd(q, qHigh);
  const __m128d residual = _mm_mul_pd(_mm_sub_pd(_mm_sub_pd(r, _mm_mul_pd(qHigh, c)), _mm_mul_pd(qLow, c)), inverse);
  const __m128d th = _mm_add_pd(q, residual);
  const __m128d tl = _mm_sub_pd(residual, _mm_sub_pd(th, q));

  __m128d series = _mm_set1_pd(kSeries[7]);
  for (int k = 6; k >= 0; --k) {
    series = _mm_add_pd(_mm_set1_pd(kSeries[k]), _mm_mul_pd(th, series));
  }
  const __m128d rest = _mm_mul_pd(_mm_mul_pd(th, th), series);
  const __m128d pointHi = _mm_setr_pd(kLogOfPoint[first].hi, kLogOfPoint[second].hi);
  const __m128d pointLo = _mm_setr_pd(kLogOfPoint[first].lo, kLogOfPoint[second].lo);
  const auto twoSum = [](__m128d a, __m128d b, __m128d* lo) {
    const __m128d sum = _mm_add_pd(a, b);
    const __m128d bb = _mm_sub_pd(sum, a);
    *lo = _mm_add_pd(_mm_sub_pd(a, _mm_sub_pd(sum, bb)), _mm_sub_pd(b, bb));
    return sum;
  };
  __m128d wholeLo;
  const __m128d wholeHi = twoSum(_mm_mul_pd(exponent, _mm_set1_pd(kLn2Hi)), pointHi, &wholeLo);
  __m128d sumLo;
  const __m128d sumHi = twoSum(wholeHi, th, &sumLo);
  const __m128d small = _mm_add_pd(_mm_add_pd(_mm_add_pd(wholeLo, sumLo), _mm_add_pd(tl, rest)),
                                   _mm_add_pd(_mm_mul_pd(exponent, _mm_set1_pd(kLn2Lo)), pointLo));
  const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), sumHi);
  const __m128d bound = _mm_mul_pd(magnitude, _mm_set1_pd(0x1p-60));
  const __m128d above = _mm_add_pd(sumHi, _mm_add_pd(small, bound));
  const __m128d below = _mm_add_pd(sumHi, _mm_sub_pd(small, bound));
  _mm_storeu_pd(out, above);
  const int rounded = _mm_movemask_pd(_mm_cmpeq_pd(above, below));
  if ((rounded & 1) == 0) {
    out[0] = Accurate(Reduce(x0));
  }
  if ((rounded & 2) == 0) {
    out[1] = Accurate(Reduce(x1));
  }
}

}  // namespace
#endif

#if SPECTRUM_HAVE_AVX
namespace {

// The sums of four pairs and their rounding errors, exactly, as
// NaturalLogPair's twoSum (a lambda would not take on the AVX2 target).
SPECTRUM_AVX2 inline __m256d TwoSumQuad(__m256d a, __m256d b, __m256d* lo) {
  const __m256d sum = _mm256_add_pd(a, b);
  const __m256d bb = _mm256_sub_pd(sum, a);
  *lo = _mm256_add_pd(_mm256_sub_pd(a, _mm256_sub_pd(sum, bb)), _mm256_sub_pd(b, bb));
  return sum;
}

// Four logarithms at once where the processor has AVX2: NaturalLogPair's
// operations, in the same order, in four lanes, so the results are the
// same bits. Four arguments that are not all positive normal doubles go
// through NaturalLog, and a lane whose rounding test fails through the
// accurate path.
SPECTRUM_AVX2 void NaturalLogQuad(const double* x, double* out) {
  const __m256d v = _mm256_loadu_pd(x);  // out may be x: every lane is read before any is written
  const __m256d normal =
      _mm256_and_pd(_mm256_cmp_pd(v, _mm256_set1_pd(std::numeric_limits<double>::min()), _CMP_GE_OQ),
                    _mm256_cmp_pd(v, _mm256_set1_pd(std::numeric_limits<double>::max()), _CMP_LE_OQ));
  if (_mm256_movemask_pd(normal) != 15) {
    double in[4];
    _mm256_storeu_pd(in, v);
    for (int k = 0; k < 4; ++k) {
      out[k] = NaturalLog(in[k]);
    }
    return;
  }
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d field =
      _mm256_or_pd(_mm256_castsi256_pd(_mm256_srli_epi64(_mm256_castpd_si256(v), 52)), _mm256_set1_pd(0x1p52));
  __m256d exponent = _mm256_sub_pd(field, _mm256_set1_pd(0x1p52 + 1023.0));
  const __m256d significand = _mm256_castsi256_pd(_mm256_set1_epi64x(0x000FFFFFFFFFFFFFll));
  __m256d m = _mm256_or_pd(_mm256_and_pd(v, significand), one);
  const __m256d aboveRootTwo = _mm256_cmp_pd(m, _mm256_set1_pd(1.4142135623730951), _CMP_GT_OQ);
  m = _mm256_mul_pd(m, _mm256_or_pd(_mm256_and_pd(aboveRootTwo, _mm256_set1_pd(0.5)),
                                    _mm256_andnot_pd(aboveRootTwo, one)));
  exponent = _mm256_add_pd(exponent, _mm256_and_pd(aboveRootTwo, one));
  const __m128i point =
      _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(m, _mm256_set1_pd(128.0)), _mm256_set1_pd(0.5)));
  const int j0 = _mm_extract_epi32(point, 0) - kFirstPoint;
  const int j1 = _mm_extract_epi32(point, 1) - kFirstPoint;
  const int j2 = _mm_extract_epi32(point, 2) - kFirstPoint;
  const int j3 = _mm_extract_epi32(point, 3) - kFirstPoint;
  const __m256d c = _mm256_mul_pd(_mm256_cvtepi32_pd(point), _mm256_set1_pd(1.0 / 128.0));
  const __m256d r = _mm256_sub_pd(m, c);
  const __m256d inverse =
      _mm256_setr_pd(kReciprocal.value[j0], kReciprocal.value[j1], kReciprocal.value[j2], kReciprocal.value[j3]);
  const __m256d q = _mm256_mul_pd(r, inverse);
  const __m256d qHigh = _mm256_and_pd(q, _mm256_castsi256_pd(_mm256_set1_epi64x(~0x3FFFFFFll)));
  const __m256d qLow = _mm256_sub_pd(q, qHigh);
  const __m256d residual = _mm256_mul_pd(
      _mm256_sub_pd(_mm256_sub_pd(r, _mm256_mul_pd(qHigh, c)), _mm256_mul_pd(qLow, c)), inverse);
  const __m256d th = _mm256_add_pd(q, residual);
  const __m256d tl = _mm256_sub_pd(residual, _mm256_sub_pd(th, q));

  __m256d series = _mm256_set1_pd(kSeries[7]);
  for (int k = 6; k >= 0; --k) {
    series = _mm256_add_pd(_mm256_set1_pd(kSeries[k]), _mm256_mul_pd(th, series));
  }
  const __m256d rest = _mm256_mul_pd(_mm256_mul_pd(th, th), series);
  const __m256d pointHi =
      _mm256_setr_pd(kLogOfPoint[j0].hi, kLogOfPoint[j1].hi, kLogOfPoint[j2].hi, kLogOfPoint[j3].hi);
  const __m256d pointLo =
      _mm256_setr_pd(kLogOfPoint[j0].lo, kLogOfPoint[j1].lo, kLogOfPoint[j2].lo, kLogOfPoint[j3].lo);
  __m256d wholeLo;
  const __m256d wholeHi = TwoSumQuad(_mm256_mul_pd(exponent, _mm256_set1_pd(kLn2Hi)), pointHi, &wholeLo);
  __m256d sumLo;
  const __m256d sumHi = TwoSumQuad(wholeHi, th, &sumLo);
  const __m256d small = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(wholeLo, sumLo), _mm256_add_pd(tl, rest)),
                                      _mm256_add_pd(_mm256_mul_pd(exponent, _mm256_set1_pd(kLn2Lo)), pointLo));
  const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), sumHi);
  const __m256d bound = _mm256_mul_pd(magnitude, _mm256_set1_pd(0x1p-60));
  const __m256d above = _mm256_add_pd(sumHi, _mm256_add_pd(small, bound));
  const __m256d below = _mm256_add_pd(sumHi, _mm256_sub_pd(small, bound));
  double in[4];
  _mm256_storeu_pd(in, v);
  _mm256_storeu_pd(out, above);
  const int rounded = _mm256_movemask_pd(_mm256_cmp_pd(above, below, _CMP_EQ_OQ));
  for (int k = 0; k < 4; ++k) {
    if ((rounded & (1 << k)) == 0) {
      out[k] = Accurate(Reduce(in[k]));
    }
  }
}

}  // namespace
#endif

void NaturalLogs(const double* x, double* out, int count) noexcept {
  int i = 0;
#if SPECTRUM_HAVE_AVX
  if (ProcessorHasAvx2()) {
    for (; i + 4 <= count; i += 4) {
      NaturalLogQuad(x + i, out + i);
    }
  }
#endif
#if SPECTRUM_HAVE_SSE2
  for (; i + 2 <= count; i += 2) {
    NaturalLogPair(x + i, out + i);
  }
#endif
  for (; i < count; ++i) {
    out[i] = NaturalLog(x[i]);
  }
}

double NaturalLogAccurate(double x) noexcept {
  double special = 0.0;
  return Special(x, &special) ? special : Accurate(Reduce(x));
}

}  // namespace dsp
