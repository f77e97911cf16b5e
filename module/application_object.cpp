#include "module/application_object.h"

#if defined(SPECTRUM_ANALYZER_WITH_MFC)
BEGIN_MESSAGE_MAP(SpectrumAnalyzerApp, CWinApp)
END_MESSAGE_MAP()
#else
const MessageMap* CWinApp::GetMessageMap() const { return GetThisMessageMap(); }

const MessageMap* CWinApp::GetThisMessageMap() {
  static const MessageMapEntry noEntries[] = {{0, nullptr}};
  static const MessageMap map = {nullptr, noEntries};
  return &map;
}
#endif

namespace {

// Built by the runtime's static initialisation when the library is loaded,
// destroyed through its exit list when the library is unloaded.
SpectrumAnalyzerApp theApp;

}  // namespace

SpectrumAnalyzerApp::SpectrumAnalyzerApp() : CWinApp(nullptr) {}

SpectrumAnalyzerApp::~SpectrumAnalyzerApp() = default;

#if !defined(SPECTRUM_ANALYZER_WITH_MFC)
const MessageMap* SpectrumAnalyzerApp::GetMessageMap() const { return GetThisMessageMap(); }

const MessageMap* SpectrumAnalyzerApp::GetThisMessageMap() {
  static const MessageMapEntry noEntries[] = {{0, nullptr}};
  static const MessageMap map = {&CWinApp::GetThisMessageMap, noEntries};
  return &map;
}
#endif

const SpectrumAnalyzerApp& ApplicationObject() { return theApp; }
