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
 * Every call runs to completion on the caller's thread. Calls must not
 * overlap, not even on different analyzers: all analyzers share one FFT
 * work buffer. Every function accepts a null analyzer and then does nothing.
 */
#ifndef SPECTRUM_ANALYZER_H
#define SPECTRUM_ANALYZER_H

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

/* Makes an analyzer for a spectrum window and a level window (either may be
 * null: that view is then not drawn). The spectrum view shows a 50-band bar
 * graph on a logarithmic scale over a gray background; the level view shows
 * a scrolling trace of the peak level over black. Returns null when enable
 * is zero or when there is no memory for the analyzer. The windows must
 * outlive the analyzer; the images keep the client sizes of this moment. */
SPECTRUM_ANALYZER_API SpectrumAnalyzer* SPECTRUM_ANALYZER_CALL
CreateSpectrumAnalyzer(int32_t enable, HWND spectrumWindow, HWND levelWindow);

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
 * ignored). Every 512 samples make a frame, whatever the block boundaries;
 * each frame is analysed and may be drawn before this call returns. A null
 * data pointer or a length of zero or less adds nothing. The block is not
 * referenced after the call. */
SPECTRUM_ANALYZER_API void SPECTRUM_ANALYZER_CALL
UpdateSpectrumAnalyzer(SpectrumAnalyzer* analyzer, const void* data,
                       int32_t length, int32_t companded);

#ifdef __cplusplus
}
#endif

#endif /* SPECTRUM_ANALYZER_H */
