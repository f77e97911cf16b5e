// The module's one application object, built when the library is loaded
// and destroyed when it is unloaded. It stands for the window toolkit's
// application in the module; no analyzer code uses it.
//
// Where the window toolkit is present (MFC), the class derives from its
// CWinApp. Elsewhere a small class of our own with the same shape stands in
// for CWinApp: an application name given at construction, a virtual
// destructor and a message-map accessor.
#pragma once

#if defined(SPECTRUM_ANALYZER_WITH_MFC)
#include <afxwin.h>
#else

// One entry of a message map; a map ends with an entry whose message is 0.
struct MessageMapEntry {
  unsigned message;
  void (*handler)();
};

// A table of message handlers and the map of the base class to try next.
struct MessageMap {
  const MessageMap* (*baseMap)();
  const MessageMapEntry* entries;
};

class CWinApp {
 public:
  explicit CWinApp(const char* applicationName = nullptr) : applicationName_(applicationName) {}
  virtual ~CWinApp() = default;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  const char* ApplicationName() const { return applicationName_; }
  virtual const MessageMap* GetMessageMap() const;
  static const MessageMap* GetThisMessageMap();

 private:
  const char* applicationName_;
};
#endif

#if defined(SPECTRUM_ANALYZER_WITH_MFC)
class SpectrumAnalyzerApp : public CWinApp {
 public:
  SpectrumAnalyzerApp();
  ~SpectrumAnalyzerApp() override;

  DECLARE_MESSAGE_MAP()
};
#else
class SpectrumAnalyzerApp : public CWinApp {
 public:
  SpectrumAnalyzerApp();
  ~SpectrumAnalyzerApp() override;

  // The map: no entries of its own, CWinApp's map as its base.
  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();
};
#endif

// The module's application object.
const SpectrumAnalyzerApp& ApplicationObject();
