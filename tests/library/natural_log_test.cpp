// The library's own logarithm and twiddle factors: the special values, the
// fast path against the accurate one, and both against the C runtime's
// (which may be off by one in the last place, never more). That each value
// is the correctly rounded one is checked against mpmath by the
// natural_log_rounding and dsp_tables tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dsp/fft_complex.h"
#include "dsp/log_scale.h"
#include "dsp/natural_log.h"
#include "dsp/twiddle_table.h"
#include "platform/heap_request.h"

namespace {

// How many doubles lie between a and b.
std::int64_t UlpsApart(double a, double b) {
  std::int64_t x;
  std::int64_t y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  x = x < 0 ? std::numeric_limits<std::int64_t>::min() - x : x;
  y = y < 0 ? std::numeric_limits<std::int64_t>::min() - y : y;
  return x > y ? x - y : y - x;
}

TEST(NaturalLog, SpecialValuesAndExactOnes) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(-inf, dsp::NaturalLog(0.0));
  EXPECT_EQ(-inf, dsp::NaturalLog(-0.0));
  EXPECT_TRUE(std::isnan(dsp::NaturalLog(-1.0)));
  EXPECT_TRUE(std::isnan(dsp::NaturalLog(-inf)));
  EXPECT_TRUE(std::isnan(dsp::NaturalLog(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(inf, dsp::NaturalLog(inf));
  EXPECT_EQ(0.0, dsp::NaturalLog(1.0));
  EXPECT_EQ(0x1.62e42fefa39efp-1, dsp::NaturalLog(2.0));  // ln 2, rounded
  EXPECT_EQ(1.0, dsp::NaturalLog(2.718281828459045)) << "ln of e as a double rounds to 1";
  EXPECT_EQ(0.0, LogScale(0.0));
  // The smallest subnormal and the largest double.
  EXPECT_EQ(-0x1.74385446d71c3p+9, dsp::NaturalLog(std::numeric_limits<double>::denorm_min()));
  EXPECT_EQ(0x1.62e42fefa39efp+9, dsp::NaturalLog(std::numeric_limits<double>::max()));
}

TEST(NaturalLog, FastPathIsTheAccurateOneAndTheRuntimesWithinOneUlp) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> spread(0.0, 2147483648.0);
  std::uniform_int_distribution<std::uint64_t> anyBits(1, 0x7FEFFFFFFFFFFFFFull);
  long differFromRuntime = 0;
  for (int i = 0; i < 400000; ++i) {
    double x = 2.718281828459045 + spread(random);
    if (i % 2 == 1) {
      const std::uint64_t bits = anyBits(random);
      std::memcpy(&x, &bits, sizeof x);
    }
    const double ours = dsp::NaturalLog(x);
    ASSERT_EQ(dsp::NaturalLogAccurate(x), ours) << std::hexfloat << x;
    const double runtime = std::log(x);
    ASSERT_LE(UlpsApart(ours, runtime), 1) << std::hexfloat << x;
    differFromRuntime += ours != runtime ? 1 : 0;
  }
  RecordProperty("differ_from_runtime", static_cast<int>(differFromRuntime));
}

// The logarithms worked out together are NaturalLog's, bit for bit: on
// pairs of ordinary arguments (about one in a hundred of which takes the
// accurate path), pairs with one special or subnormal argument, and counts
// that leave one over.
TEST(NaturalLog, ManyAtOnceAreEachOnesBits) {
  const double inf = std::numeric_limits<double>::infinity();
  const double specials[] = {0.0, -0.0, -1.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::denorm_min(), 0x1.8p-1030,
                             std::numeric_limits<double>::min(), std::numeric_limits<double>::max(), 1.0,
                             1.4142135623730951, 0x1.6a09e667f3bcep0, 0x1.fffffffffffffp-1};
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> spread(0.0, 2147483648.0);
  std::uniform_int_distribution<std::uint64_t> anyBits(1, 0x7FEFFFFFFFFFFFFFull);
  std::uniform_int_distribution<std::size_t> anySpecial(0, std::size(specials) - 1);
  std::vector<double> x(1001);
  std::vector<double> many(x.size());
  for (int round = 0; round < 400; ++round) {
    for (std::size_t i = 0; i < x.size(); ++i) {
      const int kind = static_cast<int>(random() % 16);
      if (kind == 0) {
        x[i] = specials[anySpecial(random)];
      } else if (kind < 8) {
        x[i] = 2.718281828459045 + spread(random);
      } else {
        const std::uint64_t bits = anyBits(random);
        std::memcpy(&x[i], &bits, sizeof bits);
      }
    }
    const int count = static_cast<int>(x.size()) - round % 2;
    dsp::NaturalLogs(x.data(), many.data(), count);
    for (int i = 0; i < count; ++i) {
      const double one = dsp::NaturalLog(x[i]);
      ASSERT_EQ(0, std::memcmp(&one, &many[i], sizeof one)) << std::hexfloat << x[i] << " at " << i;
    }
  }
  double shown[64];
  LogScales(x.data(), shown, 64);
  for (int i = 0; i < 64; ++i) {
    const double one = LogScale(x[i]);
    ASSERT_EQ(0, std::memcmp(&one, &shown[i], sizeof one)) << std::hexfloat << x[i];
  }
}

// The twiddle factors of every size: W[i] = cos - j sin of fl(2 pi i) / N,
// within one ulp of the runtime's, and cos(pi/2), on which the C
// runtimes of the platforms built for disagree, as it rounds.
TEST(TwiddleTable, EverySizeFromTheOneTable) {
  for (std::int32_t order = 1; order <= 13; ++order) {
    FftComplex* twiddles = nullptr;
    ASSERT_EQ(1, dsp::BuildTwiddles(twiddles, order));
    const std::int32_t size = 1 << order;
    for (std::int32_t i = 0; i < size / 2; ++i) {
      const double theta = (i * 6.283185307179586) / size;
      EXPECT_LE(UlpsApart(twiddles[i].re, std::cos(theta)), 1) << order << " " << i;
      EXPECT_LE(UlpsApart(twiddles[i].im, -std::sin(theta)), 1) << order << " " << i;
    }
    if (order >= 2) {
      EXPECT_EQ(6.123233995736766e-17, twiddles[size / 4].re) << "cos(pi/2) at " << size;
      EXPECT_EQ(-1.0, twiddles[size / 4].im);
    }
    EXPECT_EQ(1.0, twiddles[0].re);
    EXPECT_EQ(0.0, twiddles[0].im);
    HeapRelease(twiddles);
  }
}

}  // namespace
