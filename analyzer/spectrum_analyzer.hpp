// The analyzer behind the handle that the four exports hand to the host.
//
// A SpectrumAnalyzer borrows two host windows (the spectrum view and the
// level view), owns a frame buffer with one marker byte per sample, the
// band magnitudes of the last frame, a twiddle table, two off-screen
// images and, when made through the settings call, its FFT work area, and
// carries every setting and piece of state of the analysis and the
// pictures. It is a plain structure with member operations, defined in the
// files of analyzer/ named after them (analysis.cpp, frame_cycle.cpp,
// sample_intake.cpp, views.cpp, ...), which call the functions of dsp/ and
// render/ over its fields.
#pragma once

#include <cstdint>

#include "dsp/fft_complex.h"
#include "platform/window_system.h"
#include "spectrum_analyzer.h"

struct InnerRectangle;

// Frame lengths run from 1 to the capacity of the FFT work buffer.
constexpr std::int32_t kMaxFrameLength = 8192;
// Bands the spectrogram's logarithmic regrouping can hold.
constexpr std::int32_t kMaxLogFrequencyBands = 256;
// Frames the paint gate counts before it lets the first one be drawn.
constexpr std::uint32_t kFramesBeforeFirstPaint = 10;

// Where an analyzer's transforms run: in the module's one work buffer,
// shared with every other analyzer of its kind (those of the four fixed
// calls, whose calls must not overlap), or in a work area of its own,
// taken with its buffers.
enum class FftWorkArea { kModuleWide, kOwn };

// The most bands an analyzer with this frame length can show: the FFT
// size, and at most kMaxLogFrequencyBands with logarithmic rows. The frame
// length must lie in 1 .. kMaxFrameLength.
std::int32_t BandCountLimit(std::int32_t frameLength, std::int32_t logFrequencyRows) noexcept;

struct SpectrumAnalyzer {
  HWND levelWindow;              // borrowed
  HWND spectrumWindow;           // borrowed
  std::int32_t frameLength;      // samples per frame
  std::int32_t bandCount;        // band magnitudes computed and shown
  std::int32_t levelLogScale;    // levels on the LogScale scale
  std::int32_t spectrumLogScale; // band magnitudes shown on the LogScale scale
  std::int32_t logFrequencyRows; // spectrogram rows on a logarithmic axis
  std::int32_t levelFloor;       // subtracted from the RMS level
  std::int32_t barGraphMode;     // the spectrum view draws the bar graph
  std::int32_t spectrogramMode;  // the spectrum view draws the spectrogram
  std::int32_t levelShowsPeak;   // the level trace follows the peak level
  std::uint32_t framesSeen;      // frames counted by the paint gate
  std::int16_t* samples;         // the frame buffer, frameLength samples
  std::uint8_t* sampleFlags;     // the marker stored with each sample
  std::int32_t sampleCount;      // samples in the frame buffer
  HBITMAP spectrumBitmap;        // off-screen image of the spectrum view
  HBITMAP levelBitmap;           // off-screen image of the level view
  double rmsLevel;               // level of the last frame, RMS form
  double peakLevel;              // level of the last frame, peak form
  std::int32_t repaintBackground;// clear the spectrum view before drawing
  double* bandMagnitudes;        // bandCount magnitudes of the last frame
  double referenceLevel;         // full scale of the spectrum view
  std::int32_t levelCursor;      // write column of the level view
  std::int32_t painting;         // a view is being drawn
  std::int32_t spectrogramCursor;// write column of the spectrogram
  std::uint32_t lastPaintTick;   // tick of the last counted frame; 0: none
  COLORREF levelColor;           // colour of the level trace
  COLORREF spectrumBackground;   // fill of a new spectrum image
  COLORREF levelBackground;      // fill of a new level image
  FftComplex* twiddles;          // twiddle factors of the current FFT size
  std::int32_t twiddleOrder;     // log2 of that FFT size; -1 when none
  // What a host can observe beyond the fields above.
  std::uint64_t framesAnalysed;  // frames through the frame cycle
  std::uint64_t framesPainted;   // of those, frames drawn
  double* analysedBands;         // the bands before the spectrogram regroups
                                 // them: present only when it can
  std::uint32_t (*tickSource)(void*);  // the analyzer's own tick counter;
  void* tickContext;                   // null: the system's
  FftComplex* fftWork;           // where its transforms run: FftWorkBuffer,
  void* fftWorkBlock;            // or inside this heap block of its own

  SpectrumAnalyzer() noexcept { InitDefaults(); }
  ~SpectrumAnalyzer();
  SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
  SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

  // Sets every field to its value before configuration.
  void InitDefaults() noexcept;

  // Takes the settings, allocates the buffers and creates and fills the two
  // images. Runs once, on a freshly constructed analyzer. Settings outside
  // their limits, like a failed allocation, leave the analyzer without
  // buffers: it keeps its images but ignores every block.
  // Its transforms run in the work area given, which with kOwn is one of
  // the buffers.
  void Configure(HWND spectrum, HWND level, std::int32_t frames, std::int32_t floor,
                 std::int32_t modeFlag, std::int32_t spectrumLog, std::int32_t logRows,
                 std::int32_t levelLog, std::int32_t bands, std::int32_t showsPeak,
                 FftWorkArea workArea = FftWorkArea::kModuleWide);
  // The same from a settings struct, with its tick counter.
  void Configure(HWND spectrum, HWND level, const SpectrumAnalyzerSettings& settings, FftWorkArea workArea);

  // The tick counter's value: the analyzer's own source's, or the system's.
  std::uint32_t ReadTick() const;

  // Releases the frame buffer, the band magnitudes, the markers, the
  // twiddle table, the analysed bands and its own work area, those that
  // are present.
  void FreeBuffers();

  // Paints the whole image in one colour. The window must not be null.
  void FillBitmap(HWND window, HBITMAP bitmap, COLORREF colour);

  // Copies the image's inner rectangle into the same place of the window.
  // Does nothing when either is null.
  void BlitToWindow(HWND window, HBITMAP bitmap);

  // Expands a block into samples and adds them one by one, in order.
  void FeedSamples(const std::uint8_t* data, std::int32_t length, std::int32_t companded);

  // Appends one sample with its marker; a full frame runs the frame cycle.
  void AddSample(std::int16_t sample, std::uint8_t marker);

  // Analyses the full frame buffer, empties it and may paint.
  void RunFrameCycle();

  // Writes the RMS level, then the peak level, of count samples, each 1.0
  // at full scale, the RMS level lowered by levelFloor first, both on the
  // LogScale scale when levelLogScale is set. A count below 1 gives 0.0.
  void MeasureLevel(const std::int16_t* frame, std::int32_t count, double* rms, double* peak);

  // Transforms count samples (zero-filled to the FFT size) and writes
  // bandTotal magnitudes |X[k]| / N, bins 1, 2, ... in order. Returns the
  // largest of them, or initialMaximum when none is larger. Builds the
  // twiddle table when the FFT size changes.
  double ComputeSpectrum(const std::int16_t* frame, std::int32_t count, double* bands,
                         std::int32_t bandTotal, double initialMaximum);

  // Replaces the twiddle table by one for size 2^order: 1 on success, 0 when
  // there is no memory for it (twiddles is then null).
  std::int32_t BuildTwiddles(std::int32_t order);

  // Reorders elements 0 .. 2^order - 1 by reversing the bits of their index.
  void BitReversePermute(FftComplex* buffer, std::int32_t order);

  // Runs the order butterfly stages over a bit-reversed buffer with the
  // current twiddle table, which must be the one for this order.
  void FftPasses(FftComplex* buffer, std::int32_t order);

  // Adds one column of the level trace to the level image. Does nothing
  // for a null window.
  void DrawLevelView(HWND window);

  // Draws the spectrum image: the bar graph, or one more column of the
  // spectrogram. Does nothing for a null window.
  void DrawSpectrumView(HWND window);

  // Redistributes the band magnitudes over the spectrogram's strips so
  // that its frequency axis becomes logarithmic.
  void RedistributeLogFrequency();

  // The bands as analysed, before any regrouping.
  const double* AnalysedBands() const { return analysedBands != nullptr ? analysedBands : bandMagnitudes; }
};

// Expansion of the 8-bit companded telephone samples.
extern const std::int16_t MuLawTable[256];

