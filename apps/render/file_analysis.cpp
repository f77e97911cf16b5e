#include "apps/render/file_analysis.h"

#include <algorithm>
#include <cmath>

namespace {

// Columns kept before pairs are merged: twice the report's panel width or
// so, so that each pixel column has at least one column behind it.
constexpr std::size_t kMostColumns = 2048;
// Rows of the spectrogram panel at most.
constexpr int kMostRows = 256;

// Two neighbouring columns as one.
AnalysisColumn Merge(const AnalysisColumn& a, const AnalysisColumn& b) {
  AnalysisColumn merged;
  merged.frames = a.frames + b.frames;
  merged.power.resize(a.power.size());
  for (std::size_t row = 0; row < a.power.size(); ++row) {
    merged.power[row] = static_cast<float>(
        (static_cast<double>(a.power[row]) * a.frames + static_cast<double>(b.power[row]) * b.frames) / merged.frames);
  }
  merged.peak = std::max(a.peak, b.peak);
  merged.rmsSquares = a.rmsSquares + b.rmsSquares;
  merged.clippedFrames = a.clippedFrames + b.clippedFrames;
  return merged;
}

}  // namespace

FileAnalysis::FileAnalysis(std::int32_t frameLength, int rate, bool companded)
    : frameLength_(frameLength), rate_(rate), companded_(companded),
      frameBytes_(static_cast<std::size_t>(frameLength) * (companded ? 1 : 2)) {
  fftSize_ = GetSpectrumAnalyzerBandCountLimit(frameLength, 0);
  bins_ = std::max(1, fftSize_ / 2);
  rows_ = std::min(bins_, kMostRows);
  SpectrumAnalyzerSettings settings;
  GetDefaultSpectrumAnalyzerSettings(&settings);
  settings.frameLength = frameLength;
  settings.bandCount = bins_;
  // It draws nothing, so its ticks need not move; a source of its own
  // keeps it off the live analyzer's clock.
  settings.tickSource = [](void*) -> std::uint32_t { return 1; };
  analyzer_ = CreateSpectrumAnalyzerWithSettings(&settings, nullptr, nullptr, nullptr);
  bands_.resize(static_cast<std::size_t>(bins_));
  powerSum_.assign(static_cast<std::size_t>(bins_), 0.0);
  peakMagnitude_.assign(static_cast<std::size_t>(bins_), 0.0);
  for (std::size_t bin = 0; bin < bands_.size(); ++bin) {
    rowOfBin_.push_back(static_cast<std::uint32_t>(bin * static_cast<std::size_t>(rows_) / bands_.size()));
  }
  rowPower_.assign(static_cast<std::size_t>(rows_), 0.0);
}

FileAnalysis::~FileAnalysis() { DestroySpectrumAnalyzer(analyzer_); }

void FileAnalysis::Add(const std::uint8_t* bytes, std::size_t size) {
  std::size_t used = 0;
  if (!carry_.empty()) {
    used = std::min(size, frameBytes_ - carry_.size());
    carry_.insert(carry_.end(), bytes, bytes + used);
    if (carry_.size() < frameBytes_) {
      return;
    }
    AnalyseFrame(carry_.data());
    carry_.clear();
  }
  for (; used + frameBytes_ <= size; used += frameBytes_) {
    AnalyseFrame(bytes + used);
  }
  carry_.insert(carry_.end(), bytes + used, bytes + size);
}

void FileAnalysis::AnalyseFrame(const std::uint8_t* frame) {
  if (analyzer_ == nullptr) {
    return;
  }
  UpdateSpectrumAnalyzer(analyzer_, frame, static_cast<std::int32_t>(frameBytes_), companded_ ? 1 : 0);
  SpectrumAnalyzerStatus status;
  GetSpectrumAnalyzerStatus(analyzer_, &status);
  GetSpectrumAnalyzerBands(analyzer_, bands_.data(), bins_);
  Gather(bands_, status);
}

void FileAnalysis::Gather(const std::vector<double>& bands, const SpectrumAnalyzerStatus& status) {
  ++frames_;
  const bool clipped = status.peakLevel >= 1.0;
  clippedFrames_ += clipped ? 1 : 0;
  peakLevel_ = std::max(peakLevel_, status.peakLevel);
  rmsSquares_ += status.rmsLevel * status.rmsLevel;
  StartColumnIfFull();
  AnalysisColumn& column = columns_.back();
  const std::size_t bins = bands.size();
  const double* band = bands.data();
  double* powerSum = powerSum_.data();
  double* peak = peakMagnitude_.data();
  double* rowPower = rowPower_.data();
  if (rowPower_.size() == bins) {
    // A row a bin (up to 512-sample frames): the rows are the powers.
    for (std::size_t bin = 0; bin < bins; ++bin) {
      rowPower[bin] = band[bin] * band[bin];
      powerSum[bin] += rowPower[bin];
      peak[bin] = std::max(peak[bin], band[bin]);
    }
  } else {
    // Each row holds an even share of the bins, its power their mean: the
    // share rows / bins is a power of two, so the scaling is exact.
    std::fill(rowPower_.begin(), rowPower_.end(), 0.0);
    const double share = static_cast<double>(rows_) / static_cast<double>(bins);
    for (std::size_t bin = 0; bin < bins; ++bin) {
      const double power = band[bin] * band[bin];
      powerSum[bin] += power;
      peak[bin] = std::max(peak[bin], band[bin]);
      rowPower[rowOfBin_[bin]] += power * share;
    }
  }
  // The column's mean power with this frame's added.
  const double kept = static_cast<double>(column.frames) / (column.frames + 1);
  const double added = 1.0 / (column.frames + 1);
  for (std::size_t row = 0; row < rowPower_.size(); ++row) {
    column.power[row] = static_cast<float>(static_cast<double>(column.power[row]) * kept + rowPower_[row] * added);
  }
  column.peak = std::max(column.peak, status.peakLevel);
  column.rmsSquares += status.rmsLevel * status.rmsLevel;
  column.clippedFrames += clipped ? 1 : 0;
  ++column.frames;
}

void FileAnalysis::StartColumnIfFull() {
  if (!columns_.empty() && static_cast<std::uint64_t>(columns_.back().frames) < framesPerColumn_) {
    return;
  }
  if (columns_.size() == kMostColumns) {
    std::vector<AnalysisColumn> halved;
    for (std::size_t i = 0; i + 1 < columns_.size(); i += 2) {
      halved.push_back(Merge(columns_[i], columns_[i + 1]));
    }
    columns_.swap(halved);
    framesPerColumn_ *= 2;
  }
  if (columns_.empty() || static_cast<std::uint64_t>(columns_.back().frames) >= framesPerColumn_) {
    AnalysisColumn fresh;
    fresh.power.assign(static_cast<std::size_t>(rows_), 0.0f);
    columns_.push_back(std::move(fresh));
  }
}

std::vector<double> FileAnalysis::MeanPower() const {
  std::vector<double> mean(powerSum_.size(), 0.0);
  for (std::size_t bin = 0; bin < mean.size() && frames_ > 0; ++bin) {
    mean[bin] = powerSum_[bin] / static_cast<double>(frames_);
  }
  return mean;
}

double FileAnalysis::RmsLevel() const {
  return frames_ == 0 ? 0.0 : std::sqrt(rmsSquares_ / static_cast<double>(frames_));
}

double FileAnalysis::DominantFrequency() const {
  if (frames_ == 0) {
    return 0.0;
  }
  const auto loudest = std::max_element(powerSum_.begin(), powerSum_.end());
  return FrequencyOfBin(static_cast<int>(loudest - powerSum_.begin()) + 1);
}
