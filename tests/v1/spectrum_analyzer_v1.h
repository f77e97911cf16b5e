/*
 * spectrum_analyzer_v1.h - the library's first public header, as hosts
 * built against it saw the calls and the structs' first layout; for the
 * test host that stands for them (v1_host.c). Declarations unchanged.
 */
#ifndef SPECTRUM_ANALYZER_V1_H
#define SPECTRUM_ANALYZER_V1_H

#include <stdint.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include "surface_window.h"
#endif

/* The calling convention of the platform's system interfaces: on 32-bit
 * Windows the callee removes the arguments from the stack. */
#if defined(_WIN32) && !defined(_WIN64)
#define SPECTRUM_ANALYZER_CALL __stdcall
#else
#define SPECTRUM_ANALYZER_CALL
#endif

#if defined(SPECTRUM_ANALYZER_BUILDING) && !defined(_WIN32)
#define SPECTRUM_ANALYZER_API __attribute__((visibility("default")))
#else
#define SPECTRUM_ANALYZER_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* An analyzer, opaque to the host. */
typedef struct SpectrumAnalyzer SpectrumAnalyzer;

/* A view window: the platform's window handle, or a surface window. */
#if defined(_WIN32)
typedef HWND SpectrumAnalyzerWindow;
#else
typedef SurfaceWindowHandle SpectrumAnalyzerWindow;
#endif

/* Makes an analyzer for a spectrum window and a level window (either may be
 * null: that view is then not drawn), with the settings that
 * SpectrumAnalyzerDefaultSettings fills in: the spectrum view shows a
 * 50-band bar graph on a logarithmic scale over a gray background; the level
 * view shows a scrolling trace of the peak level over black. Returns null
 * when enable is zero or when there is no memory for the analyzer. An
 * analyzer whose buffers could not be had is still returned: it keeps its
 * background images and ignores every block. The windows must outlive the
 * analyzer; the images keep the client sizes of this moment. */
SPECTRUM_ANALYZER_API SpectrumAnalyzer* SPECTRUM_ANALYZER_CALL
CreateSpectrumAnalyzer(int32_t enable, SpectrumAnalyzerWindow spectrumWindow,
                       SpectrumAnalyzerWindow levelWindow);

/* Releases the analyzer, its buffers and its images. The windows keep the
 * last picture copied into them. */
SPECTRUM_ANALYZER_API void SPECTRUM_ANALYZER_CALL
DestroySpectrumAnalyzer(SpectrumAnalyzer* analyzer);

/* Copies both images into their windows again, as they stand. */
SPECTRUM_ANALYZER_API void SPECTRUM_ANALYZER_CALL
RefreshCreateSpectrumAnalyzer(SpectrumAnalyzer* analyzer);

/* Hands over one block of audio, length bytes at data. With companded
 * non-zero each byte is one 8-bit companded telephone sample; with companded
 * zero the block is 16-bit signed little-endian samples (a last odd byte is
 * ignored). Every frameLength samples make a frame, whatever the block
 * boundaries; each frame is analysed and may be drawn before this call
 * returns. A null data pointer or a length of zero or less adds nothing.
 * The block is not referenced after the call. */
SPECTRUM_ANALYZER_API void SPECTRUM_ANALYZER_CALL
UpdateSpectrumAnalyzer(SpectrumAnalyzer* analyzer, const void* data,
                       int32_t length, int32_t companded);

/* ---- Settings ---------------------------------------------------------- */

/* The limits of the settings. */
#define SPECTRUM_ANALYZER_MAX_FRAME_LENGTH 8192   /* the FFT work buffer */
#define SPECTRUM_ANALYZER_MAX_LOG_ROW_BANDS 256   /* bands with logFrequencyRows */
#define SPECTRUM_ANALYZER_MIN_LEVEL_FLOOR (-32768)
#define SPECTRUM_ANALYZER_MAX_LEVEL_FLOOR 32767

/* Everything an analyzer can be set to. Flags are zero or non-zero. */
typedef struct SpectrumAnalyzerSettings {
  /* Samples per frame, 1 to SPECTRUM_ANALYZER_MAX_FRAME_LENGTH. A frame is
   * transformed at the smallest power of two that holds it, its FFT size. */
  int32_t frameLength;
  /* Bands computed and shown, 1 to the FFT size, and at most
   * SPECTRUM_ANALYZER_MAX_LOG_ROW_BANDS with logFrequencyRows: band i is
   * FFT bin i + 1, (i + 1) x sample rate / FFT size hertz. */
  int32_t bandCount;
  /* Subtracted from the frame's RMS level, in sample units, before it is
   * scaled; a negative floor raises it. The peak level is never lowered. */
  int32_t levelFloor;
  /* Non-zero: the spectrum view is a scrolling spectrogram, one column per
   * painted frame. Zero: a bar graph of the bands. */
  int32_t spectrogram;
  /* Band magnitudes and the reference are shown on the scale
   * ln(x + e) - 1 instead of linearly. */
  int32_t spectrumLogScale;
  /* The spectrogram's rows follow a logarithmic frequency axis. */
  int32_t logFrequencyRows;
  /* The level view's values are put on the scale ln(x + e) - 1. */
  int32_t levelLogScale;
  /* The level trace follows the peak level; zero: the RMS level. */
  int32_t levelShowsPeak;
} SpectrumAnalyzerSettings;

/* Why a call below failed. */
typedef enum SpectrumAnalyzerError {
  SPECTRUM_ANALYZER_OK = 0,
  SPECTRUM_ANALYZER_ERROR_NO_MEMORY,          /* no memory for the analyzer or its buffers */
  SPECTRUM_ANALYZER_ERROR_NO_IMAGE,           /* a window given got no image: not a live
                                                 window, or the window system ran out */
  SPECTRUM_ANALYZER_ERROR_NO_SETTINGS,        /* a null settings pointer */
  SPECTRUM_ANALYZER_ERROR_BAD_FRAME_LENGTH,   /* frameLength out of range */
  SPECTRUM_ANALYZER_ERROR_BAD_BAND_COUNT,     /* bandCount out of range */
  SPECTRUM_ANALYZER_ERROR_BAD_LEVEL_FLOOR     /* levelFloor out of range */
} SpectrumAnalyzerError;

/* Fills settings with those of CreateSpectrumAnalyzer: frames of 512
 * samples, 50 bands, level floor 0, the bar graph on the logarithmic scale,
 * linear rows, the peak level on the linear scale. */
SPECTRUM_ANALYZER_API void SPECTRUM_ANALYZER_CALL
SpectrumAnalyzerDefaultSettings(SpectrumAnalyzerSettings* settings);

/* SPECTRUM_ANALYZER_OK when an analyzer can be made with the settings,
 * otherwise the error naming the first setting out of range. */
SPECTRUM_ANALYZER_API SpectrumAnalyzerError SPECTRUM_ANALYZER_CALL
SpectrumAnalyzerCheckSettings(const SpectrumAnalyzerSettings* settings);

/* The largest band count that a frame length allows, with or without
 * logarithmic rows; 0 for a frame length out of range. */
SPECTRUM_ANALYZER_API int32_t SPECTRUM_ANALYZER_CALL
SpectrumAnalyzerBandCountLimit(int32_t frameLength, int32_t logFrequencyRows);

/* Makes an analyzer with the settings, for the two windows as
 * CreateSpectrumAnalyzer does. On failure returns null and, when error is
 * not null, stores why: a setting out of range (nothing is then touched),
 * no memory for the analyzer or its buffers, or no image for a window given.
 * On success stores SPECTRUM_ANALYZER_OK. */
SPECTRUM_ANALYZER_API SpectrumAnalyzer* SPECTRUM_ANALYZER_CALL
CreateSpectrumAnalyzerWithSettings(const SpectrumAnalyzerSettings* settings,
                                   SpectrumAnalyzerWindow spectrumWindow,
                                   SpectrumAnalyzerWindow levelWindow,
                                   SpectrumAnalyzerError* error);

/* A one-line English description of an error (any value, so that a number
 * stored or passed around as an int can be told), never null. */
SPECTRUM_ANALYZER_API const char* SPECTRUM_ANALYZER_CALL
SpectrumAnalyzerErrorString(int error);

/* ---- What a host can observe -------------------------------------------- */

/* The state of an analyzer after the frames fed so far. */
typedef struct SpectrumAnalyzerStatus {
  uint64_t framesAnalysed;  /* frames measured and transformed */
  uint64_t framesPainted;   /* of those, frames drawn into both views */
  double rmsLevel;          /* the last frame's levels, as the level view */
  double peakLevel;         /*   takes them: 1.0 at full scale */
  double referenceLevel;    /* the spectrum view's full scale, in sample units */
  int32_t bandCount;        /* bands per frame (the settings' band count) */
  int32_t fftSize;          /* the FFT size of a frame */
  int32_t samplesBuffered;  /* samples waiting for the next frame */
} SpectrumAnalyzerStatus;

/* Fills status; returns 0 and leaves it alone for a null analyzer or a null
 * status, 1 otherwise. */
SPECTRUM_ANALYZER_API int32_t SPECTRUM_ANALYZER_CALL
SpectrumAnalyzerGetStatus(const SpectrumAnalyzer* analyzer, SpectrumAnalyzerStatus* status);

/* Copies the last frame's band magnitudes as analysed, |X[k]| / N in sample
 * units for bins 1, 2, ..., before any regrouping for the spectrogram's
 * logarithmic rows: the first min(capacity, band count) of them go to
 * bands (which may be null when capacity is 0). Returns the band count, or
 * 0 for a null analyzer or one without buffers. All zero before the first
 * frame. */
SPECTRUM_ANALYZER_API int32_t SPECTRUM_ANALYZER_CALL
SpectrumAnalyzerGetBands(const SpectrumAnalyzer* analyzer, double* bands, int32_t capacity);

/* The 16-bit sample that the analyzer takes a companded byte for. */
SPECTRUM_ANALYZER_API int16_t SPECTRUM_ANALYZER_CALL
SpectrumAnalyzerExpandCompanded(uint8_t byte);

#ifdef __cplusplus
}
#endif

#endif /* SPECTRUM_ANALYZER_V1_H */
