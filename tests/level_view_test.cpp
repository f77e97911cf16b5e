// The level view, pixel for pixel: the trace centred on the middle row,
// black above and below, the pixel at silence, the clip marks, the white
// write column and its wrap.
#include <gtest/gtest.h>

#include "support/analyzer_fixture.h"

namespace {

using testing_support::AnalyzerTest;
using testing_support::Rows;
using testing_support::WindowPicture;

// Draws level columns into small windows and compares the result with pictures made of letters.
// MakeLevelWindow must come first, as it creates the windows and the analyzer; Draw then sets the
// levels, draws one column, copies the image to the window and reads it back. The analyzer keeps
// its image and levelCursor between draws, so repeated calls build up a trace. In the pictures Y
// is the one-pixel ring, G the trace, R a clip mark, W the write column and a dot black.
class LevelView : public AnalyzerTest {
 protected:
  // The ring takes a pixel on each side, so 10 x 10 leaves 8 columns and 8 rows for the trace. A
  // failed ASSERT leaves just this helper, not the test that called it.
  void MakeLevelWindow(int width, int height) {
    MakeWindows(4, 4, width, height);
    ASSERT_NE(nullptr, Create());
  }
  // Draws one column at this level and copies the image into the window.
  std::string Draw(double peak, double rms = 0.0) {
    // The levels are set directly, so the pictures depend on the drawing alone and not on any
    // measured audio.
    analyzer_->peakLevel = peak;
    analyzer_->rmsLevel = rms;
    analyzer_->DrawLevelView(levelWindow_);
    EXPECT_EQ(0, analyzer_->painting);
    // DrawLevelView changes the analyzer's own image; without this copy the window would still
    // show the earlier picture.
    RefreshCreateSpectrumAnalyzer(analyzer_);
    return WindowPicture(levelWindow_);
  }
};

TEST_F(LevelView, SilenceIsOnePixelOnTheMiddleRow) {
  MakeLevelWindow(10, 10);
  EXPECT_EQ(Rows({"YYYYYYYYYY",
                  "Y.W......Y",
                  "Y.W......Y",
                  "Y.W......Y",
                  "Y.W......Y",
                  "YGW......Y",
                  "Y.W......Y",
                  "Y.W......Y",
                  "Y.W......Y",
                  "YYYYYYYYYY"}),
            Draw(0.0));
  // The cursor counts from inside the ring, so cursor 1 is picture column 2, where the white line
  // stands.
  EXPECT_EQ(1, analyzer_->levelCursor);
}

// Eight inner rows give a half height of 4, and level 1.0 covers them all. The clip marks then
// take three rows at each end, leaving two green.
TEST_F(LevelView, FullScaleFillsTheColumnWithRedMarksAtBothEnds) {
  MakeLevelWindow(10, 10);
  EXPECT_EQ(Rows({"YYYYYYYYYY",
                  "YRW......Y",
                  "YRW......Y",
                  "YRW......Y",
                  "YGW......Y",
                  "YGW......Y",
                  "YRW......Y",
                  "YRW......Y",
                  "YRW......Y",
                  "YYYYYYYYYY"}),
            Draw(1.0));
}

// The amplitude is 0.5 * 4 = 2, so the trace takes two rows on each side of the middle, rows 3 to
// 6.
TEST_F(LevelView, HalfScaleOnAnEvenHeightCoversTwoARows) {
  MakeLevelWindow(10, 10);
  EXPECT_EQ(Rows({"YYYYYYYYYY",
                  "Y.W......Y",
                  "Y.W......Y",
                  "YGW......Y",
                  "YGW......Y",
                  "YGW......Y",
                  "YGW......Y",
                  "Y.W......Y",
                  "Y.W......Y",
                  "YYYYYYYYYY"}),
            Draw(0.5));
}

// Nine inner rows also have a half height of 4 and an amplitude of 2, but the middle row 5 adds
// one: rows 3 to 7.
TEST_F(LevelView, HalfScaleOnAnOddHeightCoversTwoAPlusOneRows) {
  MakeLevelWindow(6, 11);
  EXPECT_EQ(Rows({"YYYYYY",
                  "Y.W..Y",
                  "Y.W..Y",
                  "YGW..Y",
                  "YGW..Y",
                  "YGW..Y",
                  "YGW..Y",
                  "YGW..Y",
                  "Y.W..Y",
                  "Y.W..Y",
                  "YYYYYY"}),
            Draw(0.5));
}

TEST_F(LevelView, SilenceOnAnOddHeightUsesTheRowNeitherBlackLineCovers) {
  MakeLevelWindow(5, 7);  // H = 5, h = 2: the pixel is on row 3
  EXPECT_EQ(Rows({"YYYYY",
                  "Y.W.Y",
                  "Y.W.Y",
                  "YGW.Y",
                  "Y.W.Y",
                  "Y.W.Y",
                  "YYYYY"}),
            Draw(0.0));
}

TEST_F(LevelView, TheRmsTraceHasNoClipMarksWhenItIsEmpty) {
  MakeLevelWindow(10, 10);
  // With this at 0 the trace follows the RMS. Here 0.01 * 4 truncates to 0, so only the silence
  // pixel remains, even though the peak is at full scale.
  analyzer_->levelShowsPeak = 0;
  EXPECT_EQ(Rows({"YYYYYYYYYY",
                  "Y.W......Y",
                  "Y.W......Y",
                  "Y.W......Y",
                  "Y.W......Y",
                  "YGW......Y",
                  "Y.W......Y",
                  "Y.W......Y",
                  "Y.W......Y",
                  "YYYYYYYYYY"}),
            Draw(1.0, 0.01));
}

// An RMS of 0.5 alone would colour rows 3 to 6 green. The peak of 1.0 puts red on rows 1 to 3 and
// 6 to 8, over the trace's outer rows and beyond them.
TEST_F(LevelView, TheRmsTraceGetsClipMarksFromThePeak) {
  MakeLevelWindow(10, 10);
  analyzer_->levelShowsPeak = 0;
  EXPECT_EQ(Rows({"YYYYYYYYYY",
                  "YRW......Y",
                  "YRW......Y",
                  "YRW......Y",
                  "YGW......Y",
                  "YGW......Y",
                  "YRW......Y",
                  "YRW......Y",
                  "YRW......Y",
                  "YYYYYYYYYY"}),
            Draw(1.0, 0.5));
}

TEST_F(LevelView, TheWriteColumnWrapsFromTheRightEdgeToTheLeft) {
  MakeLevelWindow(10, 10);
  // One level for each of the eight inner columns, so the last draw is the one that wraps.
  const double levels[8] = {0.0, 0.25, 0.5, 0.75, 1.0, 0.75, 0.5, 0.25};
  std::string picture;
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(i, analyzer_->levelCursor);
    picture = Draw(levels[i]);
  }
  EXPECT_EQ(0, analyzer_->levelCursor);
  // After the wrap the white line stands on the first column and has wiped the silence pixel drawn
  // there.
  EXPECT_EQ(Rows({"YYYYYYYYYY",
                  "YW...R...Y",
                  "YW..GRG..Y",
                  "YW.GGRGG.Y",
                  "YWGGGGGGGY",
                  "YWGGGGGGGY",
                  "YW.GGRGG.Y",
                  "YW..GRG..Y",
                  "YW...R...Y",
                  "YYYYYYYYYY"}),
            picture);
}

TEST_F(LevelView, AmplitudeIsTruncatedTowardZero) {
  MakeLevelWindow(4, 102);  // H = 100, h = 50
  // 0.99 * 50 is 49.5: truncated it colours 98 rows, rounded it would colour all 100.
  Draw(0.99);
  int coloured = 0;
  for (int y = 1; y <= 100; ++y) {
    coloured += testing_support::WindowPixel(levelWindow_, 1, y) == 0x00FF00 ? 1 : 0;
  }
  EXPECT_EQ(2 * 49, coloured);
}

TEST_F(LevelView, ANullWindowDrawsNothingAndKeepsTheState) {
  MakeLevelWindow(10, 10);
  // A cursor away from 0 shows a reset as well as an advance.
  analyzer_->levelCursor = 3;
  analyzer_->DrawLevelView(nullptr);
  EXPECT_EQ(3, analyzer_->levelCursor);
  EXPECT_EQ(0, analyzer_->painting);
  // An object left behind by the early return would raise this count.
  EXPECT_EQ(2, CountLiveSurfaceObjects());
}

TEST_F(LevelView, ANarrowWindowKeepsTheCursorAtZero) {
  // A width of 2 is all ring, with no inner column for the cursor to move to; repeated draws would
  // expose a cursor that creeps on.
  MakeLevelWindow(2, 10);
  for (int i = 0; i < 3; ++i) {
    Draw(0.5);
    EXPECT_EQ(0, analyzer_->levelCursor);
  }
}

}  // namespace
