#include "apps/spectrum-render/report/file_analysis.h"

#include <algorithm>
#include <cmath>

namespace {

// Columns kept before pairs are merged: twice the report's panel width or
// so, so that each pixel column has at least one column behind it.
constexpr std::size_t kMostColumns = 2048;
constexpr std::int32_t kShortestWindow = 16;
constexpr std::int32_t kLongestWindow = SPECTRUM_ANALYZER_MAX_FRAME_LENGTH / 2;
constexpr double kFullScale = 32767.0;
constexpr double kShortRmsSeconds = 0.020;

// The power of two nearest `length` on a logarithmic scale, within the
// window lengths the transform allows.
std::int32_t NearestPowerOfTwo(double length) {
  std::int32_t best = kShortestWindow;
  for (std::int32_t n = kShortestWindow; n <= kLongestWindow; n *= 2) {
    if (std::abs(std::log2(n) - std::log2(std::max(length, 1.0))) < std::abs(std::log2(best) - std::log2(length))) {
      best = n;
    }
  }
  return best;
}

// Two neighbouring columns as one: largest powers and peaks, the quietest
// and loudest short RMS of either, sums added.
AnalysisColumn Merge(const AnalysisColumn& a, const AnalysisColumn& b) {
  AnalysisColumn merged;
  merged.power.resize(a.power.size());
  for (std::size_t row = 0; row < a.power.size(); ++row) {
    merged.power[row] = std::max(a.power[row], b.power[row]);
  }
  merged.peak = std::max(a.peak, b.peak);
  merged.quietest = std::min(a.quietest, b.quietest);
  merged.loudest = std::max(a.loudest, b.loudest);
  merged.squares = a.squares + b.squares;
  merged.samples = a.samples + b.samples;
  merged.clippedSamples = a.clippedSamples + b.clippedSamples;
  merged.windows = a.windows + b.windows;
  merged.transforms = a.transforms + b.transforms;
  return merged;
}

}  // namespace

FileAnalysis::FileAnalysis(const FileAnalysisSettings& settings)
    : rate_(settings.rate),
      fed_(settings.companded),
      frameLength_(std::max<std::int32_t>(1, settings.frameLength)),
      clipLevel_(CodecLargestSample(settings.codec)),
      silenceLevel_(CodecSilenceSample(settings.codec)) {
  const double wanted = settings.resolutionHz > 0.0 ? rate_ / settings.resolutionHz : 2.0 * settings.rows;
  window_ = NearestPowerOfTwo(wanted);
  hop_ = window_ / 2;
  bins_ = window_;
  rows_ = std::clamp(settings.rows, 1, bins_);
  // A sine of amplitude A at a bin gives |X| = A * sum(w) / 2 = A * N / 4;
  // the library gives |X| / 2N, so four times its value is A / 2.
  powerScale_ = 4.0 * 4.0;
  shortLength_ = std::max(1, static_cast<int>(std::lround(rate_ * kShortRmsSeconds)));
  samplesPerColumn_ = static_cast<std::uint64_t>(std::min(hop_, shortLength_));
  hann_.resize(static_cast<std::size_t>(window_));
  for (std::size_t n = 0; n < hann_.size(); ++n) {
    hann_[n] = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(n) / window_);
  }
  for (std::int32_t bin = 0; bin < bins_; ++bin) {
    rowOfBin_.push_back(static_cast<std::uint32_t>(static_cast<std::int64_t>(bin) * rows_ / bins_));
  }
  // A frame of N + 1 samples is transformed at 2N: the window and N + 1
  // zeros after it, the last of them fed.
  SpectrumAnalyzerSettings analyzer;
  GetDefaultSpectrumAnalyzerSettings(&analyzer);
  analyzer.frameLength = window_ + 1;
  analyzer.bandCount = bins_;
  // It draws nothing, so its ticks need not move; a source of its own
  // keeps it off the live analyzer's clock.
  analyzer.tickSource = [](void*) -> std::uint32_t { return 1; };
  analyzer_ = CreateSpectrumAnalyzerWithSettings(&analyzer, nullptr, nullptr, nullptr);
  frameBytes_.assign(2 * static_cast<std::size_t>(window_ + 1), 0);
  bands_.resize(static_cast<std::size_t>(bins_));
  rowPower_.resize(static_cast<std::size_t>(rows_));
  powerSum_.assign(static_cast<std::size_t>(bins_), 0.0);
  peakPower_.assign(static_cast<std::size_t>(bins_), 0.0);
}

FileAnalysis::~FileAnalysis() { DestroySpectrumAnalyzer(analyzer_); }

void FileAnalysis::Add(const std::uint8_t* bytes, std::size_t size) {
  if (finished_ || size == 0) {
    return;
  }
  const std::vector<std::int16_t>& samples = fed_.Decode(bytes, size);
  decoded_.assign(samples.begin(), samples.end());
  AddSamples(decoded_.data(), decoded_.size());
}

void FileAnalysis::AddSamples(const double* samples, std::size_t count) {
  TakeLevels(samples, count);
  pending_.insert(pending_.end(), samples, samples + count);
  TransformWindows();
}

void FileAnalysis::TakeLevels(const double* samples, std::size_t count) {
  std::size_t i = 0;
  while (i < count) {
    AnalysisColumn& column = ColumnAt(samples_);
    const std::uint64_t end = (samples_ / samplesPerColumn_ + 1) * samplesPerColumn_;
    const std::size_t run = static_cast<std::size_t>(std::min<std::uint64_t>(count - i, end - samples_));
    // Each square is added in turn to the running sums, so that they come
    // out the same however the input is split into calls; the sums are
    // kept in registers, the short window's too, and written back where
    // that window ends and after the run. The largest magnitude is divided
    // once: division by the full scale keeps the order of its operands,
    // so the quotient of the largest is the largest quotient.
    double largest = 0.0;
    double columnSquares = column.squares;
    double squares = squares_;
    double shortSquares = shortSquares_;
    int shortCount = shortCount_;
    for (std::size_t k = 0; k < run; ++k) {
      const double value = samples[i + k];
      const double magnitude = std::abs(value);
      largest = std::max(largest, magnitude);
      const double scaled = value / kFullScale;
      const double square = scaled * scaled;
      columnSquares += square;
      squares += square;
      if (magnitude >= clipLevel_) {
        ++column.clippedSamples;
        const std::uint64_t frame = (samples_ + k) / static_cast<std::uint64_t>(frameLength_);
        if (frame != lastClippedFrame_) {
          ++clippedFrames_;
          lastClippedFrame_ = frame;
        }
      }
      shortSquares += square;
      if (++shortCount == shortLength_) {
        shortSquares_ = shortSquares;
        shortCount_ = shortCount;
        EndShortWindow(column);
        shortSquares = shortSquares_;
        shortCount = shortCount_;
      }
    }
    shortSquares_ = shortSquares;
    shortCount_ = shortCount;
    const double peak = std::max(column.peak, largest / kFullScale);
    column.peak = peak;
    column.squares = columnSquares;
    column.samples += run;
    squares_ = squares;
    peak_ = std::max(peak_, peak);
    largest_ = std::max(largest_, peak * kFullScale);
    samples_ += run;
    i += run;
  }
}

void FileAnalysis::EndShortWindow(AnalysisColumn& column) {
  if (shortCount_ == 0) {
    return;
  }
  const double rms = std::sqrt(shortSquares_ / shortCount_);
  column.quietest = std::min(column.quietest, rms);
  column.loudest = std::max(column.loudest, rms);
  ++column.windows;
  shortSquares_ = 0.0;
  shortCount_ = 0;
}

void FileAnalysis::TransformWindows() {
  const auto window = static_cast<std::uint64_t>(window_);
  for (; nextStart_ + window <= samples_; nextStart_ += static_cast<std::uint64_t>(hop_)) {
    Transform(pending_.data() + (nextStart_ - pendingStart_), nextStart_);
    coveredTo_ = nextStart_ + window;
  }
  // Kept: the samples of the next window on, and the last window's worth
  // for the one that ends the input.
  const std::uint64_t keep = samples_ > window ? samples_ - window : 0;
  if (keep > pendingStart_) {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(keep - pendingStart_));
    pendingStart_ = keep;
  }
}

void FileAnalysis::Transform(const double* samples, std::uint64_t start) {
  if (analyzer_ == nullptr) {
    return;
  }
  const double* hann = hann_.data();
  std::uint8_t* bytes = frameBytes_.data();
  const std::size_t length = hann_.size();
  for (std::size_t n = 0; n < length; ++n) {
    // Rounded to the nearest 16-bit value: the window never raises a
    // sample, so the value stays in range.
    const int value = static_cast<int>(hann[n] * samples[n] + 32768.5) - 32768;
    const auto bits = static_cast<std::uint16_t>(std::min(value, 32767));
    bytes[2 * n] = static_cast<std::uint8_t>(bits & 0xFF);
    bytes[2 * n + 1] = static_cast<std::uint8_t>(bits >> 8);
  }
  UpdateSpectrumAnalyzer(analyzer_, bytes, static_cast<std::int32_t>(frameBytes_.size()), 0);
  GetSpectrumAnalyzerBands(analyzer_, bands_.data(), bins_);
  float* rowPower = rowPower_.data();
  std::fill_n(rowPower, rowPower_.size(), 0.0f);
  const double* band = bands_.data();
  const std::uint32_t* rowOfBin = rowOfBin_.data();
  double* powerSum = powerSum_.data();
  double* peakPower = peakPower_.data();
  const double scale = powerScale_;
  for (std::size_t bin = 0, bins = bands_.size(); bin < bins; ++bin) {
    const double power = band[bin] * band[bin] * scale;
    powerSum[bin] += power;
    peakPower[bin] = std::max(peakPower[bin], power);
    float& row = rowPower[rowOfBin[bin]];
    row = std::max(row, static_cast<float>(power));
  }
  AnalysisColumn& column = ColumnAt(std::min(start + static_cast<std::uint64_t>(window_ / 2), samples_ - 1));
  for (std::size_t row = 0; row < rowPower_.size(); ++row) {
    column.power[row] = std::max(column.power[row], rowPower_[row]);
  }
  ++column.transforms;
  ++transforms_;
}

void FileAnalysis::Finish() {
  if (finished_) {
    return;
  }
  finished_ = true;
  if (samples_ == 0) {
    return;
  }
  EndShortWindow(ColumnAt(samples_ - 1));
  // The samples after the last window: one more window ends with the
  // input (zero-padded when the whole input is shorter than a window).
  if (coveredTo_ < samples_) {
    const auto window = static_cast<std::uint64_t>(window_);
    const std::uint64_t start = samples_ > window ? samples_ - window : 0;
    std::vector<double> last(pending_.begin() + static_cast<long>(start - pendingStart_), pending_.end());
    last.resize(static_cast<std::size_t>(window), 0.0);
    Transform(last.data(), start);
    coveredTo_ = samples_;
  }
}

AnalysisColumn& FileAnalysis::ColumnAt(std::uint64_t at) {
  while (at / samplesPerColumn_ >= kMostColumns) {
    std::vector<AnalysisColumn> halved;
    for (std::size_t i = 0; i < columns_.size(); i += 2) {
      halved.push_back(i + 1 < columns_.size() ? Merge(columns_[i], columns_[i + 1]) : columns_[i]);
    }
    columns_.swap(halved);
    samplesPerColumn_ *= 2;
  }
  const auto index = static_cast<std::size_t>(at / samplesPerColumn_);
  while (columns_.size() <= index) {
    AnalysisColumn fresh;
    fresh.power.assign(static_cast<std::size_t>(rows_), 0.0f);
    columns_.push_back(std::move(fresh));
  }
  return columns_[index];
}

std::vector<double> FileAnalysis::MeanPower() const {
  std::vector<double> mean(powerSum_.size(), 0.0);
  for (std::size_t bin = 0; bin < mean.size() && transforms_ > 0; ++bin) {
    mean[bin] = powerSum_[bin] / static_cast<double>(transforms_);
  }
  return mean;
}

std::vector<double> FileAnalysis::PeakPower() const { return peakPower_; }

double FileAnalysis::RmsLevel() const {
  return samples_ == 0 ? 0.0 : std::sqrt(squares_ / static_cast<double>(samples_));
}

bool FileAnalysis::silent() const { return samples_ > 0 && largest_ <= silenceLevel_ + 0.5; }

double FileAnalysis::DominantFrequency() const {
  if (transforms_ == 0 || silent()) {
    return 0.0;
  }
  const auto loudest = std::max_element(powerSum_.begin(), powerSum_.end());
  return FrequencyOfBin(static_cast<int>(loudest - powerSum_.begin()) + 1);
}
