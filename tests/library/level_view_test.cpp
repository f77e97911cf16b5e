// The level view, pixel for pixel: the trace centred on the middle row,
// black above and below, the pixel at silence, the clip marks, the white
// write column and its wrap.
#include <gtest/gtest.h>

#include "support/analyzer_fixture.h"

namespace {

using testing_support::AnalyzerTest;
using testing_support::Rows;
using testing_support::WindowPicture;

// These tests bypass the frame cycle: they set the levels by hand and call DrawLevelView directly,
// so each call draws a column at once, without ten counted frames first.
class LevelView : public AnalyzerTest {
 protected:
  // The outermost ring of pixels stays the host's, which leaves width - 2 columns and height - 2
  // rows for the view. The 4 x 4 spectrum window is only there to complete the analyzer.
  void MakeLevelWindow(int width, int height) {
    MakeWindows(4, 4, width, height);
    ASSERT_NE(nullptr, Create());
  }
  // Draws one column at this level and copies the image into the window.
  std::string Draw(double peak, double rms = 0.0) {
    analyzer_->peakLevel = peak;
    analyzer_->rmsLevel = rms;
    analyzer_->DrawLevelView(levelWindow_);
    // The flag must be down again after a drawing, since a frame that arrives while it is set is
    // analysed but not drawn.
    EXPECT_EQ(0, analyzer_->painting);
    RefreshCreateSpectrumAnalyzer(analyzer_);
    return WindowPicture(levelWindow_);
  }
};

// One column drawn on a fresh level window, and what the window shows.
struct ColumnCase {
  const char* name;
  int width;
  int height;
  // Chooses the level that sets the trace's length. The clip marks follow the peak either way.
  bool showsPeak;
  double peak;
  double rms;
  // One string per window row, ring included, with one letter per pixel.
  std::vector<std::string> rows;
};

void PrintTo(const ColumnCase& column, std::ostream* out) { *out << column.name; }

class LevelColumn : public LevelView, public ::testing::WithParamInterface<ColumnCase> {};

// The trace reaches A = level * h rows from the middle, with the fraction dropped. At height 10, h
// is 4, so level 0.5 gives A = 2 and fills rows 3 to 6; at height 11 the odd middle row joins in
// and rows 3 to 7 are filled. An RMS of 0.01 gives A = 0, which leaves one pixel and no clip marks
// even at peak 1.0. With RMS 0.5 the red marks cover rows 1 to 3 and 6 to 8, over the trace's own
// end rows.
TEST_P(LevelColumn, ShowsExactlyThesePixels) {
  const ColumnCase& column = GetParam();
  MakeLevelWindow(column.width, column.height);
  // Has to follow MakeLevelWindow, which creates the analyzer that holds this setting.
  analyzer_->levelShowsPeak = column.showsPeak ? 1 : 0;
  EXPECT_EQ(Rows(column.rows), Draw(column.peak, column.rms));
  // One drawing moves the write column on by one, to where the white column now stands.
  EXPECT_EQ(1, analyzer_->levelCursor);
}

// With a 10 x 10 window: L = T = 1, B = 9, H = 8, h = 4.
INSTANTIATE_TEST_SUITE_P(
    Columns, LevelColumn,
    ::testing::Values(
        ColumnCase{"SilenceIsOnePixelOnTheMiddleRow", 10, 10, true, 0.0, 0.0,
                   {"YYYYYYYYYY",
                    "Y.W......Y",
                    "Y.W......Y",
                    "Y.W......Y",
                    "Y.W......Y",
                    "YGW......Y",
                    "Y.W......Y",
                    "Y.W......Y",
                    "Y.W......Y",
                    "YYYYYYYYYY"}},
        ColumnCase{"FullScaleFillsTheColumnWithRedMarksAtBothEnds", 10, 10, true, 1.0, 0.0,
                   {"YYYYYYYYYY",
                    "YRW......Y",
                    "YRW......Y",
                    "YRW......Y",
                    "YGW......Y",
                    "YGW......Y",
                    "YRW......Y",
                    "YRW......Y",
                    "YRW......Y",
                    "YYYYYYYYYY"}},
        ColumnCase{"HalfScaleOnAnEvenHeightCoversTwoARows", 10, 10, true, 0.5, 0.0,
                   {"YYYYYYYYYY",
                    "Y.W......Y",
                    "Y.W......Y",
                    "YGW......Y",
                    "YGW......Y",
                    "YGW......Y",
                    "YGW......Y",
                    "Y.W......Y",
                    "Y.W......Y",
                    "YYYYYYYYYY"}},
        ColumnCase{"HalfScaleOnAnOddHeightCoversTwoAPlusOneRows", 6, 11, true, 0.5, 0.0,
                   {"YYYYYY",
                    "Y.W..Y",
                    "Y.W..Y",
                    "YGW..Y",
                    "YGW..Y",
                    "YGW..Y",
                    "YGW..Y",
                    "YGW..Y",
                    "Y.W..Y",
                    "Y.W..Y",
                    "YYYYYY"}},
        // H = 5, h = 2: the pixel is on row 3.
        ColumnCase{"SilenceOnAnOddHeightUsesTheRowNeitherBlackLineCovers", 5, 7, true, 0.0, 0.0,
                   {"YYYYY",
                    "Y.W.Y",
                    "Y.W.Y",
                    "YGW.Y",
                    "Y.W.Y",
                    "Y.W.Y",
                    "YYYYY"}},
        ColumnCase{"AnEmptyRmsTraceHasNoClipMarks", 10, 10, false, 1.0, 0.01,
                   {"YYYYYYYYYY",
                    "Y.W......Y",
                    "Y.W......Y",
                    "Y.W......Y",
                    "Y.W......Y",
                    "YGW......Y",
                    "Y.W......Y",
                    "Y.W......Y",
                    "Y.W......Y",
                    "YYYYYYYYYY"}},
        ColumnCase{"TheRmsTraceGetsClipMarksFromThePeak", 10, 10, false, 1.0, 0.5,
                   {"YYYYYYYYYY",
                    "YRW......Y",
                    "YRW......Y",
                    "YRW......Y",
                    "YGW......Y",
                    "YGW......Y",
                    "YRW......Y",
                    "YRW......Y",
                    "YRW......Y",
                    "YYYYYYYYYY"}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(LevelView, TheWriteColumnWrapsFromTheRightEdgeToTheLeft) {
  MakeLevelWindow(10, 10);
  // With h = 4 these levels reach 0, 1, 2, 3, 4, 3, 2 and 1 rows from the middle, the diamond in
  // the picture below. Only the full-scale column is marked red.
  const double levels[8] = {0.0, 0.25, 0.5, 0.75, 1.0, 0.75, 0.5, 0.25};
  std::string picture;
  for (int i = 0; i < 8; ++i) {
    // The view is 8 columns wide, so the cursor matches the loop index until the eighth drawing
    // takes it back to 0.
    EXPECT_EQ(i, analyzer_->levelCursor);
    picture = Draw(levels[i]);
  }
  // After the wrap the white column stands at the left edge and has replaced the silent first
  // column; the other seven keep their traces.
  EXPECT_EQ(0, analyzer_->levelCursor);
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

// 0.99 * 50 is 49.5. Truncation gives 49 and a trace of 98 rows, where rounding would give 50 and
// fill all 100.
TEST_F(LevelView, AmplitudeIsTruncatedTowardZero) {
  MakeLevelWindow(4, 102);  // H = 100, h = 50
  Draw(0.99);
  int coloured = 0;
  for (int y = 1; y <= 100; ++y) {
    // Column 1 is the first inside the ring and holds the trace. Only pure green counts, so a red
    // clip mark at this level would lower the total and fail the test.
    coloured += testing_support::WindowPixel(levelWindow_, 1, y) == 0x00FF00 ? 1 : 0;
  }
  EXPECT_EQ(2 * 49, coloured);
}

TEST_F(LevelView, ANullWindowDrawsNothingAndKeepsTheState) {
  MakeLevelWindow(10, 10);
  // A cursor of 3 differs from the fresh value 0, so both a reset and an advance would show.
  analyzer_->levelCursor = 3;
  analyzer_->DrawLevelView(nullptr);
  EXPECT_EQ(3, analyzer_->levelCursor);
  EXPECT_EQ(0, analyzer_->painting);
  // The two images are still the only live objects, so the call with no window left nothing
  // behind.
  EXPECT_EQ(2, CountLiveSurfaceObjects());
}

TEST_F(LevelView, ANarrowWindowKeepsTheCursorAtZero) {
  // Width 2 is all ring and leaves no column to draw in, so the cursor has nowhere to go.
  // Repeating the call shows that it does not creep upward from one drawing to the next.
  MakeLevelWindow(2, 10);
  for (int i = 0; i < 3; ++i) {
    Draw(0.5);
    EXPECT_EQ(0, analyzer_->levelCursor);
  }
}

}  // namespace
