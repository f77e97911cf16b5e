// Configuration: every heap request of creation failed in turn, and
// settings outside their limits, leave an analyzer that is inert or
// whole, never one that leaks or reaches outside its buffers.
#include <gtest/gtest.h>

#include <vector>

#include "support/analyzer_fixture.h"
#include "support/fault_sweep.h"

namespace {

using testing_support::AnalyzerTest;
using testing_support::FramedPicture;
using testing_support::WindowPicture;

using Configuration = AnalyzerTest;

// What the analyzer made of the requests: whole, inert or missing an image.
void ExpectConsistent(const SpectrumAnalyzer& analyzer) {
  // The three buffers come as a set: whichever request failed, either all of them exist or none
  // does, so the samples pointer alone tells whether the analyzer is inert.
  const bool samples = analyzer.samples != nullptr;
  EXPECT_EQ(samples, analyzer.bandMagnitudes != nullptr);
  EXPECT_EQ(samples, analyzer.sampleFlags != nullptr);
  EXPECT_EQ(1, analyzer.repaintBackground);
  EXPECT_EQ(0, analyzer.sampleCount);
}

// Each heap request of the fixed create call failed in turn: only the
// analyzer's own storage may fail creation; past it the analyzer is inert
// or lacks an image, takes or ignores blocks, copies what it has, and
// leaves nothing behind.
TEST_F(Configuration, EveryFailedHeapRequestOfCreationIsSurvivedWithoutALeak) {
  MakeWindows(24, 10, 16, 9);
  const std::vector<std::uint8_t> block(1300, 0x90);
  bool sawInert = false;
  bool sawMissingSpectrumImage = false;
  bool sawMissingLevelImage = false;
  long blocks = 0;
  SpectrumAnalyzer* analyzer = nullptr;
  const int failuresSurvived = testing_support::SweepFaults(
      {HeapFailRequestAfter, HeapRequestsMade},
      [&] {
        // Each run starts again from windows in the host's colour: an image missing in this run
        // must leave its window all 'Y', which the picture of the run before would spoil.
        FillSurfaceWindow(spectrumWindow_, testing_support::kHostColour);
        FillSurfaceWindow(levelWindow_, testing_support::kHostColour);
        // Counted just before creation, so that the comparison at the end of the run covers
        // creation, use and destruction alone.
        blocks = HeapBlocksHeld();
        analyzer = CreateSpectrumAnalyzer(1, spectrumWindow_, levelWindow_);
      },
      [&](long skip, bool failed) {
        SCOPED_TRACE("request " + std::to_string(skip) + " fails");
        if (!failed) {
          ASSERT_NE(nullptr, analyzer);
          ASSERT_NE(nullptr, analyzer->samples);
          DestroySpectrumAnalyzer(analyzer);
          return;
        }
        if (analyzer == nullptr) {
          // The skip is the number of requests let through before the failing one, so 0 is the
          // very first. Any later failure must still return an analyzer.
          EXPECT_EQ(0, skip) << "only the analyzer's own storage may fail creation";
        } else {
          ExpectConsistent(*analyzer);
          sawInert = sawInert || analyzer->samples == nullptr;
          sawMissingSpectrumImage = sawMissingSpectrumImage || analyzer->spectrumBitmap == nullptr;
          sawMissingLevelImage = sawMissingLevelImage || analyzer->levelBitmap == nullptr;
          // Usable as far as it got: blocks are taken or ignored, images copied.
          UpdateSpectrumAnalyzer(analyzer, block.data(), 1300, 1);
          // 1300 companded bytes are 1300 samples: two frames of 512 are used up and 276 samples
          // wait. An inert analyzer must buffer none of them.
          EXPECT_EQ(analyzer->samples == nullptr ? 0 : 1300 % 512, analyzer->sampleCount);
          RefreshCreateSpectrumAnalyzer(analyzer);
          // Two frames put no drawing on the images yet, so an image that exists still shows its
          // plain ground inside the ring; without one the window stays 'Y' throughout.
          EXPECT_EQ(FramedPicture(24, 10, 'Y', analyzer->spectrumBitmap ? 'g' : 'Y'),
                    WindowPicture(spectrumWindow_));
          EXPECT_EQ(FramedPicture(16, 9, 'Y', analyzer->levelBitmap ? '.' : 'Y'), WindowPicture(levelWindow_));
          DestroySpectrumAnalyzer(analyzer);
        }
        EXPECT_EQ(blocks, HeapBlocksHeld());
        EXPECT_EQ(0, CountLiveSurfaceObjects());
      });
  // The analyzer, three buffers and two images: six requests.
  EXPECT_EQ(6, failuresSurvived);
  // The expectations above adapt to what each run produced and would also pass if no run were
  // inert or lacked an image. These three make sure that each case really came up.
  EXPECT_TRUE(sawInert);
  EXPECT_TRUE(sawMissingSpectrumImage);
  EXPECT_TRUE(sawMissingLevelImage);
}

struct Settings {
  std::int32_t frameLength;
  std::int32_t bandCount;
  std::int32_t logRows;
  bool workable;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Settings; without it a failing case would be shown as raw bytes.
void PrintTo(const Settings& settings, std::ostream* out) {
  *out << settings.frameLength << " samples, " << settings.bandCount << " bands" << (settings.logRows ? ", log rows" : "");
}

class SettingLimits : public AnalyzerTest, public ::testing::WithParamInterface<Settings> {};

TEST_P(SettingLimits, SettingsOutsideTheLimitsLeaveTheAnalyzerInertWithItsImages) {
  MakeWindows(20, 10, 20, 10);
  const Settings settings = GetParam();
  {
    SpectrumAnalyzer analyzer;
    // Configure is called directly because the export takes only an enable flag and two windows,
    // and so cannot vary these settings.
    analyzer.Configure(spectrumWindow_, levelWindow_, settings.frameLength, 0, 0, 1,
                       settings.logRows, 0, settings.bandCount, 1);
    ExpectConsistent(analyzer);
    EXPECT_EQ(settings.workable, analyzer.samples != nullptr);
    EXPECT_NE(nullptr, analyzer.spectrumBitmap);
    EXPECT_NE(nullptr, analyzer.levelBitmap);
    // Rejected settings are kept as given, not clamped: a frame length of -512 still reads back as
    // -512.
    EXPECT_EQ(settings.frameLength, analyzer.frameLength);
    EXPECT_EQ(settings.bandCount, analyzer.bandCount);
    const std::vector<std::uint8_t> block(20000, 0x33);
    analyzer.FeedSamples(block.data(), 20000, 1);
    // The remainder is taken for workable settings only, as a frame length of 0 would divide by
    // zero. The block exceeds the longest frame, 8192, so each workable case completes frames:
    // with 512, 39 of them, and 32 samples wait.
    if (settings.workable) {
      EXPECT_EQ(20000 % settings.frameLength, analyzer.sampleCount);
    } else {
      EXPECT_EQ(0, analyzer.sampleCount);
    }
  }
}

// The cases sit on both sides of each limit. Frame lengths run from 1 to 8192. The band counts fit
// a ceiling of the frame length rounded up to a power of two, halved with log rows: 500 samples
// allow 512 bands, 513 allow 1024, and 512 with log rows allow 256 but not 257.
INSTANTIATE_TEST_SUITE_P(
    Limits, SettingLimits,
    ::testing::Values(Settings{512, 50, 0, true}, Settings{1, 1, 0, true},
                      Settings{8192, 8192, 0, true}, Settings{500, 512, 0, true},
                      Settings{513, 1024, 0, true}, Settings{512, 256, 1, true},
                      Settings{0, 50, 0, false}, Settings{-512, 50, 0, false},
                      Settings{8193, 50, 0, false}, Settings{512, 0, 0, false},
                      Settings{512, -1, 0, false}, Settings{512, 513, 0, false},
                      Settings{1, 2, 0, false}, Settings{512, 257, 1, false}),
    [](const auto& paramInfo) {
      const Settings& s = paramInfo.param;
      // Test names may not hold a minus sign and must differ, so a negative value becomes 0 with
      // "neg" after it: -512 samples and 50 bands give "frames0neg_bands50", apart from the
      // "frames0_bands50" of a zero length.
      return "frames" + std::to_string(s.frameLength < 0 ? 0 : s.frameLength) + (s.frameLength < 0 ? "neg" : "") +
             "_bands" + std::to_string(s.bandCount < 0 ? 0 : s.bandCount) + (s.bandCount < 0 ? "neg" : "") +
             (s.logRows ? "_logrows" : "");
    });

TEST_F(Configuration, ModeFlagChoosesExactlyOnePicture) {
  MakeWindows(20, 10, 20, 10);
  // Every nonzero value counts as set, negative ones too, and the stored flags are exactly 0 or 1,
  // never the value passed in.
  for (std::int32_t mode : {0, 1, -7, 12345}) {
    SpectrumAnalyzer analyzer;
    analyzer.Configure(spectrumWindow_, levelWindow_, 512, 0, mode, 1, 0, 0, 50, 1);
    EXPECT_EQ(mode == 0 ? 1 : 0, analyzer.barGraphMode) << "mode " << mode;
    EXPECT_EQ(mode == 0 ? 0 : 1, analyzer.spectrogramMode) << "mode " << mode;
  }
}

}  // namespace
