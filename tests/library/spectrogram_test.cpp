// The scrolling spectrogram: strips per band, the colour map, the white
// write column and its wrap, and the logarithmic regrouping of the bands.
#include <gtest/gtest.h>

#include <optional>

#include "support/analyzer_fixture.h"

namespace {

using testing_support::AnalyzerTest;
using testing_support::BitmapPixels;
using testing_support::Rows;
using testing_support::WindowPicture;

// Band magnitude that maps to the top intensity, 255.
constexpr double kReference = 1000.0;

class Spectrogram : public AnalyzerTest {
 protected:
  // A spectrogram of `bands` bands on the linear scale on a spectrum window
  // of the given size.
  void SetUpView(int width, int height, std::int32_t bands, std::int32_t logRows = 0) {
    // The size is kept because Draw needs it to read the bitmap back and At uses the width as the
    // row stride.
    width_ = width;
    height_ = height;
    MakeWindows(width, height, 4, 4);
    view_.emplace();
    view_->Configure(spectrumWindow_, levelWindow_, 8192, 0, 1, 0, logRows, 0, bands, 1);
    // A fatal assertion leaves just this helper, so the calling test still runs on after a failed
    // setup.
    ASSERT_NE(nullptr, view_->bandMagnitudes);
    view_->referenceLevel = kReference;
  }
  void TearDown() override {
    // The view is destroyed here, before the base class teardown, rather than later with the
    // fixture's members.
    view_.reset();
    AnalyzerTest::TearDown();
  }
  // Band value giving intensity v: (value / reference) * 255 truncates to v.
  static double ForIntensity(int v) { return v >= 255 ? kReference : kReference * (v + 0.5) / 255.0; }

  // Draws one column at the cursor and returns the pixels of the whole bitmap, so successive calls
  // build the picture column by column.
  std::vector<std::uint32_t> Draw() {
    view_->DrawSpectrumView(spectrumWindow_);
    EXPECT_EQ(0, view_->painting);
    return BitmapPixels(view_->spectrumBitmap, width_, height_);
  }
  std::uint32_t At(const std::vector<std::uint32_t>& image, int x, int y) const {
    return image[static_cast<std::size_t>(y) * width_ + x];
  }

  std::optional<SpectrumAnalyzer> view_;
  int width_ = 0;
  int height_ = 0;
};

// Between the two edge rows lie 98 rows for 50 bands, 1.96 a band, so a strip cannot always have
// two: band 0 gets row 98 alone, band 1 gets rows 96 and 97.
TEST_F(Spectrogram, EachBandIsAStripWithTheLowestAtTheBottom) {
  SetUpView(200, 100, 50);
  for (int i = 0; i < 50; ++i) {
    // ForIntensity adds half a step so that rounding cannot tip a value into the neighbouring
    // intensity: 100 becomes 1000 * 100.5 / 255 = 394.1, which maps back to 100.5 and truncates to
    // 100.
    view_->bandMagnitudes[i] = ForIntensity(100 + 3 * i);  // a colour of its own
  }
  const std::vector<std::uint32_t> image = Draw();
  struct Strip {
    int band;
    int firstRow;
    int lastRow;
  };
  for (const Strip& strip : {Strip{0, 98, 98}, Strip{1, 96, 97}, Strip{2, 94, 95}, Strip{48, 3, 4}, Strip{49, 1, 2}}) {
    const std::uint32_t colour = At(image, 1, strip.lastRow);
    for (int row = strip.firstRow; row <= strip.lastRow; ++row) {
      EXPECT_EQ(colour, At(image, 1, row)) << "band " << strip.band << " row " << row;
    }
    // For band 49 the neighbour above is edge row 0, and for band 0 the neighbour below is edge
    // row 99.
    EXPECT_NE(At(image, 1, strip.firstRow - 1), At(image, 1, strip.firstRow)) << "band " << strip.band;
    EXPECT_NE(At(image, 1, strip.lastRow + 1), At(image, 1, strip.lastRow)) << "band " << strip.band;
  }
  for (int row = 1; row <= 98; ++row) {
    EXPECT_NE(0x808080u, At(image, 1, row)) << "row " << row << " left out";
  }
  EXPECT_EQ(0x808080u, At(image, 1, 0));
  EXPECT_EQ(0x808080u, At(image, 1, 99));
  for (int row = 1; row <= 98; ++row) {
    EXPECT_EQ(0xFFFFFFu, At(image, 2, row)) << "the write column, row " << row;
  }
  // The cursor counts from 0 while the drawn columns start at x = 1, so cursor 1 stands for the
  // white column at x = 2.
  EXPECT_EQ(1, view_->spectrogramCursor);
}

TEST_F(Spectrogram, TheColourMapRunsFromBlackThroughBlueAndGreenToRed) {
  // The samples sit on both sides of the turning points: black ends between 99 and 100, and green
  // peaks at 177 and 178. From 100 on, red and blue add up to 255 in each sample, as in 82 + 173
  // at intensity 150.
  const int intensities[10] = {0, 99, 100, 101, 150, 177, 178, 200, 254, 255};
  const COLORREF colours[10] = {RGB(0, 0, 0),       RGB(0, 0, 0),      RGB(0, 1, 255),
                                RGB(1, 3, 254),     RGB(82, 165, 173), RGB(126, 253, 129),
                                RGB(128, 253, 127), RGB(164, 181, 91), RGB(253, 3, 2),
                                RGB(255, 0, 0)};
  SetUpView(4, 22, 10);  // H = 20: two rows a band, band i on rows 19 - 2i and 20 - 2i
  for (int i = 0; i < 10; ++i) {
    view_->bandMagnitudes[i] = ForIntensity(intensities[i]);
  }
  const std::vector<std::uint32_t> image = Draw();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(colours[i], At(image, 1, 19 - 2 * i)) << "intensity " << intensities[i];
    EXPECT_EQ(colours[i], At(image, 1, 20 - 2 * i)) << "intensity " << intensities[i];
  }
}

TEST_F(Spectrogram, HalfTheReferenceIsIntensity127) {
  SetUpView(200, 100, 50);
  for (int i = 0; i < 50; ++i) {
    // 500 / 1000 * 255 is 127.5, which has to truncate to 127; rounding would give 128 and another
    // colour.
    view_->bandMagnitudes[i] = kReference / 2;
  }
  EXPECT_EQ(RGB(44, 89, 211), At(Draw(), 1, 50));
}

TEST_F(Spectrogram, AReferenceOfZeroMakesEveryStripBlack) {
  SetUpView(10, 10, 4);
  // With the magnitudes at zero too, a plain division would be 0 / 0, so the expected black pins
  // down that case.
  view_->referenceLevel = 0.0;
  for (int i = 0; i < 4; ++i) {
    view_->bandMagnitudes[i] = 0.0;
  }
  const std::vector<std::uint32_t> image = Draw();
  for (int row = 1; row <= 8; ++row) {
    EXPECT_EQ(0u, At(image, 1, row)) << "row " << row;
  }
}

TEST_F(Spectrogram, ColumnsAdvanceAndTheWriteColumnWraps) {
  SetUpView(6, 6, 2);  // w = 4, H = 4: band 0 on rows 3-4, band 1 on rows 1-2
  const double band0[5] = {kReference, 0.0, kReference, 0.0, 0.0};
  const double band1[5] = {0.0, kReference, kReference, 0.0, kReference};
  // Draws one to four fill x = 1 to 4, and the fifth returns to x = 1, replacing the first column
  // and turning the second one white.
  for (int i = 0; i < 5; ++i) {
    view_->bandMagnitudes[0] = band0[i];
    view_->bandMagnitudes[1] = band1[i];
    view_->DrawSpectrumView(spectrumWindow_);
    if (i == 3) {
      EXPECT_EQ(0, view_->spectrogramCursor) << "four columns drawn: back at the left edge";
    }
  }
  // The yellow frame in the picture is the window's own colour: the blit leaves out the bitmap's
  // edge rows and columns.
  view_->BlitToWindow(spectrumWindow_, view_->spectrumBitmap);
  EXPECT_EQ(Rows({"YYYYYY",
                  "YRWR.Y",
                  "YRWR.Y",
                  "Y.WR.Y",
                  "Y.WR.Y",
                  "YYYYYY"}),
            WindowPicture(spectrumWindow_));
}

TEST_F(Spectrogram, StripsOfBandsBeyondTheHeightAreEmpty) {
  SetUpView(4, 12, 50);  // H = 10
  // Ten rows for 50 bands make five bands share a row, and the last of the five gets it: band 4
  // owns row 10, bands 0 to 3 get nothing.
  for (int i = 0; i < 50; ++i) {
    view_->bandMagnitudes[i] = i == 0 ? kReference : 0.0;
  }
  std::vector<std::uint32_t> image = Draw();
  for (int row = 1; row <= 10; ++row) {
    EXPECT_EQ(0u, At(image, 1, row)) << "band 0 has no rows; row " << row;
  }
  // Moving the cursor back makes the second draw land on x = 1 again, the column the checks read.
  view_->spectrogramCursor = 0;
  view_->bandMagnitudes[0] = 0.0;
  view_->bandMagnitudes[4] = kReference;
  image = Draw();
  EXPECT_EQ(RGB(255, 0, 0), At(image, 1, 10)) << "band 4 covers row B - 1";
  EXPECT_EQ(0u, At(image, 1, 9));
}

TEST_F(Spectrogram, ASingleBandFillsTheColumn) {
  SetUpView(4, 8, 1);
  view_->bandMagnitudes[0] = kReference;
  const std::vector<std::uint32_t> image = Draw();
  for (int row = 1; row <= 6; ++row) {
    EXPECT_EQ(RGB(255, 0, 0), At(image, 1, row));
  }
}

TEST_F(Spectrogram, LogarithmicRowsRegroupFiftyBandsIntoTheirSlots) {
  SetUpView(200, 100, 50, 1);
  for (int i = 0; i < 50; ++i) {
    view_->bandMagnitudes[i] = i + 1;  // band i shows as i + 1
  }
  // The draw regroups the magnitudes in place, so afterwards the array itself tells which band
  // each slot took. Low bands repeat (band 0 fills five slots) and some high ones, such as 19 and
  // 22, are dropped.
  Draw();
  const int slotBands[50] = {0,  0,  0,  0,  0,  1,  1,  1,  1,  2,  2,  2,  3,  3,  3,  4,  4,
                             5,  5,  6,  6,  7,  7,  8,  9,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                             18, 20, 21, 23, 24, 26, 28, 30, 32, 34, 36, 38, 41, 44, 46, 49};
  for (int slot = 0; slot < 50; ++slot) {
    EXPECT_EQ(slotBands[slot] + 1, view_->bandMagnitudes[slot]) << "slot " << slot;
  }
}

TEST_F(Spectrogram, MoreBandsThanTheRegroupingHoldsStayLinear) {
  SetUpView(20, 20, 50, 1);
  view_->bandCount = 300;  // beyond what Configure accepts with logarithmic rows
  std::vector<double> magnitudes(300);
  for (int i = 0; i < 300; ++i) {
    magnitudes[static_cast<std::size_t>(i)] = i;
  }
  // The view's own array was made for 50 bands, so a larger one is lent to it for this draw.
  double* own = view_->bandMagnitudes;
  view_->bandMagnitudes = magnitudes.data();
  Draw();
  // The view gets its own array back before the assertions, since a failing one would leave the
  // test and destroy the vector while the view still pointed at it.
  view_->bandMagnitudes = own;
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(i, magnitudes[static_cast<std::size_t>(i)]);
  }
}

}  // namespace
