// Making an analyzer from a caller's settings struct of any size.
#pragma once

#include <cstddef>

#include "platform/window_system.h"
#include "spectrum_analyzer.h"

// The analyzer for the settings as ReadSettings reads them, or null with
// the reason stored in *error (when error is not null).
SpectrumAnalyzer* CreateAnalyzerWithSettings(const void* settings, std::size_t size, HWND spectrumWindow,
                                             HWND levelWindow, SpectrumAnalyzerError* error) noexcept;
