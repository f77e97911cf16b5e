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
  bits = (bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;
  double m;
  std::memcpy(&m, &bits, sizeof m);
  if (m > 1.4142135623730951) {
    m *= 0.5;
    ++exponent;
  }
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

double NaturalLogAccurate(double x) noexcept {
  double special = 0.0;
  return Special(x, &special) ? special : Accurate(Reduce(x));
}

}  // namespace dsp
