// Level measurement: full scale is exactly 1.0 on both scales, -32768
// counts as 32767, and the floor lowers the RMS level only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "analyzer/spectrum_analyzer.hpp"
#include "dsp/log_scale.h"

namespace {

// Checks MeasureLevel in three ways: against a table of frames with known levels, just under full
// scale, and against a plain loop over random samples. Each LevelCase row goes through the
// parameterised Level test once per scale, with frames from the small builders and logarithmic
// expectations from Log. The last test pins LogScale itself, on which those expectations rest.
// This factor is 1/32767, so a magnitude of 32767 maps to 1.0.
constexpr double kLinear = 3.051850947599719e-05;

struct LevelCase {
  const char* name;
  std::vector<std::int16_t> frame;
  std::int32_t floor;
  double rmsLinear;
  double peakLinear;
  double rmsLog;
  double peakLog;
  double tolerance;  // 0: the results must be exactly these doubles
};

// GoogleTest finds this by the argument's namespace and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const LevelCase& levelCase, std::ostream* out) { *out << levelCase.name; }

std::vector<std::int16_t> Constant(std::int16_t value, int count = 512) {
  return std::vector<std::int16_t>(static_cast<std::size_t>(count), value);
}

// The RMS of such a frame is the magnitude over the square root of count; count must be above 100
// for the index to be valid.
std::vector<std::int16_t> WithOne(std::int16_t value, int count = 512) {
  std::vector<std::int16_t> frame(static_cast<std::size_t>(count), 0);
  frame[100] = value;
  return frame;
}

// All three values count as magnitude 32767, so the mean square is exactly 32767 squared and the
// case can ask for exactly 1.0.
std::vector<std::int16_t> FullScaleMix() {
  std::vector<std::int16_t> frame;
  for (int i = 0; i < 512; ++i) {
    frame.push_back(i % 3 == 0 ? 32767 : i % 3 == 1 ? -32767 : -32768);
  }
  return frame;
}

// A whole number of periods fits the 512 samples, which makes the RMS the amplitude over the
// square root of 2, or 0.7071 at full scale. The amplitude must not exceed 32767, or the cast
// would not hold it.
std::vector<std::int16_t> Sinusoid(double amplitude, int periods) {
  std::vector<std::int16_t> frame;
  for (int i = 0; i < 512; ++i) {
    frame.push_back(static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * periods * i / 512.0))));
  }
  return frame;
}

// Dividing by the value at 32767 puts full scale at 1, as on the linear scale.
double Log(double x) { return LogScale(x) / LogScale(32767.0); }

class Level : public ::testing::TestWithParam<LevelCase> {};

TEST_P(Level, MeasuresBothFormsOnBothScales) {
  const LevelCase& c = GetParam();
  for (int logScale : {0, 1}) {
    SpectrumAnalyzer analyzer;
    analyzer.levelFloor = c.floor;
    analyzer.levelLogScale = logScale;
    // No measurement gives -1, so an output left unwritten fails even in the cases that expect 0.
    double rms = -1.0;
    double peak = -1.0;
    analyzer.MeasureLevel(c.frame.data(), static_cast<std::int32_t>(c.frame.size()), &rms, &peak);
    const double wantRms = logScale ? c.rmsLog : c.rmsLinear;
    const double wantPeak = logScale ? c.peakLog : c.peakLinear;
    if (c.tolerance == 0.0) {
      EXPECT_EQ(wantRms, rms) << (logScale ? "log" : "linear");
      EXPECT_EQ(wantPeak, peak) << (logScale ? "log" : "linear");
    } else {
      EXPECT_NEAR(wantRms, rms, c.tolerance) << (logScale ? "log" : "linear");
      EXPECT_NEAR(wantPeak, peak, c.tolerance) << (logScale ? "log" : "linear");
    }
  }
}

const double kRmsOfOneFullScaleSample = 32767.0 / std::sqrt(512.0);

// The floor is subtracted from the RMS in sample units before scaling, and the result stops at 0:
// 150 with floor 100 leaves 50, while 50 with floor 100 leaves 0. A floor of -100 lifts silence to
// 100, yet an empty frame stays at 0 despite the same floor. The lambda turns each name into part
// of the test name, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Frames, Level,
    ::testing::Values(
        LevelCase{"Silence", Constant(0), 0, 0.0, 0.0, 0.0, 0.0, 0.0},
        LevelCase{"FullScaleEverywhereIsExactlyOne", FullScaleMix(), 0, 1.0, 1.0, 1.0, 1.0, 0.0},
        LevelCase{"LoneMinus32768CountsAs32767", WithOne(-32768), 0, kRmsOfOneFullScaleSample * kLinear, 1.0,
                  Log(kRmsOfOneFullScaleSample), 1.0, 1e-12},
        LevelCase{"Peak16384", WithOne(16384), 0, 16384 / std::sqrt(512.0) * kLinear, 0.500015259254738,
                  Log(16384 / std::sqrt(512.0)), 0.92625, 5e-6},
        LevelCase{"PeakOne", WithOne(-1), 0, 1 / std::sqrt(512.0) * kLinear, 3.051850947599719e-05,
                  Log(1 / std::sqrt(512.0)), 0.0333354, 5e-8},
        LevelCase{"FullScaleSinusoid", Sinusoid(32767, 4), 0, 0.7071, 1.0, 0.9631, 1.0, 1e-4},
        LevelCase{"FloorAboveTheRms", Constant(50), 100, 0.0, 50 * kLinear, 0.0, Log(50), 1e-15},
        LevelCase{"FloorEqualToTheRms", Constant(100), 100, 0.0, 100 * kLinear, 0.0, Log(100), 1e-15},
        LevelCase{"FloorBelowTheRms", Constant(-150), 100, 50 * kLinear, 150 * kLinear, Log(50), Log(150), 1e-15},
        LevelCase{"NegativeFloorRaisesTheRms", Constant(0), -100, 100 * kLinear, 0.0, Log(100), 0.0, 1e-15},
        LevelCase{"EmptyFrame", {}, -100, 0.0, 0.0, 0.0, 0.0, 0.0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(Level, JustBelowFullScaleStaysBelowOneOnBothScales) {
  for (int logScale : {0, 1}) {
    SpectrumAnalyzer analyzer;
    analyzer.levelLogScale = logScale;
    // 32766/32767 is about 0.99997, close enough to 1 that careless rounding or clamping would
    // reach it.
    const std::vector<std::int16_t> frame = Constant(-32766);
    double rms = 0.0;
    double peak = 0.0;
    analyzer.MeasureLevel(frame.data(), 512, &rms, &peak);
    EXPECT_LT(peak, 1.0);
    EXPECT_LT(rms, 1.0);
    EXPECT_GT(peak, 0.9999);
  }
}

TEST(Level, MatchesAPlainMeasurementForEveryLengthAndAnySamples) {
  // The fixed seed gives the same samples on each run, so a failing length can be repeated.
  std::mt19937 random(17);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::vector<int> lengths;
  for (int length = 1; length <= 40; ++length) {
    lengths.push_back(length);
  }
  lengths.insert(lengths.end(), {511, 513, 8191, 8192});
  for (int length : lengths) {
    std::vector<std::int16_t> frame(static_cast<std::size_t>(length));
    for (auto& s : frame) {
      s = static_cast<std::int16_t>(sample(random));
    }
    // Random samples would seldom hit -32768, so lengths divisible by 3 get one in the middle:
    // length 9 at index 4.
    frame[static_cast<std::size_t>(length) / 2] = length % 3 == 0 ? -32768 : frame[static_cast<std::size_t>(length) / 2];
    // Squares are whole numbers of at most 2^30 and at most 8192 are added, so the sum stays below
    // 2^43 and is exact in a double. The order of adding cannot matter, which lets the checks
    // below demand equal bits.
    double sum = 0.0;
    double largest = 0.0;
    for (std::int16_t s : frame) {
      const double magnitude = s == -32768 ? 32767.0 : std::fabs(static_cast<double>(s));
      sum += magnitude * magnitude;
      largest = std::max(largest, magnitude);
    }
    // Neither floor nor scale is set, so this also relies on the defaults being no floor and the
    // linear scale.
    SpectrumAnalyzer analyzer;
    double rms = 0.0;
    double peak = 0.0;
    analyzer.MeasureLevel(frame.data(), length, &rms, &peak);
    EXPECT_EQ(std::sqrt(sum / length) * kLinear, rms) << "length " << length;
    EXPECT_EQ(largest * kLinear, peak) << "length " << length;
  }
}

TEST(LogScaleFunction, IsZeroAtZeroAndIncreasing) {
  EXPECT_EQ(0.0, LogScale(0.0));
  // Starting from the value at 0 makes the first step prove that even 1e-9 gives a positive
  // result.
  double previous = 0.0;
  for (double x : {1e-9, 0.5, 1.0, 100.0, 32767.0, 1e9}) {
    EXPECT_GT(LogScale(x), previous);
    previous = LogScale(x);
  }
  EXPECT_NEAR(9.397260144824306, LogScale(32767.0), 1e-12);
}

}  // namespace
