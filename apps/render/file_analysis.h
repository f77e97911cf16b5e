// The whole-file analysis behind the report picture: every frame the live
// analyzer sees, analysed again by a window-less analyzer of the library
// with as many bands as the transform has below the Nyquist frequency, and
// gathered into a fixed number of time columns (halving their resolution as
// the input grows), so that memory stays flat for an input of any length.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "spectrum_analyzer.h"

// One time column: the frames it gathers, their mean power per row of the
// spectrogram, and their levels.
struct AnalysisColumn {
  std::vector<float> power;  // mean |X|^2 / N^2 per row, sample units squared
  double peak = 0.0;         // largest peak level, 1.0 at full scale
  double rmsSquares = 0.0;   // sum of the frames' RMS levels squared
  int frames = 0;
  int clippedFrames = 0;
};

class FileAnalysis {
 public:
  // Frames of frameLength samples at `rate`, in the stream's form. ok()
  // is false when the library cannot make the analyzer.
  FileAnalysis(std::int32_t frameLength, int rate, bool companded);
  ~FileAnalysis();
  FileAnalysis(const FileAnalysis&) = delete;
  FileAnalysis& operator=(const FileAnalysis&) = delete;
  bool ok() const { return analyzer_ != nullptr; }

  // Takes the next bytes of the stream; every full frame is analysed.
  void Add(const std::uint8_t* bytes, std::size_t size);

  // The columns so far, oldest first, and how many frames each gathers
  // (the last may hold fewer).
  const std::vector<AnalysisColumn>& columns() const { return columns_; }
  std::uint64_t framesPerColumn() const { return framesPerColumn_; }

  std::uint64_t frames() const { return frames_; }
  std::uint64_t clippedFrames() const { return clippedFrames_; }
  int rate() const { return rate_; }
  std::int32_t fftSize() const { return fftSize_; }
  std::int32_t bins() const { return bins_; }  // bins 1 .. bins, bin k at k * rate / fftSize Hz
  int rows() const { return rows_; }           // spectrogram rows, bins gathered evenly
  double FrequencyOfBin(int bin) const { return static_cast<double>(bin) * rate_ / fftSize_; }
  // The time the analysed frames span.
  double Seconds() const { return static_cast<double>(frames_) * frameLength_ / rate_; }

  // Over the whole input: the mean power and the peak-hold magnitude of
  // each bin (index 0 is bin 1), the largest peak level, the RMS level.
  std::vector<double> MeanPower() const;
  const std::vector<double>& PeakMagnitude() const { return peakMagnitude_; }
  double peakLevel() const { return peakLevel_; }
  double RmsLevel() const;
  // The frequency of the bin of largest mean power; 0 before any frame.
  double DominantFrequency() const;

 private:
  void AnalyseFrame(const std::uint8_t* frame);
  void Gather(const std::vector<double>& bands, const SpectrumAnalyzerStatus& status);
  // A fresh last column when the last one is full, merging pairs first
  // when there are as many columns as are kept.
  void StartColumnIfFull();

  SpectrumAnalyzer* analyzer_ = nullptr;
  std::int32_t frameLength_;
  int rate_;
  bool companded_;
  std::size_t frameBytes_;
  std::int32_t fftSize_ = 1;
  std::int32_t bins_ = 1;
  int rows_ = 1;
  std::vector<std::uint8_t> carry_;
  std::vector<double> bands_;
  std::vector<double> powerSum_;
  std::vector<double> peakMagnitude_;
  std::vector<AnalysisColumn> columns_;
  std::vector<std::uint32_t> rowOfBin_;  // the spectrogram row each bin goes to
  std::vector<double> rowPower_;         // one frame's power per row
  std::uint64_t framesPerColumn_ = 1;
  std::uint64_t frames_ = 0;
  std::uint64_t clippedFrames_ = 0;
  double peakLevel_ = 0.0;
  double rmsSquares_ = 0.0;
};
