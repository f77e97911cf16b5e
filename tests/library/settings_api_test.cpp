// The public settings API: defaults that are CreateSpectrumAnalyzer's own,
// settings refused with the error that names them, every failure of the
// create call reported and cleaned up, and what a host can read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "analyzer/struct_layouts.h"
#include "dsp/fft_tables.h"
#include "platform/surface_faults.h"
#include "support/analyzer_fixture.h"
#include "support/fault_sweep.h"

namespace {

using testing_support::AnalyzerTest;
using testing_support::FeedSamples16;
using testing_support::kFrame;
using testing_support::ManualClock;
using testing_support::Noise;
using testing_support::ToneFrame;
using testing_support::WindowPicture;

SpectrumAnalyzerSettings Defaults() {
  SpectrumAnalyzerSettings settings;
  GetDefaultSpectrumAnalyzerSettings(&settings);
  return settings;
}

class SettingsApi : public AnalyzerTest {
 protected:
  void SetUp() override {
    AnalyzerTest::SetUp();
    clock_.Install();
    MakeWindows(40, 20, 30, 12);
  }

  SpectrumAnalyzer* CreateWith(const SpectrumAnalyzerSettings& settings) {
    error_ = SPECTRUM_ANALYZER_ERROR_NO_SETTINGS;
    analyzer_ = CreateSpectrumAnalyzerWithSettings(&settings, spectrumWindow_, levelWindow_, &error_);
    return analyzer_;
  }

  // Frames of the samples, one tick each.
  void FeedFrames(SpectrumAnalyzer* analyzer, const std::vector<std::int16_t>& frame, int frames) {
    for (int i = 0; i < frames; ++i) {
      ++clock_.now;
      FeedSamples16(analyzer, frame);
    }
  }

  ManualClock clock_;
  SpectrumAnalyzerError error_ = SPECTRUM_ANALYZER_OK;
};

TEST_F(SettingsApi, TheDefaultsAreThoseOfTheFixedCreateCall) {
  const SpectrumAnalyzerSettings settings = Defaults();
  EXPECT_EQ(512, settings.frameLength);
  EXPECT_EQ(50, settings.bandCount);
  EXPECT_EQ(0, settings.levelFloor);
  EXPECT_EQ(0, settings.spectrogram);
  EXPECT_EQ(1, settings.spectrumLogScale);
  EXPECT_EQ(0, settings.logFrequencyRows);
  EXPECT_EQ(0, settings.levelLogScale);
  EXPECT_EQ(1, settings.levelShowsPeak);
  EXPECT_EQ(nullptr, settings.tickSource);
  EXPECT_EQ(nullptr, settings.tickContext);
  EXPECT_EQ(SPECTRUM_ANALYZER_OK, CheckSpectrumAnalyzerSettings(&settings));
  // The first name fills the whole struct of this header too.
  SpectrumAnalyzerSettings firstName;
  std::memset(&firstName, 0xA5, sizeof firstName);
  SpectrumAnalyzerDefaultSettings(&firstName);
  EXPECT_EQ(0, std::memcmp(&settings, &firstName, sizeof settings));
  ASSERT_NE(nullptr, CreateWith(settings));
  EXPECT_EQ(SPECTRUM_ANALYZER_OK, error_);
  SpectrumAnalyzer* fixed = CreateSpectrumAnalyzer(1, spectrumWindow_, levelWindow_);
  // And so they draw alike.
  const std::vector<std::int16_t> frame = ToneFrame(12, 20000);
  FeedFrames(analyzer_, frame, 12);
  const std::string spectrum = WindowPicture(spectrumWindow_);
  const std::string level = WindowPicture(levelWindow_);
  FillSurfaceWindow(spectrumWindow_, testing_support::kHostColour);
  FillSurfaceWindow(levelWindow_, testing_support::kHostColour);
  FeedFrames(fixed, frame, 12);
  EXPECT_EQ(spectrum, WindowPicture(spectrumWindow_));
  EXPECT_EQ(level, WindowPicture(levelWindow_));
  DestroySpectrumAnalyzer(fixed);
}

struct BadSetting {
  const char* name;
  void (*change)(SpectrumAnalyzerSettings&);
  SpectrumAnalyzerError error;
};

void PrintTo(const BadSetting& bad, std::ostream* out) { *out << bad.name; }

class RefusedSetting : public SettingsApi, public ::testing::WithParamInterface<BadSetting> {};

TEST_P(RefusedSetting, IsNamedAndTouchesNothing) {
  SpectrumAnalyzerSettings settings = Defaults();
  GetParam().change(settings);
  const long blocks = HeapBlocksHeld();
  const long requests = HeapRequestsMade();
  EXPECT_EQ(GetParam().error, CheckSpectrumAnalyzerSettings(&settings));
  EXPECT_EQ(nullptr, CreateWith(settings));
  EXPECT_EQ(GetParam().error, error_);
  EXPECT_EQ(requests, HeapRequestsMade()) << "nothing is allocated for refused settings";
  EXPECT_EQ(blocks, HeapBlocksHeld());
  EXPECT_EQ(0, CountLiveSurfaceObjects());
  EXPECT_EQ(testing_support::FramedPicture(40, 20, 'Y', 'Y'), WindowPicture(spectrumWindow_));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RefusedSetting,
    ::testing::Values(
        BadSetting{"FrameLengthZero", [](SpectrumAnalyzerSettings& s) { s.frameLength = 0; },
                   SPECTRUM_ANALYZER_ERROR_BAD_FRAME_LENGTH},
        BadSetting{"FrameLengthAboveTheBuffer",
                   [](SpectrumAnalyzerSettings& s) { s.frameLength = SPECTRUM_ANALYZER_MAX_FRAME_LENGTH + 1; },
                   SPECTRUM_ANALYZER_ERROR_BAD_FRAME_LENGTH},
        BadSetting{"NoBands", [](SpectrumAnalyzerSettings& s) { s.bandCount = 0; },
                   SPECTRUM_ANALYZER_ERROR_BAD_BAND_COUNT},
        BadSetting{"BandsAboveTheFftSize", [](SpectrumAnalyzerSettings& s) { s.bandCount = 513; },
                   SPECTRUM_ANALYZER_ERROR_BAD_BAND_COUNT},
        BadSetting{"BandsAboveTheLogRowLimit",
                   [](SpectrumAnalyzerSettings& s) {
                     s.logFrequencyRows = 1;
                     s.bandCount = SPECTRUM_ANALYZER_MAX_LOG_ROW_BANDS + 1;
                   },
                   SPECTRUM_ANALYZER_ERROR_BAD_BAND_COUNT},
        BadSetting{"LevelFloorBelowItsRange",
                   [](SpectrumAnalyzerSettings& s) { s.levelFloor = SPECTRUM_ANALYZER_MIN_LEVEL_FLOOR - 1; },
                   SPECTRUM_ANALYZER_ERROR_BAD_LEVEL_FLOOR},
        BadSetting{"LevelFloorAboveItsRange",
                   [](SpectrumAnalyzerSettings& s) { s.levelFloor = SPECTRUM_ANALYZER_MAX_LEVEL_FLOOR + 1; },
                   SPECTRUM_ANALYZER_ERROR_BAD_LEVEL_FLOOR}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(SettingsApi, NullSettingsAndNullErrorPointers) {
  EXPECT_EQ(nullptr, CreateSpectrumAnalyzerWithSettings(nullptr, spectrumWindow_, levelWindow_, &error_));
  EXPECT_EQ(SPECTRUM_ANALYZER_ERROR_NO_SETTINGS, error_);
  EXPECT_EQ(SPECTRUM_ANALYZER_ERROR_NO_SETTINGS, CheckSpectrumAnalyzerSettings(nullptr));
  const SpectrumAnalyzerSettings settings = Defaults();
  analyzer_ = CreateSpectrumAnalyzerWithSettings(&settings, spectrumWindow_, levelWindow_, nullptr);
  EXPECT_NE(nullptr, analyzer_);
  GetDefaultSpectrumAnalyzerSettings(nullptr);  // ignored
}

TEST_F(SettingsApi, EveryErrorHasItsOwnWords) {
  std::set<std::string> texts;
  for (SpectrumAnalyzerError error :
       {SPECTRUM_ANALYZER_OK, SPECTRUM_ANALYZER_ERROR_NO_MEMORY, SPECTRUM_ANALYZER_ERROR_NO_IMAGE,
        SPECTRUM_ANALYZER_ERROR_NO_SETTINGS, SPECTRUM_ANALYZER_ERROR_BAD_FRAME_LENGTH,
        SPECTRUM_ANALYZER_ERROR_BAD_BAND_COUNT, SPECTRUM_ANALYZER_ERROR_BAD_LEVEL_FLOOR,
        SPECTRUM_ANALYZER_ERROR_BAD_STRUCT_SIZE, SPECTRUM_ANALYZER_ERROR_UNKNOWN_SETTING}) {
    const char* text = GetSpectrumAnalyzerErrorString(error);
    ASSERT_NE(nullptr, text);
    EXPECT_TRUE(texts.insert(text).second) << text;
  }
  EXPECT_STREQ("unknown error", GetSpectrumAnalyzerErrorString(99));
  EXPECT_STREQ("unknown error", GetSpectrumAnalyzerErrorString(-1));
}

// A struct in front of guard bytes, handed over with a size of its own.
template <typename Struct>
struct Guarded {
  static constexpr unsigned char kGuard = 0xA5;
  Guarded() { std::memset(bytes, kGuard, sizeof bytes); }
  Struct* get() { return reinterpret_cast<Struct*>(bytes); }
  // Whether bytes from .. to - 1 are all `byte`.
  bool All(std::size_t from, std::size_t to, unsigned char byte) const {
    return std::all_of(bytes + from, bytes + to, [byte](unsigned char b) { return b == byte; });
  }
  alignas(Struct) unsigned char bytes[sizeof(Struct) + 64];
};

TEST_F(SettingsApi, SizesBelowTheFirstLayoutAreRefusedByEverySizedCallAndTouchNothing) {
  ASSERT_NE(nullptr, CreateWith(Defaults()));
  const long requests = HeapRequestsMade();
  // No bytes, one, and one short of the first layout.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, sizeof(FirstSettingsLayout) - 1}) {
    SCOPED_TRACE("settings of " + std::to_string(size) + " bytes");
    Guarded<SpectrumAnalyzerSettings> settings;
    EXPECT_EQ(SPECTRUM_ANALYZER_ERROR_BAD_STRUCT_SIZE, GetDefaultSpectrumAnalyzerSettingsSized(settings.get(), size));
    EXPECT_TRUE(settings.All(0, sizeof settings.bytes, settings.kGuard));
    *settings.get() = Defaults();
    EXPECT_EQ(SPECTRUM_ANALYZER_ERROR_BAD_STRUCT_SIZE, CheckSpectrumAnalyzerSettingsSized(settings.get(), size));
    error_ = SPECTRUM_ANALYZER_OK;
    EXPECT_EQ(nullptr, CreateSpectrumAnalyzerWithSettingsSized(settings.get(), size, spectrumWindow_, levelWindow_, &error_));
    EXPECT_EQ(SPECTRUM_ANALYZER_ERROR_BAD_STRUCT_SIZE, error_);
  }
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, sizeof(FirstStatusLayout) - 1}) {
    SCOPED_TRACE("status of " + std::to_string(size) + " bytes");
    Guarded<SpectrumAnalyzerStatus> status;
    EXPECT_EQ(0, GetSpectrumAnalyzerStatusSized(analyzer_, status.get(), size));
    EXPECT_TRUE(status.All(0, sizeof status.bytes, status.kGuard));
  }
  EXPECT_EQ(requests, HeapRequestsMade());
}

// A host built against a newer header hands over larger structs: the
// library writes zeros past its own fields, and takes settings past them
// only when they are zero, the value that changes nothing.
TEST_F(SettingsApi, ALargerStructGetsZerosPastTheLibrarysFieldsAndMustLeaveThemZero) {
  constexpr std::size_t kOwn = sizeof(SpectrumAnalyzerSettings);
  constexpr std::size_t kLarger = kOwn + 16;
  Guarded<SpectrumAnalyzerSettings> settings;
  ASSERT_EQ(SPECTRUM_ANALYZER_OK, GetDefaultSpectrumAnalyzerSettingsSized(settings.get(), kLarger));
  const SpectrumAnalyzerSettings defaults = Defaults();
  EXPECT_EQ(0, std::memcmp(settings.bytes, &defaults, kOwn));
  EXPECT_TRUE(settings.All(kOwn, kLarger, 0));
  EXPECT_TRUE(settings.All(kLarger, sizeof settings.bytes, settings.kGuard)) << "nothing past the size given";
  EXPECT_EQ(SPECTRUM_ANALYZER_OK, CheckSpectrumAnalyzerSettingsSized(settings.get(), kLarger));
  analyzer_ = CreateSpectrumAnalyzerWithSettingsSized(settings.get(), kLarger, spectrumWindow_, levelWindow_, &error_);
  ASSERT_NE(nullptr, analyzer_);
  EXPECT_EQ(SPECTRUM_ANALYZER_OK, error_);

  settings.bytes[kLarger - 1] = 1;  // a setting this library does not know
  EXPECT_EQ(SPECTRUM_ANALYZER_ERROR_UNKNOWN_SETTING, CheckSpectrumAnalyzerSettingsSized(settings.get(), kLarger));
  EXPECT_EQ(nullptr, CreateSpectrumAnalyzerWithSettingsSized(settings.get(), kLarger, spectrumWindow_, levelWindow_, &error_));
  EXPECT_EQ(SPECTRUM_ANALYZER_ERROR_UNKNOWN_SETTING, error_);
  EXPECT_EQ(SPECTRUM_ANALYZER_OK, CheckSpectrumAnalyzerSettingsSized(settings.get(), kLarger - 1))
      << "a byte past the size given is not the caller's";

  FeedFrames(analyzer_, ToneFrame(12, 20000), 12);
  Guarded<SpectrumAnalyzerStatus> status;
  constexpr std::size_t kOwnStatus = sizeof(SpectrumAnalyzerStatus);
  ASSERT_EQ(1, GetSpectrumAnalyzerStatusSized(analyzer_, status.get(), kOwnStatus + 16));
  SpectrumAnalyzerStatus expected{};
  ASSERT_EQ(1, GetSpectrumAnalyzerStatus(analyzer_, &expected));
  EXPECT_EQ(3u, expected.framesPainted);
  EXPECT_EQ(0, std::memcmp(status.bytes, &expected, kOwnStatus));
  EXPECT_TRUE(status.All(kOwnStatus, kOwnStatus + 16, 0));
  EXPECT_TRUE(status.All(kOwnStatus + 16, sizeof status.bytes, status.kGuard));
}

// A tick source of the test's own: the ticks it gives, its calls and the
// context of the last one.
struct TickLog {
  std::uint32_t now = 7000;
  int calls = 0;
  void* context = nullptr;
};
TickLog g_tickLog;

std::uint32_t LoggedTicks(void* context) {
  ++g_tickLog.calls;
  g_tickLog.context = context;
  return g_tickLog.now;
}

// An analyzer with a tick source of its own paints on its ticks alone; one
// without follows the process-wide counter, which the first never reads.
TEST_F(SettingsApi, AnAnalyzersOwnTickSourceGatesItsPaintingAndNoOtherAnalyzers) {
  g_tickLog = TickLog{};
  int context = 0;
  SpectrumAnalyzerSettings settings = Defaults();
  settings.tickSource = LoggedTicks;
  settings.tickContext = &context;
  ASSERT_NE(nullptr, CreateWith(settings));
  SpectrumAnalyzer* shared = CreateSpectrumAnalyzer(1, nullptr, nullptr);
  const std::vector<std::int16_t> frame = ToneFrame(12, 20000);
  SpectrumAnalyzerStatus own{};
  SpectrumAnalyzerStatus other{};

  // The analyzer's own ticks move, the process's stand still.
  for (int i = 0; i < 12; ++i) {
    ++g_tickLog.now;
    FeedSamples16(analyzer_, frame);
    FeedSamples16(shared, frame);
  }
  GetSpectrumAnalyzerStatus(analyzer_, &own);
  GetSpectrumAnalyzerStatus(shared, &other);
  EXPECT_EQ(12, g_tickLog.calls) << "one call a frame";
  EXPECT_EQ(&context, g_tickLog.context);
  EXPECT_EQ(3u, own.framesPainted) << "frames 10 to 12";
  EXPECT_EQ(0u, other.framesPainted) << "one process tick for all twelve";

  // And the other way round.
  for (int i = 0; i < 12; ++i) {
    ++clock_.now;
    FeedSamples16(analyzer_, frame);
    FeedSamples16(shared, frame);
  }
  GetSpectrumAnalyzerStatus(analyzer_, &own);
  GetSpectrumAnalyzerStatus(shared, &other);
  EXPECT_EQ(24, g_tickLog.calls);
  EXPECT_EQ(3u, own.framesPainted);
  EXPECT_EQ(4u, other.framesPainted) << "its counted frames 11 to 14";
  DestroySpectrumAnalyzer(shared);
}

// A caller's size covers the tick fields, one of them, or neither: the
// library writes and reads only the fields it covers whole, and the
// defaults stand in for the others.
TEST_F(SettingsApi, TickFieldsASizeDoesNotCoverWholeAreNeitherWrittenNorRead) {
  constexpr std::size_t kSource = offsetof(SpectrumAnalyzerSettings, tickSource);
  constexpr std::size_t kContext = offsetof(SpectrumAnalyzerSettings, tickContext);
  struct Case {
    std::size_t size;
    bool sourceRead;
    bool contextRead;
  };
  int context = 0;
  for (const Case& c : {Case{sizeof(FirstSettingsLayout), false, false}, Case{kContext - 1, false, false},
                        Case{kContext, true, false}, Case{sizeof(SpectrumAnalyzerSettings) - 1, true, false},
                        Case{sizeof(SpectrumAnalyzerSettings), true, true}}) {
    SCOPED_TRACE("settings of " + std::to_string(c.size) + " bytes");
    Guarded<SpectrumAnalyzerSettings> settings;
    ASSERT_EQ(SPECTRUM_ANALYZER_OK, GetDefaultSpectrumAnalyzerSettingsSized(settings.get(), c.size));
    const std::size_t written = c.contextRead ? sizeof(SpectrumAnalyzerSettings) : c.sourceRead ? kContext : kSource;
    EXPECT_TRUE(settings.All(kSource, written, 0)) << "the tick fields it covers are null";
    EXPECT_TRUE(settings.All(written, sizeof settings.bytes, settings.kGuard)) << "and nothing else is written";

    settings.get()->tickSource = LoggedTicks;
    settings.get()->tickContext = &context;
    g_tickLog = TickLog{};
    SpectrumAnalyzer* made =
        CreateSpectrumAnalyzerWithSettingsSized(settings.get(), c.size, nullptr, nullptr, &error_);
    ASSERT_NE(nullptr, made) << GetSpectrumAnalyzerErrorString(error_);
    FeedSamples16(made, ToneFrame(3, 1000));
    DestroySpectrumAnalyzer(made);
    EXPECT_EQ(c.sourceRead ? 1 : 0, g_tickLog.calls);
    EXPECT_EQ(c.contextRead ? &context : nullptr, g_tickLog.context);
  }
}

// An analyzer of the settings call transforms in a work area of its own,
// aligned to whole cache lines, inside a block it releases with itself
// (the sanitizer build checks that a frame's transform stays inside it);
// the fixed call's analyzers share the module's buffer.
TEST_F(SettingsApi, AnAnalyzerOfTheSettingsCallTransformsInAnAlignedWorkAreaOfItsOwn) {
  for (const std::int32_t frameLength : {1, 2, 300, 512, 8192}) {
    SCOPED_TRACE("frames of " + std::to_string(frameLength));
    SpectrumAnalyzerSettings settings = Defaults();
    settings.frameLength = frameLength;
    settings.bandCount = 1;
    SpectrumAnalyzer* made = CreateSpectrumAnalyzerWithSettings(&settings, nullptr, nullptr, &error_);
    ASSERT_NE(nullptr, made);
    EXPECT_NE(FftWorkBuffer, made->fftWork);
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(made->fftWork) % kFftWorkAlignment);
    const auto offset = reinterpret_cast<unsigned char*>(made->fftWork) - static_cast<unsigned char*>(made->fftWorkBlock);
    EXPECT_GE(offset, 0);
    EXPECT_LT(offset, static_cast<long>(kFftWorkAlignment));
    FeedSamples16(made, testing_support::Tone(frameLength, 1, frameLength, 20000));
    EXPECT_EQ(1u, made->framesAnalysed);
    DestroySpectrumAnalyzer(made);
  }
  SpectrumAnalyzer* fixed = CreateSpectrumAnalyzer(1, nullptr, nullptr);
  EXPECT_EQ(FftWorkBuffer, fixed->fftWork);
  EXPECT_EQ(nullptr, fixed->fftWorkBlock);
  DestroySpectrumAnalyzer(fixed);
}

TEST_F(SettingsApi, BandCountLimitFollowsTheFftSizeAndTheLogRows) {
  struct Limit {
    std::int32_t frameLength;
    std::int32_t logRows;
    std::int32_t limit;
  };
  for (const Limit& c : {Limit{512, 0, 512}, Limit{500, 0, 512}, Limit{513, 0, 1024}, Limit{1, 0, 1},
                         Limit{2, 0, 2}, Limit{8192, 0, 8192}, Limit{512, 1, 256}, Limit{200, 1, 256},
                         Limit{100, 1, 128}, Limit{0, 0, 0}, Limit{8193, 0, 0}, Limit{-5, 1, 0}}) {
    EXPECT_EQ(c.limit, GetSpectrumAnalyzerBandCountLimit(c.frameLength, c.logRows))
        << c.frameLength << (c.logRows ? " with log rows" : "");
  }
}

// Each heap request and each window-system creation of the create call
// failed in turn: null with the matching error, or for a failure inside
// the fill of an image the analyzer whole, and nothing left behind.
TEST_F(SettingsApi, EveryFailureOfCreationIsReportedAndCleanedUp) {
  SpectrumAnalyzerSettings settings = Defaults();
  settings.spectrogram = 1;
  settings.logFrequencyRows = 1;  // one more buffer: the bands as analysed
  const long blocks = HeapBlocksHeld();
  SpectrumAnalyzer* made = nullptr;
  const auto create = [&] { made = CreateWith(settings); };
  const auto releaseAndCheckNothingLeft = [&](const char* what, long skip) {
    DestroySpectrumAnalyzer(made);
    analyzer_ = nullptr;
    EXPECT_EQ(blocks, HeapBlocksHeld()) << what << " " << skip;
    EXPECT_EQ(0, CountLiveSurfaceObjects()) << what << " " << skip;
  };
  const int heapFailures =
      testing_support::SweepFaults({HeapFailRequestAfter, HeapRequestsMade}, create, [&](long skip, bool failed) {
        if (failed) {
          EXPECT_EQ(nullptr, made) << "request " << skip;
          EXPECT_TRUE(error_ == SPECTRUM_ANALYZER_ERROR_NO_MEMORY || error_ == SPECTRUM_ANALYZER_ERROR_NO_IMAGE)
              << "request " << skip << ": " << GetSpectrumAnalyzerErrorString(error_);
        } else {
          EXPECT_NE(nullptr, made);
        }
        releaseAndCheckNothingLeft("request", skip);
      });
  // The analyzer, four buffers, its FFT work area and two images.
  EXPECT_EQ(8, heapFailures);

  // A failed creation inside the fill of an image leaves the image unfilled
  // until the first drawing clears it, and the analyzer whole; a failed
  // creation of an image is refused.
  int refused = 0;
  testing_support::SweepFaults({SurfaceFailCreationAfter, SurfaceCreationsMade}, create, [&](long skip, bool) {
    if (made != nullptr) {
      EXPECT_EQ(SPECTRUM_ANALYZER_OK, error_);
      EXPECT_NE(nullptr, made->spectrumBitmap);
      EXPECT_NE(nullptr, made->levelBitmap);
    } else {
      EXPECT_EQ(SPECTRUM_ANALYZER_ERROR_NO_IMAGE, error_) << "creation " << skip;
      ++refused;
    }
    releaseAndCheckNothingLeft("creation", skip);
  });
  EXPECT_EQ(4, refused) << "the window context an image is made on, and the image, for each view";
}

TEST_F(SettingsApi, AWindowThatIsGoneGetsNoImage) {
  DestroySurfaceWindow(levelWindow_);
  const SpectrumAnalyzerSettings settings = Defaults();
  EXPECT_EQ(nullptr, CreateWith(settings));
  EXPECT_EQ(SPECTRUM_ANALYZER_ERROR_NO_IMAGE, error_);
  levelWindow_ = nullptr;
  EXPECT_NE(nullptr, CreateWith(settings)) << "no window at all is allowed";
}

TEST_F(SettingsApi, StatusCountsFramesAndPaintsAndKeepsTheLastLevels) {
  SpectrumAnalyzerSettings settings = Defaults();
  settings.frameLength = 500;
  ASSERT_NE(nullptr, CreateWith(settings));
  SpectrumAnalyzerStatus status{};
  EXPECT_EQ(0, GetSpectrumAnalyzerStatus(nullptr, &status));
  EXPECT_EQ(0, GetSpectrumAnalyzerStatus(analyzer_, nullptr));
  ASSERT_EQ(1, GetSpectrumAnalyzerStatus(analyzer_, &status));
  EXPECT_EQ(0u, status.framesAnalysed);
  EXPECT_EQ(512, status.fftSize);
  EXPECT_EQ(50, status.bandCount);

  // Twelve frames on distinct ticks, then two more within one tick, then
  // half a frame.
  const std::vector<std::int16_t> loud = Noise(500, 3);
  FeedFrames(analyzer_, loud, 12);
  const std::vector<std::int16_t> two = Noise(1000 + 250, 4);
  FeedSamples16(analyzer_, two);
  ASSERT_EQ(1, GetSpectrumAnalyzerStatus(analyzer_, &status));
  EXPECT_EQ(14u, status.framesAnalysed);
  EXPECT_EQ(12u - 9u, status.framesPainted) << "frames 10 to 12; the two of one tick are not drawn";
  EXPECT_EQ(250, status.samplesBuffered);
  EXPECT_EQ(analyzer_->rmsLevel, status.rmsLevel);
  EXPECT_EQ(analyzer_->peakLevel, status.peakLevel);
  EXPECT_EQ(analyzer_->referenceLevel, status.referenceLevel);
  EXPECT_GT(status.referenceLevel, 0.0);
}

// The bands a host reads are those of the analysis, also when the
// spectrogram has regrouped its own copy for logarithmic rows.
TEST_F(SettingsApi, BandsAreReadAsAnalysedBeforeAnyRegrouping) {
  SpectrumAnalyzerSettings settings = Defaults();
  settings.spectrogram = 1;
  settings.logFrequencyRows = 1;
  ASSERT_NE(nullptr, CreateWith(settings));
  SpectrumAnalyzerSettings plain = Defaults();
  SpectrumAnalyzer* bars = CreateSpectrumAnalyzerWithSettings(&plain, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, bars);

  std::vector<double> bands(50, -1.0);
  EXPECT_EQ(50, GetSpectrumAnalyzerBands(analyzer_, bands.data(), 50));
  EXPECT_EQ(std::vector<double>(50, 0.0), bands) << "all zero before the first frame";

  // A tone at bin 32, band 31: a band the logarithmic rows leave out.
  const std::vector<std::int16_t> frame = ToneFrame(32, 20000);
  FeedFrames(analyzer_, frame, 12);
  FeedFrames(bars, frame, 12);
  ASSERT_EQ(3u, analyzer_->framesPainted);
  ASSERT_EQ(50, GetSpectrumAnalyzerBands(analyzer_, bands.data(), 50));
  std::vector<double> expected(50, -1.0);
  ASSERT_EQ(50, GetSpectrumAnalyzerBands(bars, expected.data(), 50));
  EXPECT_EQ(expected, bands);
  EXPECT_EQ(31, std::max_element(bands.begin(), bands.end()) - bands.begin());
  EXPECT_NE(analyzer_->bandMagnitudes[31], bands[31]) << "the drawing regrouped its own copy";

  // A short buffer takes what fits; the count is always the band count.
  std::vector<double> first(3, -1.0);
  EXPECT_EQ(50, GetSpectrumAnalyzerBands(analyzer_, first.data(), 3));
  EXPECT_EQ(std::vector<double>(bands.begin(), bands.begin() + 3), first);
  EXPECT_EQ(50, GetSpectrumAnalyzerBands(analyzer_, nullptr, 0));
  EXPECT_EQ(0, GetSpectrumAnalyzerBands(nullptr, bands.data(), 50));
  DestroySpectrumAnalyzer(bars);
}

// Windows at the size limit, as wide or as tall as they may be and empty
// the other way, with every view and the settings that stretch their
// arithmetic most: painted frame after frame without overflow (the
// sanitizer build checks every addition) and without a pixel drawn.
TEST(SizeLimit, ViewsOfWindowsAtTheLimitPaintWithoutOverflow) {
  ManualClock clock;
  clock.Install();
  struct Case {
    int spectrumWidth, spectrumHeight, levelWidth, levelHeight;
    bool spectrogram;
  };
  for (const Case& c : {Case{SURFACE_WINDOW_MAX_SIDE, 0, 0, SURFACE_WINDOW_MAX_SIDE, false},
                        Case{0, SURFACE_WINDOW_MAX_SIDE, SURFACE_WINDOW_MAX_SIDE, 0, true},
                        Case{SURFACE_WINDOW_MAX_SIDE, 2, 2, SURFACE_WINDOW_MAX_SIDE, false}}) {
    HWND spectrum = CreateSurfaceWindow(c.spectrumWidth, c.spectrumHeight);
    HWND level = CreateSurfaceWindow(c.levelWidth, c.levelHeight);
    ASSERT_NE(nullptr, spectrum);
    ASSERT_NE(nullptr, level);
    SpectrumAnalyzerSettings settings = Defaults();
    settings.spectrogram = c.spectrogram ? 1 : 0;
    settings.levelFloor = SPECTRUM_ANALYZER_MIN_LEVEL_FLOOR;
    settings.levelShowsPeak = 0;  // the RMS trace, lifted by the lowest floor
    settings.bandCount = 1;       // one bar as wide as the window
    SpectrumAnalyzer* analyzer = CreateSpectrumAnalyzerWithSettings(&settings, spectrum, level, nullptr);
    ASSERT_NE(nullptr, analyzer);
    for (int frame = 0; frame < 14; ++frame) {
      ++clock.now;
      FeedSamples16(analyzer, frame % 2 == 0 ? Noise(kFrame, static_cast<unsigned>(frame)) : ToneFrame(3, 32767));
    }
    SpectrumAnalyzerStatus status{};
    GetSpectrumAnalyzerStatus(analyzer, &status);
    EXPECT_EQ(5u, status.framesPainted);  // from the tenth frame on
    DestroySpectrumAnalyzer(analyzer);
    DestroySurfaceWindow(spectrum);
    DestroySurfaceWindow(level);
  }
  EXPECT_EQ(0, CountLiveSurfaceObjects());
}

// The expansion a host can call: values of the table at the ends of its
// segments, the upper half the negation of the lower, and magnitudes that
// fall as the byte rises within each half.
TEST(CompandedExpansion, FollowsTheTablesShape) {
  struct Known {
    std::uint8_t byte;
    std::int16_t sample;
  };
  for (const Known k : {Known{0, -32256}, Known{15, -16833}, Known{16, -16062}, Known{112, -120}, Known{126, -8},
                        Known{127, 0}, Known{128, 32256}, Known{255, 0}}) {
    EXPECT_EQ(k.sample, ExpandCompandedSpectrumAnalyzerSample(k.byte)) << int(k.byte);
  }
  for (int byte = 0; byte < 128; ++byte) {
    const auto low = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(-ExpandCompandedSpectrumAnalyzerSample(low),
              ExpandCompandedSpectrumAnalyzerSample(static_cast<std::uint8_t>(byte + 128)))
        << byte;
    if (byte > 0) {
      EXPECT_LT(ExpandCompandedSpectrumAnalyzerSample(static_cast<std::uint8_t>(byte - 1)),
                ExpandCompandedSpectrumAnalyzerSample(low))
          << byte;
    }
  }
}

}  // namespace
