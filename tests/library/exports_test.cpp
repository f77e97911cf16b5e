// The four exports as a host sees them: creation, the images that reach
// the windows, null handles and destruction.
#include <gtest/gtest.h>

#include "support/analyzer_fixture.h"

namespace {

using testing_support::AnalyzerTest;
using testing_support::BitmapPixels;
using testing_support::FramedPicture;
using testing_support::WindowPicture;

using Exports = AnalyzerTest;

TEST_F(Exports, ZeroEnableFlagReturnsNullAndMakesNothing) {
  MakeWindows(20, 10, 20, 10);
  // Both counts are taken after the windows are made, so that these do not enter the comparison.
  // Requests made are compared rather than blocks held, which also catches storage asked for and
  // given back at once.
  const long requests = HeapRequestsMade();
  const int live = CountLiveSurfaceObjects();
  EXPECT_EQ(nullptr, CreateSpectrumAnalyzer(0, spectrumWindow_, levelWindow_));
  EXPECT_EQ(requests, HeapRequestsMade());
  EXPECT_EQ(live, CountLiveSurfaceObjects());
  EXPECT_EQ(FramedPicture(20, 10, 'Y', 'Y'), WindowPicture(spectrumWindow_));
}

// What a host can see of the fixed settings: frames of 512 samples and 50
// bands, nothing fed yet; the windows untouched, and only the two images
// alive after creation.
TEST_F(Exports, CreationConfiguresTheFixedSettingsAndTouchesNoWindow) {
  MakeWindows(20, 10, 30, 12);
  SpectrumAnalyzer* analyzer = Create();
  ASSERT_NE(nullptr, analyzer);
  SpectrumAnalyzerStatus status{};
  ASSERT_EQ(1, GetSpectrumAnalyzerStatus(analyzer, &status));
  EXPECT_EQ(512, status.fftSize);
  EXPECT_EQ(50, status.bandCount);
  EXPECT_EQ(0, status.samplesBuffered);
  EXPECT_EQ(0u, status.framesAnalysed);
  EXPECT_EQ(FramedPicture(20, 10, 'Y', 'Y'), WindowPicture(spectrumWindow_));
  EXPECT_EQ(FramedPicture(30, 12, 'Y', 'Y'), WindowPicture(levelWindow_));
  // The two are the images; a context, pen or brush that creation used to paint them must be gone
  // by now.
  EXPECT_EQ(2, CountLiveSurfaceObjects());
}

TEST_F(Exports, RefreshAfterCreationShowsGrayAndBlackInsideTheHostsRing) {
  MakeWindows(20, 10, 30, 12);
  Create();
  // The images are painted at creation, so a refresh shows them before any sample is fed. It
  // copies the inner rectangle only, which is why the outermost ring keeps the host's 'Y'.
  RefreshCreateSpectrumAnalyzer(analyzer_);
  EXPECT_EQ(FramedPicture(20, 10, 'Y', 'g'), WindowPicture(spectrumWindow_));
  EXPECT_EQ(FramedPicture(30, 12, 'Y', '.'), WindowPicture(levelWindow_));
}

TEST_F(Exports, ImageHasTheClientSizeAndOnlyItsInnerRectangleReachesTheWindow) {
  MakeWindows(100, 40, 10, 10);
  Create();
  // Read one column and one row beyond the expected size: GetPixel gives CLR_INVALID outside a
  // bitmap, so the extra ones prove that the image ends exactly at 100 by 40.
  const std::vector<std::uint32_t> image = BitmapPixels(analyzer_->spectrumBitmap, 101, 41);
  for (int y = 0; y < 41; ++y) {
    for (int x = 0; x < 101; ++x) {
      const bool inside = x < 100 && y < 40;
      ASSERT_EQ(inside ? 0x808080u : CLR_INVALID, image[static_cast<std::size_t>(y) * 101 + x])
          << "at " << x << ", " << y;
    }
  }
  // Give every pixel of the image its own colour, then copy.
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ kept = SelectObject(memory, analyzer_->spectrumBitmap);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 100; ++x) {
      // Since x + 1 stays below 256, no two pixels share a value, and none is 0: column 3 of row 2
      // gets 2 * 256 + 3 + 1 = 516. A copy shifted by even one pixel would show.
      SetPixel(memory, x, y, static_cast<COLORREF>(y * 256 + x + 1));
    }
  }
  // A bitmap can be selected into only one memory context at a time, so it must be let go here
  // before the refresh selects it into its own.
  SelectObject(memory, kept);
  DeleteDC(memory);
  RefreshCreateSpectrumAnalyzer(analyzer_);

  int width = 0;
  int height = 0;
  const std::uint32_t* pixels = GetSurfaceWindowPixels(spectrumWindow_, &width, &height);
  ASSERT_EQ(100, width);
  ASSERT_EQ(40, height);
  int copied = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 100; ++x) {
      const std::uint32_t pixel = pixels[y * 100 + x];
      // The host's colour may remain on the outermost ring only; any other pixel must carry the
      // value of its own place in the image.
      if (pixel == testing_support::kHostColour) {
        ASSERT_TRUE(x == 0 || y == 0 || x == 99 || y == 39) << "at " << x << ", " << y;
      } else {
        ASSERT_EQ(static_cast<std::uint32_t>(y * 256 + x + 1), pixel) << "at " << x << ", " << y;
        ++copied;
      }
    }
  }
  // The loop alone would accept a ring pixel that was overwritten with its own image value. The
  // exact count, 3724 of 4000 pixels, rules that out and leaves all 276 ring pixels to the host.
  EXPECT_EQ(98 * 38, copied);
}

TEST_F(Exports, NullSpectrumWindowLeavesItsImageOutAndRefreshesTheLevelViewOnly) {
  MakeWindows(20, 10, 12, 8);
  analyzer_ = CreateSpectrumAnalyzer(1, nullptr, levelWindow_);
  ASSERT_NE(nullptr, analyzer_);
  EXPECT_EQ(nullptr, analyzer_->spectrumBitmap);
  EXPECT_NE(nullptr, analyzer_->levelBitmap);
  EXPECT_NE(nullptr, analyzer_->samples);
  RefreshCreateSpectrumAnalyzer(analyzer_);
  EXPECT_EQ(FramedPicture(20, 10, 'Y', 'Y'), WindowPicture(spectrumWindow_));
  EXPECT_EQ(FramedPicture(12, 8, 'Y', '.'), WindowPicture(levelWindow_));
  // Only the level image is alive; the missing window costs neither the sample buffers nor the
  // other view.
  EXPECT_EQ(1, CountLiveSurfaceObjects());
}

TEST_F(Exports, BothWindowsNullStillMakesAWorkingAnalyzer) {
  analyzer_ = CreateSpectrumAnalyzer(1, nullptr, nullptr);
  ASSERT_NE(nullptr, analyzer_);
  EXPECT_EQ(nullptr, analyzer_->spectrumBitmap);
  EXPECT_EQ(nullptr, analyzer_->levelBitmap);
  const std::vector<std::uint8_t> block(3000, 0x80);
  UpdateSpectrumAnalyzer(analyzer_, block.data(), 3000, 1);
  RefreshCreateSpectrumAnalyzer(analyzer_);
  // Five frames are completed with nowhere to draw them, and 440 samples wait, just as they would
  // with windows.
  EXPECT_EQ(3000 % 512, analyzer_->sampleCount);
}

TEST_F(Exports, NullHandlesAreAcceptedByEveryExport) {
  const std::uint8_t block[4] = {1, 2, 3, 4};
  const long requests = HeapRequestsMade();
  DestroySpectrumAnalyzer(nullptr);
  RefreshCreateSpectrumAnalyzer(nullptr);
  UpdateSpectrumAnalyzer(nullptr, block, 4, 1);
  // The null handle must be noticed before the block is looked at: here the data pointer is null
  // as well and the size is huge, so any read would fail.
  UpdateSpectrumAnalyzer(nullptr, nullptr, 1 << 30, 0);
  EXPECT_EQ(requests, HeapRequestsMade());
}

TEST_F(Exports, DestroyReleasesEverythingAndTheWindowsKeepTheirPicture) {
  MakeWindows(20, 10, 30, 12);
  Create();
  // The temporary vector lives only until this call returns, so the analyzer must have taken its
  // samples by then. Of the 700, one frame is completed and 188 are still buffered when the
  // analyzer is destroyed.
  UpdateSpectrumAnalyzer(analyzer_, std::vector<std::uint8_t>(700, 0x10).data(), 700, 1);
  RefreshCreateSpectrumAnalyzer(analyzer_);
  DestroySpectrumAnalyzer(analyzer_);
  // Cleared so that the dead handle is not used or destroyed again through the fixture.
  analyzer_ = nullptr;
  EXPECT_EQ(0, CountLiveSurfaceObjects());
  EXPECT_EQ(FramedPicture(20, 10, 'Y', 'g'), WindowPicture(spectrumWindow_));
  EXPECT_EQ(FramedPicture(30, 12, 'Y', '.'), WindowPicture(levelWindow_));
}

TEST_F(Exports, DestroyReleasesATwiddleTable) {
  MakeWindows(20, 10, 30, 12);
  Create();
  // Stand in for the table that the analysis builds on its first frame.
  analyzer_->twiddles = static_cast<FftComplex*>(HeapRequest(256 * sizeof(FftComplex)));
  // The order must fit the table: 2 to the power 9 is the frame of 512 points, whose transform
  // needs half as many factors, the 256 requested above. The table comes from HeapRequest so that
  // it is counted and released like the analyzer's own blocks.
  analyzer_->twiddleOrder = 9;
  // The fixture checks that no block is left once the analyzer is gone.
}

TEST_F(Exports, WindowsThatGrewAfterCreationGetOnlyWhatTheImageHolds) {
  MakeWindows(6, 5, 6, 5);
  Create();
  // Only the window grows; the image keeps the 6 by 5 pixels it was created with. The new inner
  // rectangle spans columns 1 to 6 and rows 1 to 4, but the image has no column 6, so five gray
  // columns arrive.
  ResizeSurfaceWindow(spectrumWindow_, 8, 6);
  FillSurfaceWindow(spectrumWindow_, testing_support::kHostColour);
  RefreshCreateSpectrumAnalyzer(analyzer_);
  // The image ends at column 5; the rest keeps what the host painted.
  EXPECT_EQ(testing_support::Rows({"YYYYYYYY",
                                   "YgggggYY",
                                   "YgggggYY",
                                   "YgggggYY",
                                   "YgggggYY",
                                   "YYYYYYYY"}),
            WindowPicture(spectrumWindow_));
}

}  // namespace

namespace {

// The library a host runs with tells its version, and the header's three
// macros, its number and its text all say the same.
TEST(Version, TheLibrarysNumberAndTheHeadersMacrosAgree) {
  // The macros are compiled into this test while the function answers from the library, so a
  // header that does not belong to the library fails here.
  EXPECT_EQ(SPECTRUM_ANALYZER_VERSION_NUMBER, GetSpectrumAnalyzerVersion());
  const std::int32_t number = GetSpectrumAnalyzerVersion();
  // The number packs major * 1000000 + minor * 1000 + patch, which keeps minor and patch below
  // 1000. For example, 2003004 splits into 2, 2003 % 1000 = 3 and 4, and must read "2.3.4" as
  // text.
  EXPECT_EQ(SPECTRUM_ANALYZER_VERSION_MAJOR, number / 1000000);
  EXPECT_EQ(SPECTRUM_ANALYZER_VERSION_MINOR, number / 1000 % 1000);
  EXPECT_EQ(SPECTRUM_ANALYZER_VERSION_PATCH, number % 1000);
  EXPECT_EQ(std::to_string(number / 1000000) + "." + std::to_string(number / 1000 % 1000) + "." +
                std::to_string(number % 1000),
            SPECTRUM_ANALYZER_VERSION_STRING);
}

}  // namespace
