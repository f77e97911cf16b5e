// The symbols that hosts built against the first header call for the
// settings and the status: the names that header gave them, taking the
// structs' first layout. The header of today maps those names onto the
// sized calls, so they are declared here as that header declared them.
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

}  // extern "C"
