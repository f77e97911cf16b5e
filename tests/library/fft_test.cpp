// The FFT and the band magnitudes: against FFTW over every size that
// matters, the fast stages bit-identical to the literal ones on every
// backend, and the cases of the twiddle table and the bit reversal.
#include <gtest/gtest.h>

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "analyzer/spectrum_analyzer.hpp"
#include "dsp/fft_literal.h"
#include "dsp/fft_order.h"
#include "dsp/fft_stages.h"
#include "dsp/fft_tables.h"
#include "platform/heap_request.h"
#include "support/signals.h"

namespace {

using testing_support::kFullScale;
using testing_support::Noise;
using testing_support::ToneFrame;

// Reference magnitudes from FFTW, one per bin without bin 0: element k - 1 holds bin k, so a
// transform of N points gives N - 1 values and one of a single point gives none. Dividing by N
// matches the scale of the bands under test.
std::vector<double> FftwMagnitudes(const std::vector<std::int16_t>& frame) {
  const int size = 1 << FftOrderFor(static_cast<std::int32_t>(frame.size()));
  auto* data = fftw_alloc_complex(static_cast<std::size_t>(size));
  // Input and output are the same array, so the transform runs in place. The samples go in after
  // planning, as FFTW may overwrite its arrays while it plans with other flags than FFTW_ESTIMATE.
  fftw_plan plan = fftw_plan_dft_1d(size, data, data, FFTW_FORWARD, FFTW_ESTIMATE);
  for (int i = 0; i < size; ++i) {
    // Samples past the end of the frame become zeros up to the power of two, as a frame of 500 is
    // filled up to 512.
    data[i][0] = i < static_cast<int>(frame.size()) ? frame[static_cast<std::size_t>(i)] : 0.0;
    data[i][1] = 0.0;
  }
  fftw_execute(plan);
  std::vector<double> magnitudes;
  for (int k = 1; k < size; ++k) {
    magnitudes.push_back(std::hypot(data[k][0], data[k][1]) / size);
  }
  fftw_destroy_plan(plan);
  fftw_free(data);
  return magnitudes;
}

// Bands of the frame through ComputeSpectrum, bandTotal of them.
std::vector<double> OurBands(SpectrumAnalyzer& analyzer, const std::vector<std::int16_t>& frame,
                             int bandTotal, double* maximum = nullptr) {
  // No magnitude is negative, so a band that ComputeSpectrum left unwritten still shows -1.0 and
  // fails the comparison.
  std::vector<double> bands(static_cast<std::size_t>(bandTotal), -1.0);
  const double result = analyzer.ComputeSpectrum(frame.data(), static_cast<std::int32_t>(frame.size()),
                                                  bands.data(), bandTotal, 0.0);
  if (maximum != nullptr) {
    *maximum = result;
  }
  return bands;
}

TEST(Spectrum, MatchesFftwForEverySizeThatMatters) {
  std::vector<int> sizes;
  for (int size = 1; size <= 8192; size *= 2) {
    for (int count : {size - 1, size, size + 1}) {
      // Neighbours of small powers overlap (1 + 1 is 2, 4 - 1 is 3), so only a count above the
      // last one is taken. The list runs 1, 2, 3, 4, 5, 7, 8, 9, 15 and so on up to 8192,
      // ascending and without duplicates.
      if (count >= 1 && count <= 8192 && (sizes.empty() || count > sizes.back())) {
        sizes.push_back(count);
      }
    }
  }
  // Relative to full scale, about 3.3e-5 in units of a sample, because the two transforms round
  // differently.
  const double tolerance = 1e-9 * 32767;
  for (int count : sizes) {
    SpectrumAnalyzer analyzer;
    const int size = 1 << FftOrderFor(count);
    for (unsigned seed = 0; seed < 3; ++seed) {
      const std::vector<std::int16_t> frame = Noise(count, 1000 * count + seed);
      double maximum = 0.0;
      // Asks for as many bands as the transform has points, which is one more than the bins above
      // bin 0. The last band therefore has no bin behind it. With a count of 1 it is the only
      // band, and the loop below does not run.
      const std::vector<double> ours = OurBands(analyzer, frame, size, &maximum);
      const std::vector<double> reference = FftwMagnitudes(frame);
      double largest = 0.0;
      for (int i = 0; i + 1 < size; ++i) {
        ASSERT_NEAR(reference[static_cast<std::size_t>(i)], ours[static_cast<std::size_t>(i)], tolerance)
            << "count " << count << ", bin " << i + 1;
        largest = std::max(largest, ours[static_cast<std::size_t>(i)]);
      }
      EXPECT_EQ(0.0, ours.back()) << "the bin past the transform shows as 0.0";
      // Exact equality holds because the maximum is one of the returned bands, or the 0.0 that
      // OurBands passes in as the starting value, and largest starts from 0.0 too.
      EXPECT_EQ(largest, maximum) << "count " << count;
    }
  }
}

// A frame and what the literal form makes of it: load, bit reversal, the
// literal stages.
std::vector<FftComplex> LiteralTransform(SpectrumAnalyzer& analyzer, const std::vector<std::int16_t>& frame) {
  const std::int32_t count = static_cast<std::int32_t>(frame.size());
  const std::int32_t order = FftOrderFor(count);
  const std::int32_t size = 1 << order;
  // The table stays in the analyzer, so the fast stages and ComputeSpectrum calls that follow on
  // it at the same order work with the very factors used here. twiddleOrder has to be kept in step
  // with the table, as it decides whether one is built.
  if (analyzer.twiddleOrder != order) {
    analyzer.BuildTwiddles(order);
    analyzer.twiddleOrder = order;
  }
  std::vector<FftComplex> buffer(static_cast<std::size_t>(size), FftComplex{0.0, 0.0});
  for (std::int32_t i = 0; i < count; ++i) {
    buffer[static_cast<std::size_t>(i)] = FftComplex{static_cast<double>(frame[static_cast<std::size_t>(i)]), 0.0};
  }
  // The stages expect bit-reversed input and leave the bins in natural order, so element k of the
  // result is bin k.
  analyzer.BitReversePermute(buffer.data(), order);
  FftPassesLiteral(buffer.data(), order, analyzer.twiddles);
  return buffer;
}

// Compares bytes and not values, so 0.0 and -0.0 count as different. b must hold at least a.size()
// elements; what lies beyond them is not looked at.
bool BitIdentical(const std::vector<FftComplex>& a, const FftComplex* b) {
  return std::memcmp(a.data(), b, a.size() * sizeof(FftComplex)) == 0;
}

struct NamedFrame {
  const char* name;
  std::vector<std::int16_t> samples;
};

// Frames for the bitwise comparisons: extremes of the sample range, impulses, tones and noise,
// with lengths such as 3, 5 and 500 that need zero filling. Three entries are finished by their
// position in the list, so a new frame belongs after the first five or the indices below must move
// with it.
std::vector<NamedFrame> BitIdentityFrames() {
  std::vector<NamedFrame> frames = {
      {"silence", std::vector<std::int16_t>(512, 0)},
      {"full scale", std::vector<std::int16_t>(512, 32767)},
      {"minus 32768", std::vector<std::int16_t>(512, -32768)},
      {"impulse at 0", ToneFrame(0, kFullScale)},
      {"impulse at 77", ToneFrame(0, kFullScale)},
      {"tone at bin 1", ToneFrame(1, kFullScale)},
      {"tone at bin 49", ToneFrame(49, kFullScale)},
      {"tone at bin 50", ToneFrame(50, kFullScale)},
      {"noise 512", Noise(512, 7)},
      {"noise 500", Noise(500, 8)},
      {"noise 2", Noise(2, 9)},
      {"noise 3", Noise(3, 10)},
      {"noise 8192", Noise(8192, 11)},
      {"noise 1", Noise(1, 12)},
      {"noise 4", Noise(4, 13)},
      {"noise 5", Noise(5, 14)},
      {"noise 8", Noise(8, 15)},
      {"noise 16", Noise(16, 16)},
      {"noise 32", Noise(32, 18)},  // the smallest size the transposing load takes
      {"noise 64", Noise(64, 19)},
      {"noise 2048", Noise(2048, 17)},
  };
  frames[3].samples[0] = -32768;
  frames[4].samples[77] = 32767;
  // Even samples become -32768 and odd ones stay 32767, a swing over the whole range at every
  // step. Bin 256 then sums to -256 * 65535 = -16776960, close to the largest size a 512-point bin
  // can reach.
  for (int i = 0; i < 512; i += 2) {
    frames[1].samples[static_cast<std::size_t>(i)] = -32768;
  }
  return frames;
}

TEST(FastStages, AreBitIdenticalToTheLiteralFormOnEveryBackend) {
  const FftBackend best = FftBestBackend();
  int backendsTried = 0;
  for (FftBackend backend : {FftBackend::Portable, FftBackend::Sse2, FftBackend::Avx}) {
    // A backend that cannot be selected here is passed over, and backendsTried counts the others.
    if (!FftUseBackend(backend)) {
      continue;
    }
    ++backendsTried;
    for (const NamedFrame& frame : BitIdentityFrames()) {
      SCOPED_TRACE(std::string(frame.name) + ", backend " + std::to_string(static_cast<int>(backend)));
      SpectrumAnalyzer analyzer;
      const std::vector<FftComplex> literal = LiteralTransform(analyzer, frame.samples);
      const std::int32_t count = static_cast<std::int32_t>(frame.samples.size());
      const std::int32_t order = FftOrderFor(count);

      // The fused load and first stages, then the other stages: all of
      // them, and only those that bins 0 .. 50 need.
      const std::int32_t size = 1 << order;
      // The return value tells FftStages where to go on. It is used again in the loop below, where
      // order and backend are the same.
      const std::int32_t done =
          FftLoadFirstStages(FftWorkBuffer, order, frame.samples.data(), count, analyzer.twiddles);
      FftStages(FftWorkBuffer, order, analyzer.twiddles, done, size - 1);
      EXPECT_TRUE(BitIdentical(literal, FftWorkBuffer));
      for (std::int32_t lastBin : {0, 1, 49, 50, 51}) {
        const std::int32_t shown = std::min(lastBin, size - 1) + 1;
        // FftStages works in place, so the work buffer has to be loaded afresh for each lastBin.
        // Only bins 0 .. lastBin are compared, and for short frames the limit is the last bin:
        // with 4 points, 49 becomes 3 and four bins are compared.
        FftLoadFirstStages(FftWorkBuffer, order, frame.samples.data(), count, analyzer.twiddles);
        FftStages(FftWorkBuffer, order, analyzer.twiddles, done, std::min(lastBin, size - 1));
        EXPECT_TRUE(BitIdentical(std::vector<FftComplex>(literal.begin(), literal.begin() + shown), FftWorkBuffer))
            << "bins 0 .. " << lastBin;
      }

      // All stages through the analyzer's own FftPasses on a bit-reversed load.
      std::vector<FftComplex> buffer(literal.size(), FftComplex{0.0, 0.0});
      for (std::int32_t i = 0; i < count; ++i) {
        buffer[static_cast<std::size_t>(i)].re = frame.samples[static_cast<std::size_t>(i)];
      }
      analyzer.BitReversePermute(buffer.data(), order);
      // Relies on the table that LiteralTransform left in this analyzer for the same order.
      analyzer.FftPasses(buffer.data(), order);
      EXPECT_TRUE(BitIdentical(literal, buffer.data()));
    }
  }
  // The choice of backend outlives this test, so it is put back for the tests that follow. The
  // checks above are EXPECT and not ASSERT, as a failed ASSERT would return before this line.
  FftUseBackend(best);
  // Without this the test would pass with nothing compared if no backend could be selected.
  EXPECT_GE(backendsTried, 1);
}

// Each band is the literal sqrt((re^2 + im^2) / N^2) of the literal
// transform's bin, bit for bit, for a few counts of bands up to every bin.
TEST(Spectrum, BandsAreTheLiteralMagnitudesBitForBit) {
  for (const NamedFrame& frame : BitIdentityFrames()) {
    SCOPED_TRACE(frame.name);
    SpectrumAnalyzer analyzer;
    const std::vector<FftComplex> literal = LiteralTransform(analyzer, frame.samples);
    const double n = static_cast<double>(literal.size());
    // The last count is every bin but bin 0. For the frame of one sample that is 0 bands, which is
    // skipped below.
    for (int bandTotal : {1, 49, 50, static_cast<int>(literal.size()) - 1}) {
      if (bandTotal < 1) {
        continue;
      }
      const std::vector<double> bands = OurBands(analyzer, frame.samples, bandTotal);
      for (int i = 0; i < bandTotal && i + 1 < static_cast<int>(literal.size()); ++i) {
        const FftComplex x = literal[static_cast<std::size_t>(i) + 1];
        // Kept in this form on purpose: std::hypot, as used for the FFTW reference, may round the
        // last bit differently and break the bitwise comparison.
        const double expected = std::sqrt((x.re * x.re + x.im * x.im) / (n * n));
        ASSERT_EQ(0, std::memcmp(&expected, &bands[static_cast<std::size_t>(i)], sizeof expected))
            << "band " << i << " of " << bandTotal;
      }
    }
  }
}

// A full-scale sinusoid of P periods a frame lands in band P - 1 alone
// (bin P), at half of full scale, and is the frame's maximum; the last
// band (bin 50 of 50 bands) is shown and counted like the others.
TEST(Spectrum, ASinusoidLandsInItsBinsBandAlone) {
  for (const int periods : {10, 1, 50}) {
    SpectrumAnalyzer analyzer;
    double maximum = 0.0;
    const std::vector<double> bands = OurBands(analyzer, ToneFrame(periods, kFullScale), 50, &maximum);
    const auto band = static_cast<std::size_t>(periods - 1);
    // A real sinusoid divides evenly between bin P and its mirror 512 - P, so 32767 shows as
    // 16383.5; 10 periods land in bands[9]. The tolerances here and below leave room for samples
    // rounded to 16 bits.
    EXPECT_NEAR(16383.5, bands[band], 0.5) << periods << " periods";
    EXPECT_EQ(bands[band], maximum) << periods << " periods";
    for (std::size_t i = 0; i < bands.size(); ++i) {
      if (i != band) {
        EXPECT_LT(bands[i], 0.1) << periods << " periods, band " << i;
      }
    }
  }
}

// A constant that fills the transform has content in bin 0 only, and bin 0 has no band, so equal
// values cancel to exactly 0.0 elsewhere.
TEST(Spectrum, ConstantFramesShowNothingUnlessZeroFillMakesAnEdge) {
  SpectrumAnalyzer analyzer;
  double maximum = -1.0;
  for (double band : OurBands(analyzer, std::vector<std::int16_t>(512, 1234), 50, &maximum)) {
    EXPECT_EQ(0.0, band);
  }
  EXPECT_EQ(0.0, maximum);
  for (double band : OurBands(analyzer, std::vector<std::int16_t>(512, 0), 50, &maximum)) {
    EXPECT_EQ(0.0, band);
  }
  EXPECT_EQ(0.0, maximum) << "silence returns the initial maximum";
  // The 12 filled zeros act as a notch in the constant: the lowest bins come to about 12 * 1234 /
  // 512, or 28.9, well above the limit of 1.
  OurBands(analyzer, std::vector<std::int16_t>(500, 1234), 50, &maximum);
  EXPECT_GT(maximum, 1.0) << "500 samples and 12 zeros leak into the shown bins";
}

TEST(Spectrum, AnInitialMaximumAboveEveryBandIsReturnedUnchanged) {
  SpectrumAnalyzer analyzer;
  const std::vector<std::int16_t> frame = Noise(512, 3);
  std::vector<double> bands(50);
  // No band can exceed 32768, so the starting value of 1e9 has to come back.
  EXPECT_EQ(1e9, analyzer.ComputeSpectrum(frame.data(), 512, bands.data(), 50, 1e9));
}

TEST(Spectrum, Minus32768EntersTheTransformAsItIs) {
  SpectrumAnalyzer analyzer;
  std::vector<std::int16_t> impulse(512, 0);
  impulse[0] = -32768;
  for (double band : OurBands(analyzer, impulse, 50)) {
    // An impulse at sample 0 gives each bin the same value, so each band is exactly 64. A sample
    // clamped to 32767 would give about 63.998.
    EXPECT_EQ(32768.0 / 512, band);
  }
}

// The order is the smallest whose power of two holds the count: 500 fits in 512 (order 9), 513
// needs 1024 (order 10), and counts of 1 and 0 both give order 0, for which a table is still
// built.
TEST(Spectrum, OrderAndTableFollowTheCount) {
  struct Case {
    std::int32_t count;
    std::int32_t order;
  };
  for (const Case c : {Case{512, 9}, Case{500, 9}, Case{513, 10}, Case{2, 1}, Case{1, 0}, Case{0, 0}}) {
    SpectrumAnalyzer analyzer;
    // At least one sample, so that the count of 0 still comes with a real pointer.
    const std::vector<std::int16_t> frame = Noise(std::max(c.count, 1), 5);
    std::vector<double> bands(1);
    analyzer.ComputeSpectrum(frame.data(), c.count, bands.data(), 1, 0.0);
    EXPECT_EQ(c.order, analyzer.twiddleOrder) << "count " << c.count;
    ASSERT_NE(nullptr, analyzer.twiddles);
    if (c.order == 1) {
      EXPECT_EQ(1.0, analyzer.twiddles[0].re);
      EXPECT_EQ(0.0, analyzer.twiddles[0].im);
      // 0.0 and -0.0 compare equal, so the check before this one cannot see the sign.
      EXPECT_TRUE(std::signbit(analyzer.twiddles[0].im)) << "W[0] is (1, -0)";
    }
  }
}

TEST(Spectrum, TheTableIsBuiltOncePerOrderAndRebuiltOnANewOne) {
  SpectrumAnalyzer analyzer;
  std::vector<double> bands(50);
  const std::vector<std::int16_t> frame = Noise(1024, 4);
  analyzer.ComputeSpectrum(frame.data(), 512, bands.data(), 50, 0.0);
  const FftComplex* table = analyzer.twiddles;
  // Counted after the first call, which builds the table for order 9. A count of 300 also fills up
  // to 512 and must reuse it, while 1024 needs order 10 and exactly one more request.
  const long requests = HeapRequestsMade();
  analyzer.ComputeSpectrum(frame.data(), 512, bands.data(), 50, 0.0);
  analyzer.ComputeSpectrum(frame.data(), 300, bands.data(), 50, 0.0);  // same order
  EXPECT_EQ(requests, HeapRequestsMade());
  EXPECT_EQ(table, analyzer.twiddles);
  analyzer.ComputeSpectrum(frame.data(), 1024, bands.data(), 50, 0.0);
  EXPECT_EQ(requests + 1, HeapRequestsMade());
  EXPECT_EQ(10, analyzer.twiddleOrder);
  EXPECT_EQ(-1.0, analyzer.twiddles[256].im);  // W[N/4] = (cos, -sin) of a quarter turn
}

TEST(Spectrum, AFailedTableSkipsTheTransformAndIsTriedAgain) {
  SpectrumAnalyzer analyzer;
  std::vector<double> bands(50, 7.0);
  const std::vector<std::int16_t> frame = ToneFrame(10, kFullScale);
  const long blocks = HeapBlocksHeld();
  // Frame and bands are allocated by now, so the request that fails is the one for the table.
  HeapFailRequestAfter(0);
  EXPECT_EQ(0.25, analyzer.ComputeSpectrum(frame.data(), 512, bands.data(), 50, 0.25));
  HeapFailRequestAfter(-1);
  EXPECT_EQ(nullptr, analyzer.twiddles);
  // An order of -1 stands for no table. Were it 9 after the failure, the next call would take the
  // missing table for a current one and not try again.
  EXPECT_EQ(-1, analyzer.twiddleOrder);
  EXPECT_EQ(blocks, HeapBlocksHeld());
  // The 7.0 from the start must survive, since a skipped transform writes no bands and returns the
  // initial maximum.
  for (double band : bands) {
    EXPECT_EQ(7.0, band);
  }
  EXPECT_NEAR(16383.5, analyzer.ComputeSpectrum(frame.data(), 512, bands.data(), 50, 0.0), 0.5);
  EXPECT_EQ(9, analyzer.twiddleOrder);
}

TEST(Spectrum, OversizedCountsAndBandTotalsStayInsideTheTransform) {
  SpectrumAnalyzer analyzer;
  const std::vector<std::int16_t> frame = Noise(20000, 6);
  std::vector<double> bands(9000, -1.0);
  analyzer.ComputeSpectrum(frame.data(), 20000, bands.data(), 9000, 0.0);
  // 20000 samples would need order 15, but the order stops at 13, which is 8192 points. Bins 1 ..
  // 8191 fill bands 0 .. 8190, so band 8191 is the first without a bin.
  EXPECT_EQ(13, analyzer.twiddleOrder);
  for (std::size_t i = 8191; i < bands.size(); ++i) {
    ASSERT_EQ(0.0, bands[i]) << "band " << i;
  }
  std::vector<double> wide(8, -1.0);
  const std::vector<std::int16_t> four = Noise(4, 2);
  analyzer.ComputeSpectrum(four.data(), 4, wide.data(), 8, 0.0);
  EXPECT_GT(wide[0], 0.0);
  // Four samples give bins 1 .. 3 in bands 0 .. 2; the bands from 3 on have no bin and must read
  // 0.0, not the -1.0 they started with.
  for (std::size_t i = 3; i < wide.size(); ++i) {
    EXPECT_EQ(0.0, wide[i]);
  }
}

TEST(BitReversal, OfOrderThreeSwapsOneWithFourAndThreeWithSix) {
  SpectrumAnalyzer analyzer;
  FftComplex buffer[8];
  for (int i = 0; i < 8; ++i) {
    // The imaginary part is the negated index, which shows that both parts of an element move
    // together.
    buffer[i] = FftComplex{static_cast<double>(i), -static_cast<double>(i)};
  }
  analyzer.BitReversePermute(buffer, 3);
  // In three bits 1 (001) trades places with 4 (100) and 3 (011) with 6 (110); 0, 2, 5 and 7 read
  // the same both ways and stay.
  const int expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(expected[i], buffer[i].re) << "element " << i;
    EXPECT_EQ(-expected[i], buffer[i].im) << "element " << i;
  }
  FftComplex single{5.0, 6.0};
  // Order 0 means one element, which has nothing to trade places with.
  analyzer.BitReversePermute(&single, 0);
  EXPECT_EQ(5.0, single.re);
}

}  // namespace
