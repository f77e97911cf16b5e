// Analyzers of the settings call on threads of their own: each transforms
// in its own FFT work area and paints on its own tick source, so two fed
// different audio at once end exactly as each does fed alone. The test run
// builds this under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "support/analyzer_fixture.h"

namespace {

using testing_support::LittleEndianBytes;

// What an analyzer ends with: its bands, its counts and levels, and the
// pixels of both windows.
struct Outcome {
  std::vector<double> bands;
  std::uint64_t framesAnalysed = 0;
  std::uint64_t framesPainted = 0;
  double rmsLevel = 0.0;
  double peakLevel = 0.0;
  double referenceLevel = 0.0;
  std::vector<std::uint32_t> spectrum;
  std::vector<std::uint32_t> level;
};

void ExpectSame(const Outcome& alone, const Outcome& together) {
  EXPECT_EQ(alone.bands, together.bands);
  EXPECT_EQ(alone.framesAnalysed, together.framesAnalysed);
  EXPECT_EQ(alone.framesPainted, together.framesPainted);
  EXPECT_EQ(alone.rmsLevel, together.rmsLevel);
  EXPECT_EQ(alone.peakLevel, together.peakLevel);
  EXPECT_EQ(alone.referenceLevel, together.referenceLevel);
  EXPECT_TRUE(alone.spectrum == together.spectrum) << "the spectrum view differs";
  EXPECT_TRUE(alone.level == together.level) << "the level view differs";
}

std::vector<std::uint32_t> PixelsOf(HWND window) {
  std::vector<std::uint32_t> pixels(120 * 60);
  pixels.resize(static_cast<std::size_t>(
      CopySurfaceWindowPixels(window, pixels.data(), static_cast<long>(pixels.size()), nullptr, nullptr)));
  return pixels;
}

// One tick more at every read: every frame from the tenth on is drawn.
std::uint32_t NextTick(void* ticks) { return ++*static_cast<std::uint32_t*>(ticks); }

// An analyzer of the settings call on two windows of its own, with its own
// tick source, fed 16-bit audio in blocks of one size.
class Feed {
 public:
  Feed(SpectrumAnalyzerSettings settings, const std::vector<std::uint8_t>& audio, std::size_t blockBytes)
      : audio_(audio), blockBytes_(blockBytes) {
    settings.tickSource = NextTick;
    settings.tickContext = &ticks_;
    analyzer_ = CreateSpectrumAnalyzerWithSettings(&settings, spectrum_, level_, nullptr);
  }
  ~Feed() {
    DestroySpectrumAnalyzer(analyzer_);
    DestroySurfaceWindow(spectrum_);
    DestroySurfaceWindow(level_);
  }
  Feed(const Feed&) = delete;
  Feed& operator=(const Feed&) = delete;

  bool ok() const { return analyzer_ != nullptr; }

  void FeedAll() {
    for (std::size_t at = 0; at < audio_.size(); at += blockBytes_) {
      const std::size_t size = std::min(blockBytes_, audio_.size() - at);
      UpdateSpectrumAnalyzer(analyzer_, audio_.data() + at, static_cast<std::int32_t>(size), 0);
    }
  }

  Outcome Result() const { return OutcomeOf(analyzer_, spectrum_, level_); }

  static Outcome OutcomeOf(const SpectrumAnalyzer* analyzer, HWND spectrum, HWND level) {
    Outcome outcome;
    outcome.bands.resize(static_cast<std::size_t>(GetSpectrumAnalyzerBands(analyzer, nullptr, 0)));
    GetSpectrumAnalyzerBands(analyzer, outcome.bands.data(), static_cast<std::int32_t>(outcome.bands.size()));
    SpectrumAnalyzerStatus status{};
    GetSpectrumAnalyzerStatus(analyzer, &status);
    outcome.framesAnalysed = status.framesAnalysed;
    outcome.framesPainted = status.framesPainted;
    outcome.rmsLevel = status.rmsLevel;
    outcome.peakLevel = status.peakLevel;
    outcome.referenceLevel = status.referenceLevel;
    outcome.spectrum = PixelsOf(spectrum);
    outcome.level = PixelsOf(level);
    return outcome;
  }

 private:
  const std::vector<std::uint8_t>& audio_;
  std::size_t blockBytes_;
  std::uint32_t ticks_ = 0;
  HWND spectrum_ = CreateSurfaceWindow(120, 60);
  HWND level_ = CreateSurfaceWindow(100, 40);
  SpectrumAnalyzer* analyzer_ = nullptr;
};

// The speech fixture four times over.
std::vector<std::uint8_t> SpeechAudio() {
  const std::vector<std::int16_t> speech = testing_support::Speech();
  std::vector<std::int16_t> samples;
  for (int i = 0; i < 4; ++i) {
    samples.insert(samples.end(), speech.begin(), speech.end());
  }
  return LittleEndianBytes(samples);
}

// A tone gliding from 200 Hz to 3.4 kHz under noise, 24 seconds at 8 kHz.
std::vector<std::uint8_t> GlideAudio() {
  constexpr int kSamples = 8000 * 24;
  std::vector<std::int16_t> samples = testing_support::Noise(kSamples, 11);
  double phase = 0.0;
  for (int i = 0; i < kSamples; ++i) {
    phase += 2 * M_PI * (200.0 + 3200.0 * i / kSamples) / 8000.0;
    samples[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(std::lround(20000.0 * std::sin(phase)) + samples[static_cast<std::size_t>(i)] / 16);
  }
  return LittleEndianBytes(samples);
}

TEST(Concurrency, TwoAnalyzersOfTheSettingsCallFedOnTwoThreadsAtOnceEndAsEachAlone) {
  const std::vector<std::uint8_t> speech = SpeechAudio();
  const std::vector<std::uint8_t> glide = GlideAudio();
  SpectrumAnalyzerSettings bars;
  GetDefaultSpectrumAnalyzerSettings(&bars);
  SpectrumAnalyzerSettings spectrogram = bars;
  spectrogram.frameLength = 1000;
  spectrogram.bandCount = 200;
  spectrogram.spectrogram = 1;
  spectrogram.logFrequencyRows = 1;

  Outcome barsAlone;
  Outcome spectrogramAlone;
  {
    Feed feed(bars, speech, 320);
    ASSERT_TRUE(feed.ok());
    feed.FeedAll();
    barsAlone = feed.Result();
  }
  {
    Feed feed(spectrogram, glide, 1000);
    ASSERT_TRUE(feed.ok());
    feed.FeedAll();
    spectrogramAlone = feed.Result();
  }
  ASSERT_EQ(speech.size() / 2 / 512, barsAlone.framesAnalysed);
  ASSERT_EQ(barsAlone.framesAnalysed - 9, barsAlone.framesPainted);
  ASSERT_EQ(glide.size() / 2 / 1000, spectrogramAlone.framesAnalysed);

  // An analyzer of the fixed create call, in the module's work buffer, ends
  // as the settings call's does in its own: the work area changes no bit.
  {
    std::uint32_t ticks = 0;
    SetTickCountSource(NextTick, &ticks);
    HWND spectrum = CreateSurfaceWindow(120, 60);
    HWND level = CreateSurfaceWindow(100, 40);
    SpectrumAnalyzer* fixed = CreateSpectrumAnalyzer(1, spectrum, level);
    for (std::size_t at = 0; at < speech.size(); at += 320) {
      const std::size_t size = std::min<std::size_t>(320, speech.size() - at);
      UpdateSpectrumAnalyzer(fixed, speech.data() + at, static_cast<std::int32_t>(size), 0);
    }
    SetTickCountSource(nullptr, nullptr);
    SCOPED_TRACE("the fixed call's analyzer");
    ExpectSame(barsAlone, Feed::OutcomeOf(fixed, spectrum, level));
    DestroySpectrumAnalyzer(fixed);
    DestroySurfaceWindow(spectrum);
    DestroySurfaceWindow(level);
  }

  Feed first(bars, speech, 320);
  Feed second(spectrogram, glide, 1000);
  ASSERT_TRUE(first.ok() && second.ok());
  std::atomic<int> waiting{2};
  const auto feedAll = [&waiting](Feed* feed) {
    // Both start together, so that their frames run side by side.
    waiting.fetch_sub(1);
    while (waiting.load() > 0) {
      std::this_thread::yield();
    }
    feed->FeedAll();
  };
  std::thread one(feedAll, &first);
  std::thread other(feedAll, &second);
  one.join();
  other.join();
  {
    SCOPED_TRACE("the bar graph of speech");
    ExpectSame(barsAlone, first.Result());
  }
  {
    SCOPED_TRACE("the spectrogram of the glide");
    ExpectSame(spectrogramAlone, second.Result());
  }
}

}  // namespace
