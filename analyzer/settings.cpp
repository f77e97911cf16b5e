// The settings API: defaults, limits, the reading of a caller's struct and
// the words for each error.
#include "analyzer/settings.h"

#include <cstring>

#include "analyzer/struct_layouts.h"
#include "dsp/fft_order.h"
#include "dsp/fft_tables.h"
#include "drawing/spectrogram.h"

// A caller's struct enters through ReadSettings, which lays its bytes over kDefaultSettings and
// lets SettingsError judge the result; WriteDefaultSettings goes the other way. Both take the
// struct's size in bytes, so hosts with a shorter or longer struct are served by the same code. No
// state is kept between calls. These asserts tie the public limits to the internal capacities:
// changing one side alone stops the build.
static_assert(SPECTRUM_ANALYZER_MAX_FRAME_LENGTH == kFftCapacity, "a frame must fit the FFT work buffer");
static_assert(SPECTRUM_ANALYZER_MAX_LOG_ROW_BANDS == render::kMaxLogFrequencyBands,
              "log rows hold as many bands as the regrouping can");

// The order decides which error is reported when several settings are out of range: frame length,
// then band count, then level floor.
SpectrumAnalyzerError SettingsError(const SpectrumAnalyzerSettings& settings) noexcept {
  if (settings.frameLength < 1 || settings.frameLength > SPECTRUM_ANALYZER_MAX_FRAME_LENGTH) {
    return SPECTRUM_ANALYZER_ERROR_BAD_FRAME_LENGTH;
  }
  // The frame length is already known to be in range here; otherwise the limit would be 0 and the
  // band count would be blamed.
  if (settings.bandCount < 1 ||
      settings.bandCount > GetSpectrumAnalyzerBandCountLimit(settings.frameLength, settings.logFrequencyRows)) {
    return SPECTRUM_ANALYZER_ERROR_BAD_BAND_COUNT;
  }
  if (settings.levelFloor < SPECTRUM_ANALYZER_MIN_LEVEL_FLOOR ||
      settings.levelFloor > SPECTRUM_ANALYZER_MAX_LEVEL_FLOOR) {
    return SPECTRUM_ANALYZER_ERROR_BAD_LEVEL_FLOOR;
  }
  return SPECTRUM_ANALYZER_OK;
}

SpectrumAnalyzerError WriteDefaultSettings(void* settings, std::size_t size) noexcept {
  if (settings == nullptr) {
    return SPECTRUM_ANALYZER_ERROR_NO_SETTINGS;
  }
  if (size < sizeof(FirstSettingsLayout)) {
    return SPECTRUM_ANALYZER_ERROR_BAD_STRUCT_SIZE;
  }
  const std::size_t covered =
      CoveredBytes(size, sizeof(FirstSettingsLayout), kAddedSettingsFieldEnds, sizeof(SpectrumAnalyzerSettings));
  std::memcpy(settings, &kDefaultSettings, covered);
  // A host with a longer struct gets zeros in the part unknown here, which ReadSettings accepts,
  // so untouched defaults pass its check.
  if (size > sizeof(SpectrumAnalyzerSettings)) {
    std::memset(static_cast<unsigned char*>(settings) + sizeof(SpectrumAnalyzerSettings), 0,
                size - sizeof(SpectrumAnalyzerSettings));
  }
  return SPECTRUM_ANALYZER_OK;
}

// On a null pointer, a short size or an unknown setting, *settings is left unwritten; after a
// range error it holds the rejected values.
SpectrumAnalyzerError ReadSettings(const void* given, std::size_t size, SpectrumAnalyzerSettings* settings) noexcept {
  if (given == nullptr) {
    return SPECTRUM_ANALYZER_ERROR_NO_SETTINGS;
  }
  if (size < sizeof(FirstSettingsLayout)) {
    return SPECTRUM_ANALYZER_ERROR_BAD_STRUCT_SIZE;
  }
  // Settings past the fields of this library's struct are ones it cannot
  // follow: only their zero, the value that changes nothing, is taken.
  const auto* bytes = static_cast<const unsigned char*>(given);
  // The loop does not run for a struct of this library's size or smaller.
  for (std::size_t i = sizeof(SpectrumAnalyzerSettings); i < size; ++i) {
    if (bytes[i] != 0) {
      return SPECTRUM_ANALYZER_ERROR_UNKNOWN_SETTING;
    }
  }
  *settings = kDefaultSettings;
  // The defaults must be stored first: this copy replaces only the leading bytes, so fields beyond
  // a short struct keep their default.
  std::memcpy(settings, given,
              CoveredBytes(size, sizeof(FirstSettingsLayout), kAddedSettingsFieldEnds, sizeof(SpectrumAnalyzerSettings)));
  return SettingsError(*settings);
}

extern "C" {

SpectrumAnalyzerError SPECTRUM_ANALYZER_CALL GetDefaultSpectrumAnalyzerSettingsSized(SpectrumAnalyzerSettings* settings,
                                                                                     size_t settingsSize) {
  return WriteDefaultSettings(settings, settingsSize);
}

SpectrumAnalyzerError SPECTRUM_ANALYZER_CALL CheckSpectrumAnalyzerSettingsSized(const SpectrumAnalyzerSettings* settings,
                                                                                size_t settingsSize) {
  // The settings read are dropped; only the verdict matters, and it is the one the create call
  // reaches before it allocates.
  SpectrumAnalyzerSettings read;
  return ReadSettings(settings, settingsSize, &read);
}

int32_t SPECTRUM_ANALYZER_CALL GetSpectrumAnalyzerBandCountLimit(int32_t frameLength, int32_t logFrequencyRows) {
  // With a limit of 0 no band count is valid, and FftOrderFor is not asked about a length out of
  // range.
  if (frameLength < 1 || frameLength > SPECTRUM_ANALYZER_MAX_FRAME_LENGTH) {
    return 0;
  }
  const std::int32_t fftSize = PowerOfTwo(FftOrderFor(frameLength));
  const bool logRows = logFrequencyRows != 0;
  // The smaller of the two applies only with logarithmic rows: a frame of 8192 samples then allows
  // 256 bands.
  return logRows && fftSize > SPECTRUM_ANALYZER_MAX_LOG_ROW_BANDS ? SPECTRUM_ANALYZER_MAX_LOG_ROW_BANDS : fftSize;
}

// The strings are literals, so the caller must not free them; a value outside the listed codes
// gets the last one.
const char* SPECTRUM_ANALYZER_CALL GetSpectrumAnalyzerErrorString(int error) {
  switch (error) {
    case SPECTRUM_ANALYZER_OK:
      return "no error";
    case SPECTRUM_ANALYZER_ERROR_NO_MEMORY:
      return "no memory for the analyzer";
    case SPECTRUM_ANALYZER_ERROR_NO_IMAGE:
      return "a window got no image: it is not a live window, or the window system ran out of resources";
    case SPECTRUM_ANALYZER_ERROR_NO_SETTINGS:
      return "no settings given";
    case SPECTRUM_ANALYZER_ERROR_BAD_FRAME_LENGTH:
      // The numbers in these texts are typed in, so a changed limit needs its text changed too.
      return "the frame length must be from 1 to 8192 samples";
    case SPECTRUM_ANALYZER_ERROR_BAD_BAND_COUNT:
      return "the band count must be from 1 to the FFT size of the frame, and at most 256 with logarithmic rows";
    case SPECTRUM_ANALYZER_ERROR_BAD_LEVEL_FLOOR:
      return "the level floor must be from -32768 to 32767";
    case SPECTRUM_ANALYZER_ERROR_BAD_STRUCT_SIZE:
      return "the struct size given is smaller than the struct's first layout";
    case SPECTRUM_ANALYZER_ERROR_UNKNOWN_SETTING:
      return "the settings set fields that this version of the library does not know";
  }
  return "unknown error";
}

}  // extern "C"
