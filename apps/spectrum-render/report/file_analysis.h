// The whole-input analysis behind the report picture, made for showing
// what went wrong in a long input: every sample is counted, the last part
// of a frame included.
//
// The spectrogram is a short-time Fourier transform: Hann windows of N
// samples (a power of two, chosen by the frequency resolution rate / N),
// one starting at every multiple of the hop N / 2 (windows that overlap by
// half add up to a constant, so every instant weighs alike; a click
// between two centres still shows within 6 dB), and one more ending with
// the input, so that its last samples are transformed too. Windows stay
// inside the input: an input that starts or stops abruptly shows no
// splatter that the zeros around it would make. Each window is zero-padded to 2N and
// transformed by a window-less analyzer of the library, fed the windowed
// samples through the public API, so the report uses the same transform
// the live views use while the live analyzer's frames stay its own. Zero
// padding halves the bin spacing, so a steady sine anywhere between two
// bins reads within 0.4 dB of its level, and the Hann window keeps a tone
// 60 dB below a strong one clear of the strong one's leakage.
//
// The levels come from the samples themselves: the peak, the RMS over 20 ms
// windows (whose smallest value in a time column shows a dropout as a
// notch), and clipping at the codec's largest value, so that G.711 audio
// clips where its codec does rather than at 16-bit full scale.
//
// Both are gathered into at most a fixed number of time columns (halving
// their resolution as the input grows, so memory stays flat): each keeps
// the LARGEST power of each row and the smallest and largest short RMS,
// so a short event or a short dropout survives any amount of reduction.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "spectrum_analyzer.h"
#include "media/audio/audio_codec.h"
#include "media/audio/fed_samples.h"

struct FileAnalysisSettings {
  int rate = 8000;
  bool companded = false;                   // the library's companded bytes, else 16-bit little-endian
  AudioCodec codec = AudioCodec::Linear16;  // what the samples were coded in: where they clip
  std::int32_t frameLength = 512;           // the live analyzer's frame: clipped frames are counted in it
  double resolutionHz = 0.0;                // the window's bin spacing wanted; 0: fitted to `rows`
  int rows = 300;                           // the spectrogram's rows in the picture
};

// One time column: the samples from first() on, samplesPerColumn() of them.
struct AnalysisColumn {
  std::vector<float> power;  // per row, the largest of the column's transforms; a sine of amplitude A gives (A/2)^2
  double peak = 0.0;         // the largest sample magnitude, 1.0 at 16-bit full scale
  double quietest = std::numeric_limits<double>::infinity();  // the smallest 20 ms RMS level, 1.0 full scale
  double loudest = 0.0;      // the largest 20 ms RMS level
  double squares = 0.0;      // the sum of the samples squared, full scale 1.0
  std::uint64_t samples = 0;
  std::uint64_t clippedSamples = 0;
  int windows = 0;           // 20 ms RMS windows ended in it
  int transforms = 0;        // transforms centred in it: a column may hold none when windows are long
};

class FileAnalysis {
 public:
  // ok() is false when the library cannot make the transform's analyzer.
  explicit FileAnalysis(const FileAnalysisSettings& settings);
  ~FileAnalysis();
  FileAnalysis(const FileAnalysis&) = delete;
  FileAnalysis& operator=(const FileAnalysis&) = delete;
  bool ok() const { return analyzer_ != nullptr; }

  // Takes the next bytes of the stream, in the settings' form (half a
  // 16-bit sample waits for the next call).
  void Add(const std::uint8_t* bytes, std::size_t size);
  // Ends the input: the transforms over its last samples and the last
  // short RMS window are taken. Add after Finish is ignored.
  void Finish();

  // The columns so far, oldest first; column c holds samples c *
  // samplesPerColumn() onwards, at first the shorter of the hop and the
  // 20 ms of a short RMS window, so the levels keep their time resolution
  // whatever the transform's.
  const std::vector<AnalysisColumn>& columns() const { return columns_; }
  std::uint64_t samplesPerColumn() const { return samplesPerColumn_; }

  std::uint64_t samples() const { return samples_; }
  // Frames of frameLength samples (the last one partial) with a clipped sample.
  std::uint64_t clippedFrames() const { return clippedFrames_; }
  int rate() const { return rate_; }
  std::int32_t windowLength() const { return window_; }
  std::int32_t hop() const { return hop_; }
  double resolutionHz() const { return static_cast<double>(rate_) / window_; }
  std::int32_t bins() const { return bins_; }  // bins 1 .. bins, bin k at k * rate / (2 * window) Hz
  int rows() const { return rows_; }           // spectrogram rows, bins gathered evenly
  double FrequencyOfBin(int bin) const { return static_cast<double>(bin) * rate_ / (2.0 * window_); }
  // The time every sample spans.
  double Seconds() const { return static_cast<double>(samples_) / rate_; }

  // Over the whole input: the mean and the peak-hold power of each bin
  // (index 0 is bin 1; a sine of amplitude A gives (A/2)^2), the largest
  // sample magnitude and the RMS level (1.0 full scale).
  std::vector<double> MeanPower() const;
  std::vector<double> PeakPower() const;
  double peakLevel() const { return peak_; }
  double RmsLevel() const;
  // Whether every sample is the codec's silence (zero, or A-law's
  // smallest code): digital silence, with no frequency to speak of.
  bool silent() const;
  // The frequency of the bin of largest mean power; 0 when silent or empty.
  double DominantFrequency() const;

 private:
  void AddSamples(const double* samples, std::size_t count);
  void TakeLevels(const double* samples, std::size_t count);
  void TransformWindows();
  // One window of window_ samples from `samples` on, the input's from
  // sample `start`.
  void Transform(const double* samples, std::uint64_t start);
  void EndShortWindow(AnalysisColumn& column);
  // The column that holds sample `at`, made when new, merging pairs first
  // when there would be more columns than are kept.
  AnalysisColumn& ColumnAt(std::uint64_t at);

  SpectrumAnalyzer* analyzer_ = nullptr;
  int rate_;
  FedSamples fed_;
  std::int32_t frameLength_;
  double clipLevel_;     // 16-bit units
  double silenceLevel_;  // 16-bit units
  std::int32_t window_ = 512;
  std::int32_t hop_ = 128;
  std::int32_t bins_ = 512;
  int rows_ = 1;
  double powerScale_ = 1.0;
  std::vector<double> hann_;
  std::vector<std::uint32_t> rowOfBin_;
  std::vector<double> decoded_;
  std::vector<double> pending_;  // the input's samples from pendingStart_ on
  std::vector<std::uint8_t> frameBytes_;
  std::vector<double> bands_;
  std::vector<float> rowPower_;
  bool finished_ = false;

  std::vector<AnalysisColumn> columns_;
  std::uint64_t samplesPerColumn_;
  std::uint64_t samples_ = 0;
  std::uint64_t pendingStart_ = 0;
  std::uint64_t nextStart_ = 0;  // the first sample of the next window
  std::uint64_t coveredTo_ = 0;  // the end of the last window
  std::uint64_t transforms_ = 0;
  std::vector<double> powerSum_;
  std::vector<double> peakPower_;
  double peak_ = 0.0;
  double largest_ = 0.0;  // 16-bit units
  double squares_ = 0.0;
  double shortSquares_ = 0.0;
  int shortCount_ = 0;
  int shortLength_ = 160;
  std::uint64_t clippedFrames_ = 0;
  std::uint64_t lastClippedFrame_ = std::numeric_limits<std::uint64_t>::max();
};
