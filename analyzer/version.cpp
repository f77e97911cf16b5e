// The library's version, held against the project's: the build passes the
// project's version in, and a header that says otherwise stops it.
#include "spectrum_analyzer.h"

static_assert(SPECTRUM_ANALYZER_VERSION_MAJOR == SPECTRUM_ANALYZER_PROJECT_VERSION_MAJOR &&
                  SPECTRUM_ANALYZER_VERSION_MINOR == SPECTRUM_ANALYZER_PROJECT_VERSION_MINOR &&
                  SPECTRUM_ANALYZER_VERSION_PATCH == SPECTRUM_ANALYZER_PROJECT_VERSION_PATCH,
              "spectrum_analyzer.h's version macros differ from the project version in CMakeLists.txt");

extern "C" int32_t SPECTRUM_ANALYZER_CALL GetSpectrumAnalyzerVersion(void) { return SPECTRUM_ANALYZER_VERSION_NUMBER; }
