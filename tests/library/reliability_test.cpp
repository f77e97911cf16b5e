// Reliability: every heap request and every window-system creation of an
// analyzer's first frames failed in turn, a soak of ten minutes of audio,
// and many analyzers made and destroyed in turn. Each prints its figures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

#include "platform/surface_faults.h"
#include "support/analyzer_fixture.h"
#include "support/fault_sweep.h"

namespace {

using testing_support::ManualClock;
using testing_support::LittleEndianBytes;
using testing_support::Tone;
using testing_support::kFrame;

// Takes whole analyzers from creation to destruction and checks that no surface object and no
// extra heap block outlives them. Sweep hands SweepFaults a scenario, FirstFrames, and a check to
// run after it, while the soak and the turnover test drive their analyzers directly. The
// ManualClock is advanced by hand before each block, because frames that share a tick are not
// drawn. ExpectSound reads the analyzer's fields between blocks and compares its images with the
// process-wide object count, so it needs its analyzer to be the only one alive.
void ExpectSound(const SpectrumAnalyzer& analyzer) {
  if (analyzer.samples != nullptr) {
    EXPECT_GE(analyzer.sampleCount, 0);
    EXPECT_LT(analyzer.sampleCount, analyzer.frameLength);
  } else {
    EXPECT_EQ(0, analyzer.sampleCount);
  }
  EXPECT_TRUE(std::isfinite(analyzer.referenceLevel));
  EXPECT_GE(analyzer.referenceLevel, 0.0);
  EXPECT_EQ(0, analyzer.painting);
  // Each image held accounts for one live object, so a context, pen or brush left over from a
  // paint shows up as a surplus.
  const int images = (analyzer.spectrumBitmap != nullptr ? 1 : 0) + (analyzer.levelBitmap != nullptr ? 1 : 0);
  EXPECT_EQ(images, CountLiveSurfaceObjects());
}

// Makes an analyzer for the two windows.
using Maker = SpectrumAnalyzer* (*)(HWND spectrum, HWND level);

// Analyzers of this call share the module's FFT buffer, so its sweep meets one heap request fewer
// than the settings call's.
SpectrumAnalyzer* MakeFixed(HWND spectrum, HWND level) { return CreateSpectrumAnalyzer(1, spectrum, level); }

// Through the settings call, which also takes the analyzer's own FFT work
// area.
SpectrumAnalyzer* MakeWithSettings(HWND spectrum, HWND level) {
  SpectrumAnalyzerSettings settings;
  GetDefaultSpectrumAnalyzerSettings(&settings);
  return CreateSpectrumAnalyzerWithSettings(&settings, spectrum, level, nullptr);
}

// Creation, twelve frames (the tenth and later ones drawn), a refresh and
// destruction, with whatever fault is armed.
void FirstFrames(ManualClock& clock, HWND spectrum, HWND level, Maker make) {
  SpectrumAnalyzer* analyzer = make(spectrum, level);
  // A fault that hits creation can leave nothing to feed; the counts taken after the run still
  // check that the attempt cleaned up.
  if (analyzer == nullptr) {
    return;
  }
  // One whole frame of two-byte samples, so each update completes a frame and leaves no remainder.
  const std::vector<std::uint8_t> frame = LittleEndianBytes(Tone(kFrame, 9, kFrame, 30000));
  for (int i = 0; i < 12; ++i) {
    ++clock.now;
    UpdateSpectrumAnalyzer(analyzer, frame.data(), static_cast<std::int32_t>(frame.size()), 0);
    ExpectSound(*analyzer);
  }
  RefreshCreateSpectrumAnalyzer(analyzer);
  if (analyzer->samples != nullptr) {
    // The counter starts at one and rises for a frame on a new tick, so twelve frames on twelve
    // ticks read 13.
    EXPECT_EQ(13u, analyzer->framesSeen) << "a usable analyzer counts every frame";
  }
  DestroySpectrumAnalyzer(analyzer);
}

// The scenario once for each fault that can be set, each leaving nothing
// behind; the faults survived.
int Sweep(const std::function<void(long)>& arm, const std::function<long()>& counter, Maker make) {
  ManualClock clock;
  clock.Install();
  HWND spectrum = CreateSurfaceWindow(40, 20);
  HWND level = CreateSurfaceWindow(30, 16);
  // Counted with both windows open, because the check after each run happens while they still are.
  const long blocks = HeapBlocksHeld();
  const int survived = testing_support::SweepFaults(
      {arm, counter}, [&] { FirstFrames(clock, spectrum, level, make); },
      [&](long skip, bool) {
        EXPECT_EQ(0, CountLiveSurfaceObjects()) << "fault " << skip;
        EXPECT_EQ(blocks, HeapBlocksHeld()) << "fault " << skip;
      });
  DestroySurfaceWindow(spectrum);
  DestroySurfaceWindow(level);
  return survived;
}

TEST(Reliability, EveryHeapRequestAndWindowSystemCreationFailedInTurn) {
  const int requests = Sweep(HeapFailRequestAfter, HeapRequestsMade, MakeFixed);
  const int creations = Sweep(SurfaceFailCreationAfter, SurfaceCreationsMade, MakeFixed);
  const int settingsRequests = Sweep(HeapFailRequestAfter, HeapRequestsMade, MakeWithSettings);
  const int settingsCreations = Sweep(SurfaceFailCreationAfter, SurfaceCreationsMade, MakeWithSettings);
  std::printf("allocation sweep: %d heap requests and %d window-system creations of creation and the first "
              "twelve frames failed in turn, each survived with nothing left behind; through the settings call "
              "%d and %d\n",
              requests, creations, settingsRequests, settingsCreations);
  // 1 + 3 + 2 + 1 makes seven, which leaves no request over for drawing. A change that allocates
  // while painting alters this count and fails here.
  EXPECT_EQ(7, requests) << "the analyzer, three buffers, two images and the twiddle table";
  EXPECT_EQ(8, settingsRequests) << "and the analyzer's own FFT work area";
  EXPECT_GT(creations, 100) << "contexts, pens and brushes of three paints";
  // The extra work area is heap memory, so both ways of creation must meet the same number of
  // surface creations.
  EXPECT_EQ(creations, settingsCreations);
}

TEST(Reliability, TenMinutesOfAudioInRandomBlocksLeaveNothingBehind) {
  ManualClock clock;
  clock.Install();
  const long blocks = HeapBlocksHeld();
  HWND spectrum = CreateSurfaceWindow(200, 100);
  HWND level = CreateSurfaceWindow(200, 60);
  SpectrumAnalyzer* analyzer = CreateSpectrumAnalyzer(1, spectrum, level);
  ASSERT_NE(nullptr, analyzer);
  // The fixed seed makes each run draw the same sequence from the generator, so a failure can be
  // repeated.
  std::mt19937 random(2026);
  std::uniform_int_distribution<int> blockSize(1, 4000);
  std::uniform_int_distribution<int> byte(0, 255);
  constexpr long kSamples = 8000L * 600;
  long samplesFed = 0;
  long blocksFed = 0;
  long refreshes = 0;
  std::vector<std::uint8_t> block;
  double phase = 0.0;
  while (samplesFed < kSamples) {
    const bool companded = random() % 3 == 0;
    const int size = blockSize(random);
    block.resize(static_cast<std::size_t>(size));
    // Tones of a wandering pitch and loudness, bursts of noise, silence and
    // full scale, in whichever form the block takes.
    const int kind = static_cast<int>(random() % 4);
    for (int i = 0; i < size; ++i) {
      // samplesFed stands still within a block, so the pitch changes from block to block: the step
      // goes from 0.05 to 0.15 radians a byte over a million samples, then starts again.
      phase += 0.05 + 0.0000001 * static_cast<double>(samplesFed % 1000000);
      // The peak lies above the 16-bit range: 40000 is 0x9C40, and those two bytes read back as
      // -25536.
      const double amplitude = 40000.0 * std::fabs(std::sin(static_cast<double>(samplesFed) / 50000.0));
      // Even positions take the low byte and odd ones the high byte, as a little-endian pair
      // needs. Zero bytes are silence as 16-bit samples, but companded each one expands to -32256.
      block[static_cast<std::size_t>(i)] =
          kind == 0 ? static_cast<std::uint8_t>(byte(random))
          : kind == 1 ? 0
                      : static_cast<std::uint8_t>(static_cast<int>(amplitude * std::sin(phase)) >> (i % 2 == 0 ? 0 : 8));
    }
    ++clock.now;
    UpdateSpectrumAnalyzer(analyzer, block.data(), size, companded ? 1 : 0);
    // Must match what the analyzer takes in, or the frame figure below drifts: a 16-bit block of
    // 3999 bytes adds 1999 samples, its last byte being dropped.
    samplesFed += companded ? size : size / 2;
    ++blocksFed;
    if (random() % 20 == 0) {
      RefreshCreateSpectrumAnalyzer(analyzer);
      ++refreshes;
    }
    if (blocksFed % 97 == 0) {
      ExpectSound(*analyzer);
      ASSERT_EQ(2, CountLiveSurfaceObjects());
    }
  }
  const long frames = samplesFed / 512;
  // Ten is the counter's starting one plus the nine frames before drawing begins. Further frames
  // within one tick are not counted, so a block of 4000 companded bytes, seven frames or more,
  // adds one at most.
  const long painted = static_cast<long>(analyzer->framesSeen) - 10;
  DestroySpectrumAnalyzer(analyzer);
  DestroySurfaceWindow(spectrum);
  DestroySurfaceWindow(level);
  EXPECT_EQ(0, CountLiveSurfaceObjects());
  EXPECT_EQ(blocks, HeapBlocksHeld());
  std::printf("soak: %.0f s of 8 kHz audio (%ld samples, %ld frames analysed, %ld painted) in %ld blocks of "
              "1 to 4000 bytes with %ld refreshes\n",
              static_cast<double>(samplesFed) / 8000.0, samplesFed, frames, painted, blocksFed, refreshes);
}

TEST(Reliability, SixtyFourAnalyzersMadeFedAndDestroyedInTurnKeepMemoryFlat) {
  ManualClock clock;
  clock.Install();
  const long blocks = HeapBlocksHeld();
  const std::vector<std::uint8_t> audio = LittleEndianBytes(Tone(kFrame * 15, 5, kFrame, 20000));
  long held = -1;
  for (int i = 0; i < 64; ++i) {
    HWND spectrum = CreateSurfaceWindow(20 + i, 10 + i % 7);
    HWND level = CreateSurfaceWindow(10 + i % 5, 8 + i);
    SpectrumAnalyzer* analyzer = CreateSpectrumAnalyzer(1, spectrum, level);
    // 15 frames of 512 two-byte samples are 15360 bytes, which 1024 divides evenly, so the last
    // block ends exactly at the end of the audio.
    for (std::size_t at = 0; at < audio.size(); at += 1024) {
      ++clock.now;
      UpdateSpectrumAnalyzer(analyzer, audio.data() + at, 1024, 0);
    }
    // The first analyzer sets the figure for the others. Their windows differ in size, so it holds
    // only while the number of blocks does not depend on the size of the images.
    if (i == 0) {
      held = HeapBlocksHeld();
    }
    EXPECT_EQ(held, HeapBlocksHeld()) << "analyzer " << i;
    EXPECT_EQ(2, CountLiveSurfaceObjects()) << "analyzer " << i;
    DestroySpectrumAnalyzer(analyzer);
    DestroySurfaceWindow(spectrum);
    DestroySurfaceWindow(level);
    // Fatal, because a block left behind here would upset the counts of all later rounds as well.
    ASSERT_EQ(blocks, HeapBlocksHeld()) << "analyzer " << i;
    ASSERT_EQ(0, CountLiveSurfaceObjects()) << "analyzer " << i;
  }
  std::printf("turnover: 64 analyzers made, fed 15 frames each and destroyed; heap blocks and window-system "
              "objects back to where they were after each\n");
}

}  // namespace
