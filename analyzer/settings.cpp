// The settings API: defaults, limits and the words for each error.
#include "analyzer/settings.h"

#include "dsp/fft_order.h"
#include "dsp/fft_tables.h"
#include "render/spectrogram.h"

static_assert(SPECTRUM_ANALYZER_MAX_FRAME_LENGTH == kFftCapacity, "a frame must fit the FFT work buffer");
static_assert(SPECTRUM_ANALYZER_MAX_LOG_ROW_BANDS == render::kMaxLogFrequencyBands,
              "log rows hold as many bands as the regrouping can");

SpectrumAnalyzerError SettingsError(const SpectrumAnalyzerSettings& settings) noexcept {
  if (settings.frameLength < 1 || settings.frameLength > SPECTRUM_ANALYZER_MAX_FRAME_LENGTH) {
    return SPECTRUM_ANALYZER_ERROR_BAD_FRAME_LENGTH;
  }
  if (settings.bandCount < 1 ||
      settings.bandCount > SpectrumAnalyzerBandCountLimit(settings.frameLength, settings.logFrequencyRows)) {
    return SPECTRUM_ANALYZER_ERROR_BAD_BAND_COUNT;
  }
  if (settings.levelFloor < SPECTRUM_ANALYZER_MIN_LEVEL_FLOOR ||
      settings.levelFloor > SPECTRUM_ANALYZER_MAX_LEVEL_FLOOR) {
    return SPECTRUM_ANALYZER_ERROR_BAD_LEVEL_FLOOR;
  }
  return SPECTRUM_ANALYZER_OK;
}

extern "C" {

void SPECTRUM_ANALYZER_CALL SpectrumAnalyzerDefaultSettings(SpectrumAnalyzerSettings* settings) {
  if (settings != nullptr) {
    *settings = kDefaultSettings;
  }
}

SpectrumAnalyzerError SPECTRUM_ANALYZER_CALL SpectrumAnalyzerCheckSettings(const SpectrumAnalyzerSettings* settings) {
  return settings == nullptr ? SPECTRUM_ANALYZER_ERROR_NO_SETTINGS : SettingsError(*settings);
}

int32_t SPECTRUM_ANALYZER_CALL SpectrumAnalyzerBandCountLimit(int32_t frameLength, int32_t logFrequencyRows) {
  if (frameLength < 1 || frameLength > SPECTRUM_ANALYZER_MAX_FRAME_LENGTH) {
    return 0;
  }
  const std::int32_t fftSize = PowerOfTwo(FftOrderFor(frameLength));
  const bool logRows = logFrequencyRows != 0;
  return logRows && fftSize > SPECTRUM_ANALYZER_MAX_LOG_ROW_BANDS ? SPECTRUM_ANALYZER_MAX_LOG_ROW_BANDS : fftSize;
}

const char* SPECTRUM_ANALYZER_CALL SpectrumAnalyzerErrorString(int error) {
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
      return "the frame length must be from 1 to 8192 samples";
    case SPECTRUM_ANALYZER_ERROR_BAD_BAND_COUNT:
      return "the band count must be from 1 to the FFT size of the frame, and at most 256 with logarithmic rows";
    case SPECTRUM_ANALYZER_ERROR_BAD_LEVEL_FLOOR:
      return "the level floor must be from -32768 to 32767";
  }
  return "unknown error";
}

}  // extern "C"
