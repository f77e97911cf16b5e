// The analyzer's settings: the one place their defaults and their limits
// are written, and how a caller's settings struct of any size is read.
#pragma once

#include <cstddef>

#include "spectrum_analyzer.h"

// The settings of CreateSpectrumAnalyzer, which are also the fields'
// values before configuration and those of fields a caller's struct is too
// small to hold.
constexpr SpectrumAnalyzerSettings kDefaultSettings = {
    /* frameLength */ 512,
    /* bandCount */ 50,
    /* levelFloor */ 0,
    /* spectrogram */ 0,
    /* spectrumLogScale */ 1,
    /* logFrequencyRows */ 0,
    /* levelLogScale */ 0,
    /* levelShowsPeak */ 1,
    /* tickSource */ nullptr,
    /* tickContext */ nullptr,
};

// SPECTRUM_ANALYZER_OK, or the error of the first setting out of range.
SpectrumAnalyzerError SettingsError(const SpectrumAnalyzerSettings& settings) noexcept;

// Writes the defaults into a caller's settings struct of `size` bytes.
SpectrumAnalyzerError WriteDefaultSettings(void* settings, std::size_t size) noexcept;

// Reads a caller's settings struct of `size` bytes into `settings`, the
// defaults standing in for the fields it does not hold, and checks them:
// SPECTRUM_ANALYZER_OK, or why they cannot make an analyzer.
SpectrumAnalyzerError ReadSettings(const void* given, std::size_t size, SpectrumAnalyzerSettings* settings) noexcept;
