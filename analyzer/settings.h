// The analyzer's settings: the one place their defaults and their limits
// are written.
#pragma once

#include "spectrum_analyzer.h"

// The settings of CreateSpectrumAnalyzer, which are also the fields'
// values before configuration.
constexpr SpectrumAnalyzerSettings kDefaultSettings = {
    /* frameLength */ 512,
    /* bandCount */ 50,
    /* levelFloor */ 0,
    /* spectrogram */ 0,
    /* spectrumLogScale */ 1,
    /* logFrequencyRows */ 0,
    /* levelLogScale */ 0,
    /* levelShowsPeak */ 1,
};

// SPECTRUM_ANALYZER_OK, or the error of the first setting out of range.
SpectrumAnalyzerError SettingsError(const SpectrumAnalyzerSettings& settings) noexcept;
