// A host's pair of surface windows for an analyzer, and the checks that
// every test of the analyzer ends with: no window-system object and no
// heap block left behind.
#pragma once

#include <gtest/gtest.h>

#include "platform/heap_request.h"
#include "platform/surface_live_objects.h"
#include "analyzer/spectrum_analyzer.hpp"
#include "support/pictures.h"
#include "support/signals.h"

#include <vector>

namespace testing_support {

// The colour the host paints its windows with before the analyzer runs, so
// that every pixel the analyzer writes shows.
constexpr COLORREF kHostColour = 0x00FFFF;  // 'Y'

class AnalyzerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    liveBefore_ = CountLiveSurfaceObjects();
    blocksBefore_ = HeapBlocksHeld();
  }

  void TearDown() override {
    DestroySpectrumAnalyzer(analyzer_);
    analyzer_ = nullptr;
    DestroySurfaceWindow(spectrumWindow_);
    DestroySurfaceWindow(levelWindow_);
    HeapFailRequestAfter(-1);
    EXPECT_EQ(liveBefore_, CountLiveSurfaceObjects()) << "window-system objects left behind";
    EXPECT_EQ(blocksBefore_, HeapBlocksHeld()) << "heap blocks left behind";
  }

  // Two host windows of the given client sizes, painted in the host colour.
  void MakeWindows(int spectrumWidth, int spectrumHeight, int levelWidth, int levelHeight) {
    spectrumWindow_ = CreateSurfaceWindow(spectrumWidth, spectrumHeight);
    levelWindow_ = CreateSurfaceWindow(levelWidth, levelHeight);
    FillSurfaceWindow(spectrumWindow_, kHostColour);
    FillSurfaceWindow(levelWindow_, kHostColour);
  }

  SpectrumAnalyzer* Create() {
    analyzer_ = CreateSpectrumAnalyzer(1, spectrumWindow_, levelWindow_);
    return analyzer_;
  }

  HWND spectrumWindow_ = nullptr;
  HWND levelWindow_ = nullptr;
  SpectrumAnalyzer* analyzer_ = nullptr;

 private:
  int liveBefore_ = 0;
  long blocksBefore_ = 0;
};

// A picture of a window whose interior is all one character and whose
// outermost ring is all another.
inline std::string FramedPicture(int width, int height, char ring, char inside) {
  std::string text;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool onRing = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      text += onRing ? ring : inside;
    }
    text += '\n';
  }
  return text;
}

}  // namespace testing_support

namespace testing_support {

// A tick counter the test sets; GetTickCount returns its value.
struct ManualClock {
  std::uint32_t now = 1000;
  static std::uint32_t Read(void* clock) { return static_cast<ManualClock*>(clock)->now; }
  void Install() { SetTickCountSource(&ManualClock::Read, this); }
  ~ManualClock() { SetTickCountSource(nullptr, nullptr); }
};

// Hands the samples over as one 16-bit block.
inline void FeedSamples16(SpectrumAnalyzer* analyzer, const std::vector<std::int16_t>& samples) {
  const std::vector<std::uint8_t> bytes = LittleEndianBytes(samples);
  UpdateSpectrumAnalyzer(analyzer, bytes.data(), static_cast<std::int32_t>(bytes.size()), 0);
}

}  // namespace testing_support
