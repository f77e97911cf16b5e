// The frame cycle and the paint gate, seen through the exports: what
// reaches the windows frame by frame, and how the reference moves.
#include <gtest/gtest.h>

#include <cmath>

#include "support/analyzer_fixture.h"

namespace {

using testing_support::AnalyzerTest;
using testing_support::FeedSamples16;
using testing_support::FramedPicture;
using testing_support::ManualClock;
using testing_support::WindowPicture;

// One frame of a tone at bin 10.
std::vector<std::int16_t> Bin10Frame(double amplitude) { return testing_support::ToneFrame(10, amplitude); }

// Each test runs on a clock it sets by hand and on two small windows, 24 x 12 for the spectrum and
// 12 x 10 for the level. The analyzer's own fields are read directly, so a test can tell a frame
// that was analysed from one that was also counted or drawn.
class FrameCycle : public AnalyzerTest {
 protected:
  void SetUp() override {
    AnalyzerTest::SetUp();
    clock_.Install();
    MakeWindows(24, 12, 12, 10);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use analyzer_
    // without a null check.
    ASSERT_NE(nullptr, Create());
  }
  // One frame, completed at the given tick.
  void Frame(std::uint32_t tick, const std::vector<std::int16_t>& samples) {
    // The tick has to be set before the samples go in, because the frame completes inside the
    // feeding call. Samples that hold several frames therefore complete them all at the same tick.
    clock_.now = tick;
    FeedSamples16(analyzer_, samples);
  }
  // True only while both windows, ring and interior alike, still hold nothing but the host's
  // colour.
  bool WindowsUntouched() const {
    return WindowPicture(spectrumWindow_) == FramedPicture(24, 12, 'Y', 'Y') &&
           WindowPicture(levelWindow_) == FramedPicture(12, 10, 'Y', 'Y');
  }

  ManualClock clock_;
};

TEST_F(FrameCycle, TheFirstFrameIsAnalysedAndCountedButNotDrawn) {
  Frame(5000, Bin10Frame(16384));
  // Zero means the frame was used up whole and no sample waits for the next one.
  EXPECT_EQ(0, analyzer_->sampleCount);
  EXPECT_EQ(5000u, analyzer_->lastPaintTick);
  // The counter runs one ahead: it stands at 2 after one counted frame and at 11 after ten.
  EXPECT_EQ(2u, analyzer_->framesSeen);
  EXPECT_GT(analyzer_->peakLevel, 0.49);
  // The reference settles near half the tone's amplitude, here 16384 / 2 = 8192.
  EXPECT_GT(analyzer_->referenceLevel, 8000.0);
  // In the COLORREF layout, 0x00BBGGRR, this is pure blue.
  EXPECT_EQ(0xFF0000u, analyzer_->levelColor);
  EXPECT_TRUE(WindowsUntouched());
}

TEST_F(FrameCycle, TheTenthCountedFrameIsTheFirstDrawnAndEveryLaterOneIsDrawn) {
  // Ticks 101 to 109 all differ, so the gate counts each of these frames and the windows stay
  // untouched for lack of frames alone.
  for (std::uint32_t frame = 1; frame <= 9; ++frame) {
    Frame(100 + frame, Bin10Frame(16384));
    ASSERT_TRUE(WindowsUntouched()) << "frame " << frame;
  }
  Frame(110, Bin10Frame(16384));
  EXPECT_EQ(11u, analyzer_->framesSeen);
  EXPECT_EQ(1, analyzer_->levelCursor);
  EXPECT_EQ(0, analyzer_->repaintBackground);
  // The level view's first column: a blue trace, half the height.
  EXPECT_EQ(testing_support::Rows({"YYYYYYYYYYYY",
                                   "Y.W........Y",
                                   "Y.W........Y",
                                   "YBW........Y",
                                   "YBW........Y",
                                   "YBW........Y",
                                   "YBW........Y",
                                   "Y.W........Y",
                                   "Y.W........Y",
                                   "YYYYYYYYYYYY"}),
            WindowPicture(levelWindow_));
  // The spectrum view shows one full-height bar (band 9) on gray.
  const std::string spectrum = WindowPicture(spectrumWindow_);
  EXPECT_NE(std::string::npos, spectrum.find('.')) << spectrum;
  EXPECT_NE(std::string::npos, spectrum.find('g')) << spectrum;
  // The picture is 24 characters wide, so its first 24 characters are the top row.
  EXPECT_EQ(std::string::npos, spectrum.substr(0, 24).find_first_not_of('Y')) << "the ring stays the host's";
  Frame(111, Bin10Frame(32767));
  EXPECT_EQ(2, analyzer_->levelCursor);
  // A silent frame still takes up a column of the level view.
  Frame(112, Bin10Frame(0));
  EXPECT_EQ(3, analyzer_->levelCursor);
  // The two live objects are the spectrum image and the level image; drawing leaves no others
  // behind.
  EXPECT_EQ(2, CountLiveSurfaceObjects());
}

TEST_F(FrameCycle, FramesWithinOneTickAreAnalysedButCountedAndDrawnOnce) {
  for (std::uint32_t frame = 1; frame <= 10; ++frame) {
    Frame(200 + frame, Bin10Frame(1000));
  }
  ASSERT_EQ(1, analyzer_->levelCursor);
  // Amplitude 1000 gives a reference near 500. The loud frame brings it to about 15000, far beyond
  // the tenfold bound of 5000, which the quiet frame alone could not reach.
  const double reference = analyzer_->referenceLevel;
  // Two frames at tick 300 in one block: both analysed, one drawn.
  std::vector<std::int16_t> two = Bin10Frame(1000);
  const std::vector<std::int16_t> loud = Bin10Frame(30000);
  two.insert(two.end(), loud.begin(), loud.end());
  Frame(300, two);
  EXPECT_EQ(2, analyzer_->levelCursor);
  // Ten counted frames left 11, and the two frames at tick 300 add only one.
  EXPECT_EQ(12u, analyzer_->framesSeen);
  EXPECT_GT(analyzer_->referenceLevel, reference * 10) << "the second frame was analysed";
  EXPECT_GT(analyzer_->peakLevel, 0.9);
}

// A last tick of 0 does not close the gate, while a repeated 7 does: the four frames leave the
// counter at 2, 3, 4 and 4.
TEST_F(FrameCycle, ACountedFrameAtTickZeroLetsTheNextFramePassAtZeroToo) {
  Frame(0, Bin10Frame(1000));
  EXPECT_EQ(2u, analyzer_->framesSeen);
  Frame(0, Bin10Frame(1000));
  EXPECT_EQ(3u, analyzer_->framesSeen);
  Frame(7, Bin10Frame(1000));
  Frame(7, Bin10Frame(1000));
  EXPECT_EQ(4u, analyzer_->framesSeen);
}

// A gate that asked for a greater tick would refuse 3 after 0xFFFFFFF0 and leave the count at 2.
TEST_F(FrameCycle, AWrappedSmallerTickStillPasses) {
  Frame(0xFFFFFFF0u, Bin10Frame(1000));
  Frame(3, Bin10Frame(1000));
  EXPECT_EQ(3u, analyzer_->framesSeen);
  EXPECT_EQ(3u, analyzer_->lastPaintTick);
}

TEST_F(FrameCycle, AFrameDuringADrawingOnlyAnalyses) {
  for (std::uint32_t frame = 1; frame <= 10; ++frame) {
    Frame(400 + frame, Bin10Frame(1000));
  }
  const std::string level = WindowPicture(levelWindow_);
  // Setting the flag by hand imitates a drawing in progress. Tick 500 differs from 410, so the
  // flag alone holds this frame back.
  analyzer_->painting = 1;
  Frame(500, Bin10Frame(20000));
  EXPECT_EQ(11u, analyzer_->framesSeen);
  EXPECT_EQ(410u, analyzer_->lastPaintTick);
  EXPECT_EQ(1, analyzer_->levelCursor);
  EXPECT_EQ(level, WindowPicture(levelWindow_));
  // The level still follows the new frame: 20000 / 32767 is about 0.61.
  EXPECT_GT(analyzer_->peakLevel, 0.6);
  analyzer_->painting = 0;
}

TEST_F(FrameCycle, TheReferenceRisesAtOnceAndFallsSlowly) {
  Frame(1, Bin10Frame(20000));
  const double loud = analyzer_->referenceLevel;
  EXPECT_NEAR(10000.0, loud, 1.0);
  Frame(2, Bin10Frame(0));
  // One silent frame costs a thousandth of the reference, about 10000 to 9990.
  EXPECT_DOUBLE_EQ(loud * 0.999, analyzer_->referenceLevel);
  const double eased = analyzer_->referenceLevel;
  // A frame whose maximum equals the reference leaves it alone.
  analyzer_->referenceLevel = loud;
  Frame(3, Bin10Frame(20000));
  // The same samples give the same maximum to the last bit, so exact equality holds; a decay step
  // here would show as 0.999 of it.
  EXPECT_EQ(loud, analyzer_->referenceLevel);
  Frame(4, Bin10Frame(30000));
  // 30000 gives about 15000, above 9990 * 1.4 = 13986, so the rise takes a single frame.
  EXPECT_GT(analyzer_->referenceLevel, eased * 1.4);
}

// Twelve counted frames go past the tenth, where drawing would begin, yet the cursor stays at 0
// because there is no window to draw in.
TEST_F(FrameCycle, AnAnalyzerWithoutWindowsAdvancesTheGateAsUsual) {
  analyzer_->levelWindow = nullptr;
  analyzer_->spectrumWindow = nullptr;
  for (std::uint32_t frame = 1; frame <= 12; ++frame) {
    Frame(frame, Bin10Frame(1000));
  }
  EXPECT_EQ(13u, analyzer_->framesSeen);
  EXPECT_EQ(0, analyzer_->levelCursor);
  EXPECT_TRUE(WindowsUntouched());
}

TEST_F(FrameCycle, AFailedSpectrumImageKeepsTheSpectrumWindowUntouched) {
  DestroySpectrumAnalyzer(analyzer_);
  // Creation's requests: analyzer, three buffers, then the spectrum image.
  HeapFailRequestAfter(4);
  analyzer_ = CreateSpectrumAnalyzer(1, spectrumWindow_, levelWindow_);
  HeapFailRequestAfter(-1);
  ASSERT_NE(nullptr, analyzer_);
  // Confirms that the failure hit the spectrum image and not an earlier request, which the rest of
  // the test depends on.
  ASSERT_EQ(nullptr, analyzer_->spectrumBitmap);
  for (std::uint32_t frame = 1; frame <= 15; ++frame) {
    Frame(frame, Bin10Frame(1000));
  }
  EXPECT_EQ(FramedPicture(24, 12, 'Y', 'Y'), WindowPicture(spectrumWindow_));
  EXPECT_NE(FramedPicture(12, 10, 'Y', '.'), WindowPicture(levelWindow_));
  // Only the level image exists, one object where a complete analyzer has two.
  EXPECT_EQ(1, CountLiveSurfaceObjects());
}

}  // namespace
