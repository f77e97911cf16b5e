// The pieces of spectrum-render that a run cannot easily corner: the
// atomic writer under a full disk, the names of colliding inputs, the
// A-law expansion, the companding of samples, and the values options take.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "media/audio/g711.h"
#include "spectrum_analyzer.h"
#include "support/signals.h"
#include "apps/common/atomic_file.h"
#include "apps/common/option_parser.h"
#include "media/audio/audio_stream.h"
#include "apps/spectrum-render/output_names.h"
#include "apps/common/png_image.h"
#include "apps/spectrum-render/render_session.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of each test's own: ctest runs them side by side.
    folder_ = fs::path(SPECTRUM_TEST_OUTPUT_DIR) / "full-disk" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { AtomicFileFailAfterBytes(-1); }
  fs::path folder_;
};

// A picture that fails part-way leaves the earlier one byte for byte, and
// nothing else in the folder.
TEST_F(FullDisk, AFailedPictureLeavesTheEarlierOneIntact) {
  const std::vector<std::uint32_t> first(64 * 32, 0x0000FF);
  // Noise does not compress: some 6 KB, written in many pieces.
  std::mt19937 random(3);
  std::vector<std::uint32_t> second(64 * 32);
  for (std::uint32_t& pixel : second) {
    pixel = random() & 0xFFFFFF;
  }
  const std::string path = (folder_ / "view.png").string();
  std::string error;
  ASSERT_TRUE(WritePng(path, first.data(), 64, 32, &error)) << error;
  const std::string before = Contents(path);
  for (long long room : {0LL, 8LL, 100LL, 3000LL}) {
    SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
    AtomicFileFailAfterBytes(room);
    EXPECT_FALSE(WritePng(path, second.data(), 64, 32, &error));
    AtomicFileFailAfterBytes(-1);
    EXPECT_EQ(path + ": No space left on device", error);
    EXPECT_TRUE(before == Contents(path)) << "the earlier picture changed";
    EXPECT_EQ(1, std::distance(fs::directory_iterator(folder_), fs::directory_iterator())) << "no temporary left";
  }
  ASSERT_TRUE(WritePng(path, second.data(), 64, 32, &error)) << error;
  EXPECT_GT(Contents(path).size(), 6000u);
}

// A render whose pictures (or frame pictures) meet a full disk at any
// point: an output failure, and the earlier run's four pictures are all
// still there byte for byte, none of the new ones and no temporary.
TEST_F(FullDisk, ARenderThatFailsLeavesTheEarlierPicturesAllIntact) {
  const std::vector<std::uint8_t> audio =
      testing_support::LittleEndianBytes(testing_support::Tone(16000, 700, 8000, 9000));
  RenderOptions options;
  options.outputDirectory = (folder_ / "out").string();
  options.quiet = true;
  RenderSummary summary;
  std::string error;
  auto stream = MemoryAudioStream(audio, false, 8000, "tone");
  ASSERT_EQ(RenderFailure::None, RenderStream(*stream, "call", options, &summary, &error)) << error;
  std::vector<std::string> before;
  const std::vector<std::string> names{"call_report.png", "call_spectrum.png", "call_level.png", "call_contact.png"};
  for (const std::string& name : names) {
    before.push_back(Contents(folder_ / "out" / name));
  }
  // A tone of another pitch, so that every picture would change; the
  // bytes of its four pictures, from a render elsewhere.
  const std::vector<std::uint8_t> otherAudio =
      testing_support::LittleEndianBytes(testing_support::Tone(16000, 1900, 8000, 9000));
  RenderOptions probe = options;
  probe.outputDirectory = (folder_ / "probe").string();
  auto probed = MemoryAudioStream(otherAudio, false, 8000, "tone");
  ASSERT_EQ(RenderFailure::None, RenderStream(*probed, "call", probe, &summary, &error)) << error;
  long long total = 0;
  for (const std::string& name : names) {
    total += static_cast<long long>(Contents(folder_ / "probe" / name).size());
  }
  for (const bool frames : {false, true}) {
    options.framesDirectory = frames ? (folder_ / "frames").string() : "";
    for (long long room : {0LL, 500LL, total / 3, total * 2 / 3, total - 8}) {
      SCOPED_TRACE((frames ? "with --frames, room for " : "room for ") + std::to_string(room) + " bytes");
      auto other = MemoryAudioStream(otherAudio, false, 8000, "tone");
      AtomicFileFailAfterBytes(room);
      EXPECT_EQ(RenderFailure::Output, RenderStream(*other, "call", options, &summary, &error));
      AtomicFileFailAfterBytes(-1);
      EXPECT_NE(std::string::npos, error.find("No space left on device")) << error;
      for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(before[i] == Contents(folder_ / "out" / names[i])) << names[i] << " changed";
      }
      EXPECT_EQ(4, std::distance(fs::directory_iterator(folder_ / "out"), fs::directory_iterator()));
      if (frames) {
        EXPECT_TRUE(fs::is_empty(folder_ / "frames")) << "the input's frame pictures are taken back";
      }
    }
  }
}

TEST_F(FullDisk, AFolderThatCannotBeWrittenIsNamed) {
  const std::vector<std::uint32_t> pixels(4, 0);
  std::string error;
  EXPECT_FALSE(WritePng((folder_ / "missing" / "view.png").string(), pixels.data(), 2, 2, &error));
  EXPECT_EQ((folder_ / "missing" / "view.png").string() + ": No such file or directory", error);
}

TEST(OutputNames, CollidingStemsGetNumbers) {
  struct Case {
    std::vector<std::string> paths;
    std::vector<std::string> names;
  };
  for (const Case& c : {Case{{"a/call.wav", "b/call.wav"}, {"call", "call-2"}},
                        Case{{"s.wav", "s.mp3", "s.ul"}, {"s", "s-2", "s-3"}},
                        Case{{"x.wav", "x.ul", "x-2.wav"}, {"x", "x-3", "x-2"}},
                        Case{{"-", "stdin.wav"}, {"stdin", "stdin-2"}},
                        Case{{"dir/.hidden", "plain"}, {".hidden", "plain"}}}) {
    std::vector<std::string> stems;
    for (const std::string& path : c.paths) {
      stems.push_back(StemOf(path));
    }
    EXPECT_EQ(c.names, DistinctNames(stems)) << c.paths.front();
  }
}

// The G.711 A-law expansion: its anchors, odd symmetry about the sign bit,
// and magnitudes that rise through each segment and double per segment.
TEST(ALaw, ExpandsByTheStandardRule) {
  EXPECT_EQ(8, ExpandALaw(0xD5));
  EXPECT_EQ(-8, ExpandALaw(0x55));
  EXPECT_EQ(32256, ExpandALaw(0xAA));
  EXPECT_EQ(-32256, ExpandALaw(0x2A));
  int previous = 0;
  for (int code = 0; code < 128; ++code) {  // magnitudes in line order
    const int byte = (code | 0x80) ^ 0x55;
    const int value = ExpandALaw(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(-value, ExpandALaw(static_cast<std::uint8_t>(byte ^ 0x80))) << byte;
    EXPECT_GT(value, previous) << code;
    const int segment = code >> 4;
    const int step = segment <= 1 ? 16 : 16 << (segment - 1);
    if ((code & 0x0F) != 0) {
      EXPECT_EQ(step, value - previous) << code;
    }
    previous = value;
  }
}

// Every sample companded to the byte whose expansion is nearest to it, of
// two equally near the one nearer zero.
TEST(Companding, EverySampleToItsNearestByte) {
  std::vector<int> levels;
  for (int byte = 0; byte < 256; ++byte) {
    levels.push_back(ExpandCompandedSpectrumAnalyzerSample(static_cast<std::uint8_t>(byte)));
  }
  for (int sample = -32768; sample <= 32767; ++sample) {
    const int chosen = levels[CompandSample(static_cast<std::int16_t>(sample))];
    for (const int level : levels) {
      const int distance = std::abs(level - sample);
      ASSERT_GE(distance, std::abs(chosen - sample)) << sample << " to " << chosen << ", not " << level;
      if (distance == std::abs(chosen - sample)) {
        ASSERT_LE(std::abs(chosen), std::abs(level)) << sample << " to " << chosen << ", not " << level;
      }
    }
  }
}

// Times in each of their forms, and integers at the ends of their range.
TEST(OptionValues, TimesAndIntegersInTheirForms) {
  struct TimeCase {
    const char* text;
    double seconds;  // below 0: refused
  };
  for (const TimeCase c : {TimeCase{"90", 90.0}, TimeCase{"90.5", 90.5}, TimeCase{"1:30", 90.0}, TimeCase{"0:01.5", 1.5},
                           TimeCase{"1:02:03.5", 3723.5}, TimeCase{"100:00", 6000.0}, TimeCase{"1:02:03:04", -1.0},
                           TimeCase{"1:60", -1.0}, TimeCase{"1:", -1.0}, TimeCase{"", -1.0}, TimeCase{"1e3", -1.0}}) {
    double seconds = -1.0;
    std::string error;
    EXPECT_EQ(c.seconds >= 0.0, ParseTime("--start", c.text, &seconds, &error)) << c.text;
    if (c.seconds >= 0.0) {
      EXPECT_EQ(c.seconds, seconds) << c.text;
    } else {
      EXPECT_EQ("--start must be a time such as 90, 90.5, 1:30 or 1:02:03.5, not '" + std::string(c.text) + "'", error);
    }
  }
  struct IntegerCase {
    const char* text;
    bool good;
  };
  for (const IntegerCase c : {IntegerCase{"1", true}, IntegerCase{"10", true}, IntegerCase{"0", false},
                              IntegerCase{"11", false}, IntegerCase{"5x", false}, IntegerCase{"", false}}) {
    long value = 0;
    std::string error;
    EXPECT_EQ(c.good, ParseInteger("--bands", c.text, 1, 10, &value, &error)) << c.text;
    EXPECT_EQ(c.good ? std::atol(c.text) : 0, value) << c.text;
  }
  long value = 0;
  std::string error;
  EXPECT_FALSE(ParseInteger("--n", "99999999999999999999", 0, LONG_MAX, &value, &error)) << "past a long";
  EXPECT_EQ("--n must be an integer from 0 to " + std::to_string(LONG_MAX) + ", not '99999999999999999999'", error);
}

}  // namespace
