// Level measurement: full scale is exactly 1.0 on both scales, -32768
// counts as 32767, and the floor lowers the RMS level only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "dsp/level_meter.h"
#include "dsp/log_scale.h"
#include "support/signals.h"

namespace {

using testing_support::Constant;
using testing_support::kFrame;
using testing_support::kFullScale;
using testing_support::ToneFrame;

// The linear scale's factor: the double nearest 1 / 32767.
constexpr double kLinear = 1.0 / kFullScale;

// Both levels of a frame on one scale.
struct Levels {
  double rms;
  double peak;
};

// Both results start at -1.0, which no case expects, so an output that MeasureLevel left unwritten
// would fail the comparison.
Levels Measure(const std::vector<std::int16_t>& frame, std::int32_t floor, std::int32_t logScale) {
  Levels levels{-1.0, -1.0};
  dsp::MeasureLevel(frame.data(), static_cast<std::int32_t>(frame.size()), dsp::LevelSettings{floor, logScale},
                    &levels.rms, &levels.peak);
  return levels;
}

// One frame with its expected levels on both scales. The table fills the fields by position, so
// their order matters.
struct LevelCase {
  const char* name;
  std::vector<std::int16_t> frame;
  // In sample units, taken off the RMS before scaling, with the result held at zero or above. An
  // RMS of 150 with floor 100 leaves 50, and silence with floor -100 gives 100.
  std::int32_t floor;
  double rmsLinear;
  double peakLinear;
  double rmsLog;
  double peakLog;
  double tolerance;  // 0: the results must be exactly these doubles
};

// GoogleTest finds this through the type's namespace and prints the case name in place of the raw
// bytes.
void PrintTo(const LevelCase& levelCase, std::ostream* out) { *out << levelCase.name; }

// The one sample sits at index 100, so count must be greater than 100.
std::vector<std::int16_t> WithOne(std::int16_t value, int count = kFrame) {
  std::vector<std::int16_t> frame(static_cast<std::size_t>(count), 0);
  frame[100] = value;
  return frame;
}

// Cycles through 32767, -32767 and -32768. Once the last counts as 32767 all magnitudes are equal,
// so the RMS equals the peak and both must come out as exactly 1.0.
std::vector<std::int16_t> FullScaleMix() {
  std::vector<std::int16_t> frame;
  for (int i = 0; i < 512; ++i) {
    frame.push_back(i % 3 == 0 ? 32767 : i % 3 == 1 ? -32767 : -32768);
  }
  return frame;
}

// A magnitude on the log scale, full scale 1.0.
double Log(double x) { return LogScale(x) / LogScale(kFullScale); }

// The parameterised cases register as Frames/Level, apart from the plain Level tests further down.
class Level : public ::testing::TestWithParam<LevelCase> {};

TEST_P(Level, MeasuresBothFormsOnBothScales) {
  const LevelCase& c = GetParam();
  for (int logScale : {0, 1}) {
    const auto [rms, peak] = Measure(c.frame, c.floor, logScale);
    const double wantRms = logScale ? c.rmsLog : c.rmsLinear;
    const double wantPeak = logScale ? c.peakLog : c.peakLinear;
    // A tolerance of zero selects exact comparison, where even a last-bit rounding difference
    // fails.
    if (c.tolerance == 0.0) {
      EXPECT_EQ(wantRms, rms) << (logScale ? "log" : "linear");
      EXPECT_EQ(wantPeak, peak) << (logScale ? "log" : "linear");
    } else {
      EXPECT_NEAR(wantRms, rms, c.tolerance) << (logScale ? "log" : "linear");
      EXPECT_NEAR(wantPeak, peak, c.tolerance) << (logScale ? "log" : "linear");
    }
  }
}

// With a single non-zero sample the mean square is 32767^2 / kFrame, and its root is 32767 /
// sqrt(kFrame).
const double kRmsOfOneFullScaleSample = kFullScale / std::sqrt(kFrame);
// A sinusoid's RMS is its amplitude over the square root of two, about 23170 here. Samples rounded
// to integers only come near it, hence the wider 1e-5 in its case.
const double kRmsOfAFullScaleSinusoid = kFullScale / std::sqrt(2.0);

INSTANTIATE_TEST_SUITE_P(
    Frames, Level,
    ::testing::Values(
        LevelCase{"Silence", Constant(0), 0, 0.0, 0.0, 0.0, 0.0, 0.0},
        LevelCase{"FullScaleEverywhereIsExactlyOne", FullScaleMix(), 0, 1.0, 1.0, 1.0, 1.0, 0.0},
        LevelCase{"LoneMinus32768CountsAs32767", WithOne(-32768), 0, kRmsOfOneFullScaleSample * kLinear, 1.0,
                  Log(kRmsOfOneFullScaleSample), 1.0, 1e-12},
        LevelCase{"Peak16384", WithOne(16384), 0, 16384 / std::sqrt(kFrame) * kLinear, 16384 * kLinear,
                  Log(16384 / std::sqrt(kFrame)), Log(16384), 1e-15},
        LevelCase{"PeakOne", WithOne(-1), 0, 1 / std::sqrt(kFrame) * kLinear, kLinear, Log(1 / std::sqrt(kFrame)),
                  Log(1), 1e-15},
        LevelCase{"FullScaleSinusoid", ToneFrame(4, kFullScale), 0, kRmsOfAFullScaleSinusoid * kLinear, 1.0,
                  Log(kRmsOfAFullScaleSinusoid), 1.0, 1e-5},
        LevelCase{"FloorAboveTheRms", Constant(50), 100, 0.0, 50 * kLinear, 0.0, Log(50), 1e-15},
        LevelCase{"FloorEqualToTheRms", Constant(100), 100, 0.0, 100 * kLinear, 0.0, Log(100), 1e-15},
        LevelCase{"FloorBelowTheRms", Constant(-150), 100, 50 * kLinear, 150 * kLinear, Log(50), Log(150), 1e-15},
        LevelCase{"NegativeFloorRaisesTheRms", Constant(0), -100, 100 * kLinear, 0.0, Log(100), 0.0, 1e-15},
        LevelCase{"EmptyFrame", {}, -100, 0.0, 0.0, 0.0, 0.0, 0.0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// One step below full scale, 32766 / 32767 is about 0.99997: it must not round up to 1.0, nor fall
// under 0.9999.
TEST(Level, JustBelowFullScaleStaysBelowOneOnBothScales) {
  for (int logScale : {0, 1}) {
    const auto [rms, peak] = Measure(Constant(-32766), 0, logScale);
    EXPECT_LT(peak, 1.0);
    EXPECT_LT(rms, 1.0);
    EXPECT_GT(peak, 0.9999);
  }
}

TEST(Level, MatchesAPlainMeasurementForEveryLengthAndAnySamples) {
  // The fixed seed repeats the same samples on each run with a given standard library.
  std::mt19937 random(17);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::vector<int> lengths;
  for (int length = 1; length <= 40; ++length) {
    lengths.push_back(length);
  }
  // Lengths 1 to 40 already meet every remainder modulo 4, 8, 16 and 32; these add the neighbours
  // of 512 and two long frames.
  lengths.insert(lengths.end(), {511, 513, 8191, 8192});
  for (int length : lengths) {
    std::vector<std::int16_t> frame(static_cast<std::size_t>(length));
    for (auto& s : frame) {
      s = static_cast<std::int16_t>(sample(random));
    }
    // Random samples seldom hit -32768, so lengths divisible by 3 get one in the middle; length 3
    // gets it at index 1. Other lengths keep the sample they have.
    frame[static_cast<std::size_t>(length) / 2] = length % 3 == 0 ? -32768 : frame[static_cast<std::size_t>(length) / 2];
    double sum = 0.0;
    double largest = 0.0;
    for (std::int16_t s : frame) {
      const double magnitude = s == -32768 ? 32767.0 : std::fabs(static_cast<double>(s));
      sum += magnitude * magnitude;
      largest = std::max(largest, magnitude);
    }
    const auto [rms, peak] = Measure(frame, 0, 0);
    // Exact equality is fair here. The squares are integers and even 8192 of them sum to about 8.8
    // x 10^12, well below 2^53, so the sum is exact in whatever order it is added. Only the
    // division, the root and the scaling round, and a change to those steps can break the match.
    EXPECT_EQ(std::sqrt(sum / length) * kLinear, rms) << "length " << length;
    EXPECT_EQ(largest * kLinear, peak) << "length " << length;
  }
}

// The scale is ln(x + e) - 1, so zero maps to ln(e) - 1 = 0, which must hold exactly for silence
// to read as 0.0.
TEST(LogScaleFunction, IsZeroAtZeroAndIncreasing) {
  EXPECT_EQ(0.0, LogScale(0.0));
  double previous = 0.0;
  for (double x : {1e-9, 0.5, 1.0, 100.0, double{kFullScale}, 1e9}) {
    // Starting from 0.0, this also demands that an input as small as 1e-9 gives a result above
    // zero.
    EXPECT_GT(LogScale(x), previous);
    previous = LogScale(x);
  }
  // ln(32767 + e) - 1, the log scale's full scale.
  EXPECT_NEAR(std::log(32767.0 + M_E) - 1.0, LogScale(32767.0), 1e-12);
}

}  // namespace
