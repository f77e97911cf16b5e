/*
 * spectrum_analyzer.h - spectrum and level views of a live audio stream.
 *
 * The host owns two windows: one for the spectrum view, one for the level
 * view. It creates one analyzer for the pair, hands it blocks of audio as
 * they arrive, asks it to copy its pictures into the windows again whenever
 * they need repainting, and destroys it when it is done. The analyzer draws
 * into two off-screen images of the windows' client-area size and copies
 * each image's inner rectangle (the client area less its outermost
 * one-pixel ring) into its window.
 *
 * The analyzer cuts the stream into frames, analyses every frame and draws
 * at most one frame per value of the system's millisecond tick counter,
 * from the tenth counted frame on. A host that feeds faster than real time
 * (a file, a capture) gives the analyzer a tick source of its own in the
 * settings, or sets the counter of the whole process through
 * SetTickCountSource in surface_window.h, for instance one tick per block.
 *
 * Every call runs to completion on the caller's thread, and calls on one
 * analyzer must not overlap. The analyzers of CreateSpectrumAnalyzer share
 * one FFT work buffer: calls on them must not overlap even on different
 * analyzers. An analyzer of CreateSpectrumAnalyzerWithSettings transforms
 * in a work area of its own, so different such analyzers may be fed on
 * different threads at once. Every function accepts a null analyzer and
 * then does nothing.
 *
 * The four calls CreateSpectrumAnalyzer, DestroySpectrumAnalyzer,
 * RefreshCreateSpectrumAnalyzer and UpdateSpectrumAnalyzer are the Windows
 * DLL's exports, at ordinals 1 to 4, and GetSpectrumAnalyzerVersion at 5.
 * The settings, the errors and the read-only views of an analyzer below
 * them are in the shared library on other platforms and in the static
 * library everywhere: a Windows host that wants them links the static
 * library.
 */
#ifndef SPECTRUM_ANALYZER_H
#define SPECTRUM_ANALYZER_H

#include <stddef.h>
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

/* ---- Version ------------------------------------------------------------ */

/* The version of this header. The library is built only when these match
 * its project's version, so they are also the version of the library built
 * with them; GetSpectrumAnalyzerVersion tells the version of the library a
 * host actually runs with. */
#define SPECTRUM_ANALYZER_VERSION_MAJOR 0
#define SPECTRUM_ANALYZER_VERSION_MINOR 1
#define SPECTRUM_ANALYZER_VERSION_PATCH 0
/* The three as one number that orders versions: major x 1000000 +
 * minor x 1000 + patch (0.1.0 is 1000). */
#define SPECTRUM_ANALYZER_VERSION_NUMBER \
  (SPECTRUM_ANALYZER_VERSION_MAJOR * 1000000 + SPECTRUM_ANALYZER_VERSION_MINOR * 1000 + \
   SPECTRUM_ANALYZER_VERSION_PATCH)
/* The three as "major.minor.patch". */
#define SPECTRUM_ANALYZER_VERSION_TEXT_(number) #number
#define SPECTRUM_ANALYZER_VERSION_TEXT(number) SPECTRUM_ANALYZER_VERSION_TEXT_(number)
#define SPECTRUM_ANALYZER_VERSION_STRING \
  SPECTRUM_ANALYZER_VERSION_TEXT(SPECTRUM_ANALYZER_VERSION_MAJOR) "." \
  SPECTRUM_ANALYZER_VERSION_TEXT(SPECTRUM_ANALYZER_VERSION_MINOR) "." \
  SPECTRUM_ANALYZER_VERSION_TEXT(SPECTRUM_ANALYZER_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

/* The version of the library itself, as SPECTRUM_ANALYZER_VERSION_NUMBER
 * counts it: a host built against one header and run with another library
 * can compare the two. */
SPECTRUM_ANALYZER_API int32_t SPECTRUM_ANALYZER_CALL GetSpectrumAnalyzerVersion(void);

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
 * GetDefaultSpectrumAnalyzerSettings fills in: the spectrum view shows a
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

/* ---- Structs that grow ------------------------------------------------- */

/* SpectrumAnalyzerSettings and SpectrumAnalyzerStatus gain fields at their
 * end only, each wholly past the layout without it (its padding included),
 * with zero (or null) as the value that keeps what the library does
 * without the field. The calls that take either struct take its size too
 * (the ...Sized calls below); the names a host calls for them are macros
 * that pass sizeof of the struct as this header declares it. A host built
 * against an older header therefore passes a smaller size, and the library
 *  - reads and writes only the fields the size covers whole, and takes the
 *    default of every setting beyond them;
 *  - refuses a size below the structs' first layout (the settings up to
 *    levelShowsPeak, the status up to samplesBuffered) with
 *    SPECTRUM_ANALYZER_ERROR_BAD_STRUCT_SIZE;
 *  - given more than it knows (a host built against a newer header),
 *    writes zeros past its own fields, and refuses settings whose bytes
 *    past them are not all zero with SPECTRUM_ANALYZER_ERROR_UNKNOWN_SETTING.
 * The library also keeps the symbols the first header's calls were linked
 * to (SpectrumAnalyzerDefaultSettings, SpectrumAnalyzerCheckSettings,
 * CreateSpectrumAnalyzerWithSettings, SpectrumAnalyzerGetStatus): they take
 * the first layout, so that hosts built against that header keep working
 * as they are. */

/* ---- Settings ---------------------------------------------------------- */

/* The limits of the settings. */
#define SPECTRUM_ANALYZER_MAX_FRAME_LENGTH 8192   /* the largest transform */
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

  /* Fields past the first layout. */

  /* The analyzer's own tick counter: with a source, the analyzer calls
   * tickSource(tickContext) once per frame, on the thread that feeds it,
   * where it would read the system's millisecond counter, so that a host
   * feeding faster than real time paints on its own time without touching
   * the counter of the whole process. Null: the system's counter
   * (GetTickCount; SetTickCountSource in surface_window.h replaces it for
   * the whole process), as for CreateSpectrumAnalyzer. tickContext is
   * ignored without a source. */
  uint32_t (*tickSource)(void* context);
  void* tickContext;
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
  SPECTRUM_ANALYZER_ERROR_BAD_LEVEL_FLOOR,    /* levelFloor out of range */
  SPECTRUM_ANALYZER_ERROR_BAD_STRUCT_SIZE,    /* a struct size below the first layout's */
  SPECTRUM_ANALYZER_ERROR_UNKNOWN_SETTING     /* settings set past the fields this
                                                 library knows */
} SpectrumAnalyzerError;

/* Fills the settings with those of CreateSpectrumAnalyzer: frames of 512
 * samples, 50 bands, level floor 0, the bar graph on the logarithmic scale,
 * linear rows, the peak level on the linear scale, the system's tick
 * counter. Returns
 * SPECTRUM_ANALYZER_OK, or why nothing was written: a null pointer or a
 * size below the first layout's. */
#define GetDefaultSpectrumAnalyzerSettings(settings) \
  GetDefaultSpectrumAnalyzerSettingsSized((settings), sizeof(SpectrumAnalyzerSettings))
SPECTRUM_ANALYZER_API SpectrumAnalyzerError SPECTRUM_ANALYZER_CALL
GetDefaultSpectrumAnalyzerSettingsSized(SpectrumAnalyzerSettings* settings, size_t settingsSize);

/* SPECTRUM_ANALYZER_OK when an analyzer can be made with the settings,
 * otherwise the error naming the first setting out of range (or the null
 * pointer, the size, or a setting this library does not know). */
#define CheckSpectrumAnalyzerSettings(settings) \
  CheckSpectrumAnalyzerSettingsSized((settings), sizeof(SpectrumAnalyzerSettings))
SPECTRUM_ANALYZER_API SpectrumAnalyzerError SPECTRUM_ANALYZER_CALL
CheckSpectrumAnalyzerSettingsSized(const SpectrumAnalyzerSettings* settings, size_t settingsSize);

/* The largest band count that a frame length allows, with or without
 * logarithmic rows; 0 for a frame length out of range. */
SPECTRUM_ANALYZER_API int32_t SPECTRUM_ANALYZER_CALL
GetSpectrumAnalyzerBandCountLimit(int32_t frameLength, int32_t logFrequencyRows);

/* Makes an analyzer with the settings, for the two windows as
 * CreateSpectrumAnalyzer does, with an FFT work area of its own among its
 * buffers. On failure returns null and, when error is not null, stores
 * why: a setting out of range (nothing is then touched), no memory for the
 * analyzer or its buffers, or no image for a window given. On success
 * stores SPECTRUM_ANALYZER_OK. */
#define CreateSpectrumAnalyzerWithSettings(settings, spectrumWindow, levelWindow, error)                  \
  CreateSpectrumAnalyzerWithSettingsSized((settings), sizeof(SpectrumAnalyzerSettings), (spectrumWindow), \
                                          (levelWindow), (error))
SPECTRUM_ANALYZER_API SpectrumAnalyzer* SPECTRUM_ANALYZER_CALL
CreateSpectrumAnalyzerWithSettingsSized(const SpectrumAnalyzerSettings* settings, size_t settingsSize,
                                        SpectrumAnalyzerWindow spectrumWindow,
                                        SpectrumAnalyzerWindow levelWindow,
                                        SpectrumAnalyzerError* error);

/* A one-line English description of an error (any value, so that a number
 * stored or passed around as an int can be told), never null. */
SPECTRUM_ANALYZER_API const char* SPECTRUM_ANALYZER_CALL
GetSpectrumAnalyzerErrorString(int error);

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

/* Fills the status; returns 0 and leaves it alone for a null analyzer, a
 * null status or a size below the first layout's, 1 otherwise. */
#define GetSpectrumAnalyzerStatus(analyzer, status) \
  GetSpectrumAnalyzerStatusSized((analyzer), (status), sizeof(SpectrumAnalyzerStatus))
SPECTRUM_ANALYZER_API int32_t SPECTRUM_ANALYZER_CALL
GetSpectrumAnalyzerStatusSized(const SpectrumAnalyzer* analyzer, SpectrumAnalyzerStatus* status,
                               size_t statusSize);

/* Copies the last frame's band magnitudes as analysed, |X[k]| / N in sample
 * units for bins 1, 2, ..., before any regrouping for the spectrogram's
 * logarithmic rows: the first min(capacity, band count) of them go to
 * bands (which may be null when capacity is 0). Returns the band count, or
 * 0 for a null analyzer or one without buffers. All zero before the first
 * frame. */
SPECTRUM_ANALYZER_API int32_t SPECTRUM_ANALYZER_CALL
GetSpectrumAnalyzerBands(const SpectrumAnalyzer* analyzer, double* bands, int32_t capacity);

/* The 16-bit sample that the analyzer takes a companded byte for. */
SPECTRUM_ANALYZER_API int16_t SPECTRUM_ANALYZER_CALL
ExpandCompandedSpectrumAnalyzerSample(uint8_t byte);

/* ---- Names ----------------------------------------------------------------
 *
 * Every call is named as the four fixed calls are: in UpperCamelCase, a
 * verb first, then the name of the object it works on, with any qualifier
 * around it: GetSpectrumAnalyzerStatus, GetDefaultSpectrumAnalyzerSettings,
 * CopySurfaceWindowPixels. The calls that had other names first keep them
 * as aliases. Those of calls that take a struct are macros for the calls
 * they stand for (their symbols take the first layout, see above); the
 * others are exported functions of their own that do what the calls they
 * stand for do. */

#define SpectrumAnalyzerDefaultSettings GetDefaultSpectrumAnalyzerSettings
#define SpectrumAnalyzerCheckSettings CheckSpectrumAnalyzerSettings
#define SpectrumAnalyzerGetStatus GetSpectrumAnalyzerStatus
SPECTRUM_ANALYZER_API int32_t SPECTRUM_ANALYZER_CALL
SpectrumAnalyzerBandCountLimit(int32_t frameLength, int32_t logFrequencyRows);
SPECTRUM_ANALYZER_API const char* SPECTRUM_ANALYZER_CALL SpectrumAnalyzerErrorString(int error);
SPECTRUM_ANALYZER_API int32_t SPECTRUM_ANALYZER_CALL
SpectrumAnalyzerGetBands(const SpectrumAnalyzer* analyzer, double* bands, int32_t capacity);
SPECTRUM_ANALYZER_API int16_t SPECTRUM_ANALYZER_CALL SpectrumAnalyzerExpandCompanded(uint8_t byte);

#ifdef __cplusplus
}
#endif

#endif /* SPECTRUM_ANALYZER_H */
