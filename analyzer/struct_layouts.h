// The layouts of the two structs that grow, SpectrumAnalyzerSettings and
// SpectrumAnalyzerStatus: their first layout, which the symbols of the
// first header's calls take and below which a size is refused, and the
// bytes of a caller's struct of a given size that the library reads or
// writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "spectrum_analyzer.h"

struct FirstSettingsLayout {
  std::int32_t frameLength;
  std::int32_t bandCount;
  std::int32_t levelFloor;
  std::int32_t spectrogram;
  std::int32_t spectrumLogScale;
  std::int32_t logFrequencyRows;
  std::int32_t levelLogScale;
  std::int32_t levelShowsPeak;
};

struct FirstStatusLayout {
  std::uint64_t framesAnalysed;
  std::uint64_t framesPainted;
  double rmsLevel;
  double peakLevel;
  double referenceLevel;
  std::int32_t bandCount;
  std::int32_t fftSize;
  std::int32_t samplesBuffered;
};

// The first layout's fields keep their places.
#define SPECTRUM_ANALYZER_SAME_PLACE(Current, First, field) \
  static_assert(offsetof(Current, field) == offsetof(First, field), #field " has moved")
SPECTRUM_ANALYZER_SAME_PLACE(SpectrumAnalyzerSettings, FirstSettingsLayout, frameLength);
SPECTRUM_ANALYZER_SAME_PLACE(SpectrumAnalyzerSettings, FirstSettingsLayout, bandCount);
SPECTRUM_ANALYZER_SAME_PLACE(SpectrumAnalyzerSettings, FirstSettingsLayout, levelFloor);
SPECTRUM_ANALYZER_SAME_PLACE(SpectrumAnalyzerSettings, FirstSettingsLayout, spectrogram);
SPECTRUM_ANALYZER_SAME_PLACE(SpectrumAnalyzerSettings, FirstSettingsLayout, spectrumLogScale);
SPECTRUM_ANALYZER_SAME_PLACE(SpectrumAnalyzerSettings, FirstSettingsLayout, logFrequencyRows);
SPECTRUM_ANALYZER_SAME_PLACE(SpectrumAnalyzerSettings, FirstSettingsLayout, levelLogScale);
SPECTRUM_ANALYZER_SAME_PLACE(SpectrumAnalyzerSettings, FirstSettingsLayout, levelShowsPeak);
SPECTRUM_ANALYZER_SAME_PLACE(SpectrumAnalyzerStatus, FirstStatusLayout, framesAnalysed);
SPECTRUM_ANALYZER_SAME_PLACE(SpectrumAnalyzerStatus, FirstStatusLayout, framesPainted);
SPECTRUM_ANALYZER_SAME_PLACE(SpectrumAnalyzerStatus, FirstStatusLayout, rmsLevel);
SPECTRUM_ANALYZER_SAME_PLACE(SpectrumAnalyzerStatus, FirstStatusLayout, peakLevel);
SPECTRUM_ANALYZER_SAME_PLACE(SpectrumAnalyzerStatus, FirstStatusLayout, referenceLevel);
SPECTRUM_ANALYZER_SAME_PLACE(SpectrumAnalyzerStatus, FirstStatusLayout, bandCount);
SPECTRUM_ANALYZER_SAME_PLACE(SpectrumAnalyzerStatus, FirstStatusLayout, fftSize);
SPECTRUM_ANALYZER_SAME_PLACE(SpectrumAnalyzerStatus, FirstStatusLayout, samplesBuffered);
#undef SPECTRUM_ANALYZER_SAME_PLACE

// Where each field added after the first layout ends, in order. A field
// starts at or past the first layout's size (its padding included), so
// that a caller of the first layout never has padding of its read as one.
#define SPECTRUM_ANALYZER_FIELD_END(Struct, field) (offsetof(Struct, field) + sizeof(Struct::field))
static_assert(offsetof(SpectrumAnalyzerSettings, tickSource) >= sizeof(FirstSettingsLayout),
              "tickSource lies in the first layout");
constexpr std::initializer_list<std::size_t> kAddedSettingsFieldEnds = {
    SPECTRUM_ANALYZER_FIELD_END(SpectrumAnalyzerSettings, tickSource),
    SPECTRUM_ANALYZER_FIELD_END(SpectrumAnalyzerSettings, tickContext),
};
constexpr std::initializer_list<std::size_t> kAddedStatusFieldEnds = {};
#undef SPECTRUM_ANALYZER_FIELD_END

// The bytes of a caller's struct of `size` bytes (at least the first
// layout's) that the library reads or writes: the first layout, each
// added field that the size covers whole, and never more than the
// library's own struct.
constexpr std::size_t CoveredBytes(std::size_t size, std::size_t firstSize,
                                   std::initializer_list<std::size_t> addedFieldEnds, std::size_t ownSize) {
  std::size_t covered = firstSize;
  for (const std::size_t end : addedFieldEnds) {
    if (end <= size) {
      covered = end;
    }
  }
  return size >= ownSize ? ownSize : covered;
}
