// The spectrum view's common frame and the bar graph, pixel for pixel.
#include <gtest/gtest.h>

#include <optional>

#include "support/analyzer_fixture.h"

namespace {

using testing_support::AnalyzerTest;
using testing_support::BitmapPixels;
using testing_support::LegendWith;
using testing_support::Rows;
using testing_support::WindowPicture;

constexpr COLORREF kMiddleBar = RGB(127, 127, 255);  // bar 1 of 3

class BarGraph : public AnalyzerTest {
 protected:
  // An analyzer on a 14 x 8 spectrum window with three bands on the linear
  // scale and a reference of 1.
  void SetUpSmall() {
    MakeWindows(14, 8, 4, 4);
    small_.emplace();
    small_->Configure(spectrumWindow_, levelWindow_, 512, 0, 0, 0, 0, 0, 3, 1);
    small_->referenceLevel = 1.0;
  }
  std::string DrawSmall(double band0, double band1, double band2) {
    small_->bandMagnitudes[0] = band0;
    small_->bandMagnitudes[1] = band1;
    small_->bandMagnitudes[2] = band2;
    small_->DrawSpectrumView(spectrumWindow_);
    small_->BlitToWindow(spectrumWindow_, small_->spectrumBitmap);
    return WindowPicture(spectrumWindow_, LegendWith({{kMiddleBar, 'P'}}));
  }

  // The exported configuration on a 200 x 100 window, spectrum on the
  // linear scale so that heights follow the band values directly.
  void SetUpLarge(int spectrumLogScale = 0) {
    MakeWindows(200, 100, 4, 4);
    ASSERT_NE(nullptr, Create());
    analyzer_->spectrumLogScale = spectrumLogScale;
    analyzer_->referenceLevel = 1000.0;
  }
  std::vector<std::uint32_t> DrawLarge() {
    analyzer_->DrawSpectrumView(spectrumWindow_);
    return BitmapPixels(analyzer_->spectrumBitmap, 200, 100);
  }
  static std::uint32_t At(const std::vector<std::uint32_t>& image, int x, int y) {
    return image[static_cast<std::size_t>(y) * 200 + x];
  }
  // The rows of a column that hold the colour.
  static std::vector<int> RowsOf(const std::vector<std::uint32_t>& image, int x, std::uint32_t colour) {
    std::vector<int> rows;
    for (int y = 0; y < 100; ++y) {
      if (At(image, x, y) == colour) {
        rows.push_back(y);
      }
    }
    return rows;
  }

  void TearDown() override {
    small_.reset();
    AnalyzerTest::TearDown();
  }

  std::optional<SpectrumAnalyzer> small_;
};

TEST_F(BarGraph, DrawsOutlinedBarsOfTheirHeightsAndColoursOnGray) {
  SetUpSmall();
  EXPECT_EQ(Rows({"YYYYYYYYYYYYYY",
                  "Ygg....ggggggY",
                  "Ygg.GG.ggggggY",
                  "Ygg.GG.ggggggY",
                  "Ygg.GG.....ggY",
                  "Ygg.GG..PP.ggY",
                  "Ygg........ggY",
                  "YYYYYYYYYYYYYY"}),
            DrawSmall(1.0, 0.5, 0.0));
  EXPECT_EQ(0, small_->painting);
}

// Bar 2 reaches the inner rectangle's last two columns and every bar its
// last two rows: frames of silence after it leave no trace of them.
TEST_F(BarGraph, SilenceAfterALoudFrameLeavesTheWholeInnerRectangleGray) {
  SetUpSmall();
  EXPECT_EQ(Rows({"YYYYYYYYYYYYYY",
                  "Ygg....gggg..Y",
                  "Ygg.GG.gggg.RY",
                  "Ygg.GG.gggg.RY",
                  "Ygg.GG......RY",
                  "Ygg.GG..PP..RY",
                  "Ygg..........Y",
                  "YYYYYYYYYYYYYY"}),
            DrawSmall(1.0, 0.5, 1.0));
  for (int frame = 0; frame < 2; ++frame) {
    EXPECT_EQ(testing_support::FramedPicture(14, 8, 'Y', 'g'), DrawSmall(0.0, 0.0, 0.0)) << "silent frame " << frame;
  }
}

TEST_F(BarGraph, AReferenceOfZeroShowsTheBackgroundOnly) {
  SetUpSmall();
  small_->referenceLevel = 0.0;
  EXPECT_EQ(testing_support::FramedPicture(14, 8, 'Y', 'g'), DrawSmall(0.0, 0.0, 0.0));
}

TEST_F(BarGraph, OnlyTheFirstDrawingAfterConfigurationClearsTheView) {
  SetUpSmall();
  small_->referenceLevel = 0.0;
  // Scribble on the image where only the clearing reaches: its ring, at
  // column 0, row 3.
  const auto scribble = [&] {
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ kept = SelectObject(memory, small_->spectrumBitmap);
    SetPixel(memory, 0, 3, 0xFF00FF);
    SelectObject(memory, kept);
    DeleteDC(memory);
  };
  const auto ringPixel = [&] { return BitmapPixels(small_->spectrumBitmap, 14, 8)[3 * 14]; };
  scribble();
  EXPECT_EQ(1, small_->repaintBackground);
  DrawSmall(0.0, 0.0, 0.0);
  EXPECT_EQ(0, small_->repaintBackground);
  EXPECT_EQ(0x808080u, ringPixel());
  scribble();
  DrawSmall(0.0, 0.0, 0.0);
  EXPECT_EQ(0xFF00FFu, ringPixel());
}

TEST_F(BarGraph, FiftyBarsOnTwoHundredByAHundredHaveTheirEdges) {
  SetUpLarge();
  for (int i = 0; i < 50; ++i) {
    analyzer_->bandMagnitudes[i] = 1000.0;  // all at the reference: full height
  }
  const std::vector<std::uint32_t> image = DrawLarge();
  struct Edge {
    int bar;
    int left;
    int right;  // Rectangle's right: the outline is on right - 1
  };
  for (const Edge& edge : {Edge{0, 2, 5}, Edge{1, 5, 9}, Edge{48, 192, 196}, Edge{49, 196, 200}}) {
    EXPECT_EQ(0u, At(image, edge.left, 50)) << "bar " << edge.bar;
    EXPECT_EQ(0u, At(image, edge.right - 1, 50)) << "bar " << edge.bar;
    EXPECT_NE(0u, At(image, edge.left + 1, 50)) << "bar " << edge.bar;
  }
  // Full height: outline from row T = 1 to row B - 1 = 98.
  EXPECT_EQ((std::vector<int>{1, 98}), RowsOf(image, 3, 0));
  EXPECT_EQ(0u, At(image, 199, 50)) << "bar 49's right outline lies on the ring";
  EXPECT_EQ(0x808080u, At(image, 1, 50)) << "left of bar 0";
}

TEST_F(BarGraph, BarsRunFromGreenThroughBlueToRed) {
  SetUpLarge();
  for (int i = 0; i < 50; ++i) {
    analyzer_->bandMagnitudes[i] = 1000.0;
  }
  const std::vector<std::uint32_t> image = DrawLarge();
  EXPECT_EQ(RGB(0, 255, 0), At(image, 3, 50));      // bar 0
  EXPECT_EQ(RGB(5, 249, 10), At(image, 6, 50));     // bar 1
  EXPECT_EQ(RGB(130, 124, 255), At(image, 102, 50));  // bar 25: left 101
  EXPECT_EQ(RGB(255, 0, 10), At(image, 197, 50));   // bar 49
}

TEST_F(BarGraph, HeightsFollowTheValueOverTheReferenceTruncated) {
  SetUpLarge();
  analyzer_->bandMagnitudes[0] = 500.0;  // half: height 49
  analyzer_->bandMagnitudes[1] = 990.0;  // 0.99: height 97, not 98
  const std::vector<std::uint32_t> image = DrawLarge();
  EXPECT_EQ((std::vector<int>{50, 98}), RowsOf(image, 3, 0));
  EXPECT_EQ((std::vector<int>{2, 98}), RowsOf(image, 6, 0));
  EXPECT_EQ(0x808080u, At(image, 3, 49));
}

TEST_F(BarGraph, OnTheLogScaleTheReferenceIsFullHeightAndZeroIsNothing) {
  SetUpLarge(1);
  analyzer_->bandMagnitudes[0] = 1000.0;
  analyzer_->bandMagnitudes[1] = 0.0;
  const std::vector<std::uint32_t> image = DrawLarge();
  EXPECT_EQ((std::vector<int>{1, 98}), RowsOf(image, 3, 0));
  EXPECT_EQ(std::vector<int>{}, RowsOf(image, 6, 0));
}

TEST_F(BarGraph, ANullWindowChangesNothing) {
  SetUpLarge();
  analyzer_->DrawSpectrumView(nullptr);
  EXPECT_EQ(1, analyzer_->repaintBackground);
  EXPECT_EQ(0, analyzer_->painting);
}

TEST_F(BarGraph, ASingleBandIsOneGreenBarAndNoBandsAreBackgroundOnly) {
  MakeWindows(10, 6, 4, 4);
  SpectrumAnalyzer one;
  one.Configure(spectrumWindow_, levelWindow_, 512, 0, 0, 0, 0, 0, 1, 1);
  one.referenceLevel = 1.0;
  one.bandMagnitudes[0] = 1.0;
  one.DrawSpectrumView(spectrumWindow_);
  one.BlitToWindow(spectrumWindow_, one.spectrumBitmap);
  // w = 8, half = 4: the bar covers columns 5 .. 12 and is cut at the ring.
  EXPECT_EQ(Rows({"YYYYYYYYYY",
                  "Ygggg....Y",
                  "Ygggg.GGGY",
                  "Ygggg.GGGY",
                  "Ygggg....Y",
                  "YYYYYYYYYY"}),
            WindowPicture(spectrumWindow_));
  one.bandCount = 0;
  one.DrawSpectrumView(spectrumWindow_);
  EXPECT_EQ(2 + 0, CountLiveSurfaceObjects());
}

}  // namespace
