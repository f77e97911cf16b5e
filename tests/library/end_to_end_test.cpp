// Real signals from end to end: a tone sweep, loudness ramps, clipping and
// speech, fed through the exports in blocks of awkward sizes in both input
// forms. Each run saves what reached the windows as PNG files for a person
// to look at, and checks what a person would see in them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "support/analyzer_fixture.h"
#include "media/audio/g711.h"
#include "apps/common/png_image.h"

namespace {

using testing_support::AnalyzerTest;
using testing_support::ManualClock;
using testing_support::LittleEndianBytes;
using testing_support::Speech;

constexpr int kSpectrumWidth = 200;
constexpr int kSpectrumHeight = 100;
constexpr int kLevelWidth = 200;
constexpr int kLevelHeight = 60;
constexpr COLORREF kTrace = 0xFF0000;
constexpr COLORREF kClip = 0x0000FF;

class EndToEnd : public AnalyzerTest {
 protected:
  void SetUp() override {
    AnalyzerTest::SetUp();
    clock_.Install();
    MakeWindows(kSpectrumWidth, kSpectrumHeight, kLevelWidth, kLevelHeight);
    ASSERT_NE(nullptr, Create());
  }

  // Feeds the stream in blocks that cycle through awkward sizes, one tick
  // per frame's worth of audio, as a live host would; calls `afterFrame`
  // with the index of each frame just completed.
  void Feed(const std::vector<std::int16_t>& stream, bool companded,
            const std::function<void(int frame)>& afterFrame = nullptr) {
    std::vector<std::uint8_t> bytes;
    if (companded) {
      std::transform(stream.begin(), stream.end(), std::back_inserter(bytes), CompandSample);
    } else {
      bytes = LittleEndianBytes(stream);
    }
    const int sampleBytes = companded ? 1 : 2;
    const int awkward[] = {1, 159, 334, 1001, 2, 77, 4096};
    std::size_t at = 0;
    int sizeIndex = 0;
    std::size_t samplesDone = 0;
    while (at < bytes.size()) {
      // A 16-bit host hands over whole samples.
      std::size_t size = static_cast<std::size_t>(awkward[sizeIndex++ % 7] * sampleBytes);
      size = std::min(size, bytes.size() - at);
      // Blocks end at most at the next frame boundary, so that each frame
      // gets a tick of its own and `afterFrame` sees every frame.
      const std::size_t toBoundary = (512 - samplesDone % 512) * static_cast<std::size_t>(sampleBytes);
      size = std::min(size, toBoundary);
      ++clock_.now;
      UpdateSpectrumAnalyzer(analyzer_, bytes.data() + at, static_cast<std::int32_t>(size), companded ? 1 : 0);
      at += size;
      samplesDone += size / static_cast<std::size_t>(sampleBytes);
      if (samplesDone % 512 == 0 && afterFrame) {
        afterFrame(static_cast<int>(samplesDone / 512) - 1);
      }
    }
  }

  void SavePictures(const std::string& name) {
    for (auto [window, suffix] : {std::pair{spectrumWindow_, "spectrum"}, std::pair{levelWindow_, "level"}}) {
      int width = 0;
      int height = 0;
      const std::uint32_t* pixels = GetSurfaceWindowPixels(window, &width, &height);
      const std::string path = std::string(SPECTRUM_TEST_OUTPUT_DIR) + "/" + name + "_" + suffix + ".png";
      std::string error;
      EXPECT_TRUE(WritePng(path, pixels, width, height, &error)) << error;
    }
  }

  std::uint32_t LevelPixel(int x, int y) const { return testing_support::WindowPixel(levelWindow_, x, y); }

  // Rows of the level trace (trace colour or clip marks) in a column.
  int TraceRows(int x) const {
    int rows = 0;
    for (int y = 1; y < kLevelHeight - 1; ++y) {
      rows += LevelPixel(x, y) == kTrace || LevelPixel(x, y) == kClip ? 1 : 0;
    }
    return rows;
  }

  // The column of the level view that the frame just drawn wrote.
  int LastColumn() const {
    const int w = kLevelWidth - 2;
    return 1 + (analyzer_->levelCursor + w - 1) % w;
  }

  // The band whose bar reaches highest in the spectrum window.
  int TallestBar() const {
    int best = -1;
    int bestTop = kSpectrumHeight;
    for (int band = 0; band < 50; ++band) {
      const int x = 1 + (band * 198) / 50 + 1 + 1;  // inside bar `band`
      for (int y = 1; y < kSpectrumHeight - 1; ++y) {
        if (testing_support::WindowPixel(spectrumWindow_, x, y) == 0) {
          if (y < bestTop) {
            bestTop = y;
            best = band;
          }
          break;
        }
      }
    }
    return best;
  }

  ManualClock clock_;
};

// 512-sample frames of a tone whose bin rises from 3 to 45.
std::vector<std::int16_t> Sweep(int frames, double amplitude) {
  std::vector<std::int16_t> stream;
  double phase = 0.0;
  for (int frame = 0; frame < frames; ++frame) {
    const double bin = 3.0 + 42.0 * frame / (frames - 1);
    for (int i = 0; i < 512; ++i) {
      stream.push_back(static_cast<std::int16_t>(std::lround(amplitude * std::sin(phase))));
      phase += 2 * M_PI * bin / 512.0;
    }
  }
  return stream;
}

class SignalForms : public EndToEnd, public ::testing::WithParamInterface<bool> {};

TEST_P(SignalForms, TheTallestBarFollowsARisingTone) {
  const bool companded = GetParam();
  int checked = 0;
  Feed(Sweep(80, 20000), companded, [&](int frame) {
    if (frame < 12) {
      return;  // the first frames are not drawn
    }
    const double bin = 3.0 + 42.0 * frame / 79;
    EXPECT_NEAR(bin - 1, TallestBar(), 1.01) << "frame " << frame;
    ++checked;
  });
  EXPECT_EQ(68, checked);
  SavePictures(companded ? "sweep_companded" : "sweep_16bit");
}

TEST_P(SignalForms, TheLevelTraceGrowsWithLoudnessAndClipsExactlyOnFullScaleFrames) {
  const bool companded = GetParam();
  std::vector<std::int16_t> stream;
  for (int frame = 0; frame < 60; ++frame) {
    const double amplitude = 400.0 * (frame + 1);  // up to 24000
    const std::vector<std::int16_t> tone = testing_support::ToneFrame(7, amplitude);
    stream.insert(stream.end(), tone.begin(), tone.end());
    if (frame % 9 == 4) {
      stream[stream.size() - 200] = frame % 2 == 0 ? 32767 : -32768;  // one full-scale sample
    }
  }
  int previousRows = 0;
  Feed(stream, companded, [&](int frame) {
    if (frame < 9) {
      return;
    }
    const int column = LastColumn();
    // Companded bytes reach 32256 at most: never full scale.
    const bool spiked = frame % 9 == 4;
    const bool clipped = !companded && spiked;
    EXPECT_EQ(clipped, LevelPixel(column, 1) == kClip) << "frame " << frame;
    EXPECT_EQ(clipped, LevelPixel(column, kLevelHeight - 2) == kClip) << "frame " << frame;
    const int rows = TraceRows(column);
    if (!spiked) {
      EXPECT_GE(rows, previousRows) << "frame " << frame;
      previousRows = rows;
    }
  });
  EXPECT_GT(previousRows, 30);
  SavePictures(companded ? "ramp_companded" : "ramp_16bit");
}

// Loud noise raises every bar, the last one to the image's right edge;
// three seconds of silence after it leave the whole inner rectangle gray.
TEST_P(SignalForms, SilenceAfterLoudNoiseLeavesNoTraceOfTheBars) {
  const bool companded = GetParam();
  constexpr int kLoudFrames = 20;
  constexpr int kSilentFrames = 47;  // three seconds at 8 kHz
  constexpr std::uint32_t kGray = 0x808080;
  std::vector<std::int16_t> stream = testing_support::Noise(kLoudFrames * 512, 5);
  stream.resize(stream.size() + kSilentFrames * 512, 0);
  const auto pixel = [&](int x, int y) { return testing_support::WindowPixel(spectrumWindow_, x, y); };
  bool loudReachedTheEdges = false;
  Feed(stream, companded, [&](int frame) {
    if (frame == kLoudFrames - 1) {
      // The last bar's inside, in the inner rectangle's last two columns,
      // and a bar's outline in its last two rows.
      loudReachedTheEdges = pixel(kSpectrumWidth - 3, 50) != kGray && pixel(kSpectrumWidth - 2, 50) != kGray &&
                            pixel(100, kSpectrumHeight - 3) != kGray && pixel(100, kSpectrumHeight - 2) != kGray;
    }
  });
  EXPECT_TRUE(loudReachedTheEdges);
  int notGray = 0;
  std::string first;
  for (int y = 1; y < kSpectrumHeight - 1; ++y) {
    for (int x = 1; x < kSpectrumWidth - 1; ++x) {
      if (pixel(x, y) != kGray && notGray++ == 0) {
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  EXPECT_EQ(0, notGray) << "pixels of the inner rectangle not gray, the first at " << first;
}

INSTANTIATE_TEST_SUITE_P(BothForms, SignalForms, ::testing::Values(false, true),
                         [](const auto& paramInfo) { return paramInfo.param ? "Companded" : "SixteenBit"; });

TEST_F(EndToEnd, SpeechLooksAlikeInBothFormsAndLeavesOnlyTheTwoImages) {
  const std::vector<std::int16_t> speech = Speech();
  ASSERT_GT(speech.size(), 40000u);
  std::vector<int> rows16;
  Feed(speech, false, [&](int frame) {
    if (frame >= 9) {
      rows16.push_back(TraceRows(LastColumn()));
    }
  });
  SavePictures("speech_16bit");
  EXPECT_EQ(2, CountLiveSurfaceObjects());

  // Speech has loud stretches and pauses, and never clips here.
  EXPECT_GT(*std::max_element(rows16.begin(), rows16.end()), 20);
  EXPECT_LE(*std::min_element(rows16.begin(), rows16.end()), 1);

  DestroySpectrumAnalyzer(analyzer_);
  FillSurfaceWindow(spectrumWindow_, testing_support::kHostColour);
  FillSurfaceWindow(levelWindow_, testing_support::kHostColour);
  analyzer_ = CreateSpectrumAnalyzer(1, spectrumWindow_, levelWindow_);
  std::vector<int> rowsCompanded;
  Feed(speech, true, [&](int frame) {
    if (frame >= 9) {
      rowsCompanded.push_back(TraceRows(LastColumn()));
    }
  });
  SavePictures("speech_companded");
  ASSERT_EQ(rows16.size(), rowsCompanded.size());
  for (std::size_t i = 0; i < rows16.size(); ++i) {
    EXPECT_NEAR(rows16[i], rowsCompanded[i], 2) << "drawn frame " << i;
  }
  EXPECT_EQ(2, CountLiveSurfaceObjects());
}

}  // namespace
