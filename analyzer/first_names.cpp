// The symbols of the calls' first names, which hosts built against the
// first header call. Those of the settings and the status take the structs'
// first layout; the header maps their names onto the sized calls, so they
// are declared here as the first header declared them. The others do what
// the calls they stand for do.
#include "analyzer/exports.h"
#include "analyzer/settings.h"
#include "analyzer/status.h"
#include "analyzer/struct_layouts.h"

#undef SpectrumAnalyzerDefaultSettings
#undef SpectrumAnalyzerCheckSettings
#undef SpectrumAnalyzerGetStatus
#undef CreateSpectrumAnalyzerWithSettings

extern "C" {

SPECTRUM_ANALYZER_API void SPECTRUM_ANALYZER_CALL SpectrumAnalyzerDefaultSettings(FirstSettingsLayout* settings);
SPECTRUM_ANALYZER_API SpectrumAnalyzerError SPECTRUM_ANALYZER_CALL
SpectrumAnalyzerCheckSettings(const FirstSettingsLayout* settings);
SPECTRUM_ANALYZER_API SpectrumAnalyzer* SPECTRUM_ANALYZER_CALL
CreateSpectrumAnalyzerWithSettings(const FirstSettingsLayout* settings, HWND spectrumWindow, HWND levelWindow,
                                   SpectrumAnalyzerError* error);
SPECTRUM_ANALYZER_API int32_t SPECTRUM_ANALYZER_CALL SpectrumAnalyzerGetStatus(const SpectrumAnalyzer* analyzer,
                                                                               FirstStatusLayout* status);

void SPECTRUM_ANALYZER_CALL SpectrumAnalyzerDefaultSettings(FirstSettingsLayout* settings) {
  WriteDefaultSettings(settings, sizeof(FirstSettingsLayout));
}

SpectrumAnalyzerError SPECTRUM_ANALYZER_CALL SpectrumAnalyzerCheckSettings(const FirstSettingsLayout* settings) {
  SpectrumAnalyzerSettings read;
  return ReadSettings(settings, sizeof(FirstSettingsLayout), &read);
}

SpectrumAnalyzer* SPECTRUM_ANALYZER_CALL CreateSpectrumAnalyzerWithSettings(const FirstSettingsLayout* settings,
                                                                            HWND spectrumWindow, HWND levelWindow,
                                                                            SpectrumAnalyzerError* error) {
  return CreateAnalyzerWithSettings(settings, sizeof(FirstSettingsLayout), spectrumWindow, levelWindow, error);
}

int32_t SPECTRUM_ANALYZER_CALL SpectrumAnalyzerGetStatus(const SpectrumAnalyzer* analyzer, FirstStatusLayout* status) {
  return WriteStatus(analyzer, status, sizeof(FirstStatusLayout));
}

int32_t SPECTRUM_ANALYZER_CALL SpectrumAnalyzerBandCountLimit(int32_t frameLength, int32_t logFrequencyRows) {
  return GetSpectrumAnalyzerBandCountLimit(frameLength, logFrequencyRows);
}

const char* SPECTRUM_ANALYZER_CALL SpectrumAnalyzerErrorString(int error) { return GetSpectrumAnalyzerErrorString(error); }

int32_t SPECTRUM_ANALYZER_CALL SpectrumAnalyzerGetBands(const SpectrumAnalyzer* analyzer, double* bands,
                                                        int32_t capacity) {
  return GetSpectrumAnalyzerBands(analyzer, bands, capacity);
}

int16_t SPECTRUM_ANALYZER_CALL SpectrumAnalyzerExpandCompanded(uint8_t byte) {
  return ExpandCompandedSpectrumAnalyzerSample(byte);
}

}  // extern "C"
