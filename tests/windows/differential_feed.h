/*
 * The feed of the differential test: one fixed sequence of calls that the
 * Windows test host runs against the DLL in real windows and the Linux
 * reference runs against the shared library in surface windows. Both dump
 * what reached each window's client area at the same checkpoints; the
 * dumps must be byte-identical.
 */
#ifndef DIFFERENTIAL_FEED_H
#define DIFFERENTIAL_FEED_H

#include <stddef.h>
#include <stdint.h>

#include "spectrum_analyzer.h"

#define FEED_SPECTRUM_WIDTH 200
#define FEED_SPECTRUM_HEIGHT 100
#define FEED_LEVEL_WIDTH 200
#define FEED_LEVEL_HEIGHT 60
/* What the host paints its windows with before the analyzer draws. */
#define FEED_HOST_COLOUR 0x00FFFF

typedef struct FeedHost {
  HWND spectrum;
  HWND level;
  SpectrumAnalyzer* (SPECTRUM_ANALYZER_CALL *create)(int32_t, HWND, HWND);
  void (SPECTRUM_ANALYZER_CALL *destroy)(SpectrumAnalyzer*);
  void (SPECTRUM_ANALYZER_CALL *refresh)(SpectrumAnalyzer*);
  void (SPECTRUM_ANALYZER_CALL *update)(SpectrumAnalyzer*, const void*, int32_t, int32_t);
  /* Paints a window's whole client area in one colour. */
  void (*paint)(struct FeedHost* host, HWND window, uint32_t colour);
  /* Returns once the tick counter differs from its value at the last call. */
  void (*next_tick)(struct FeedHost* host);
  /* Writes both windows' client areas under the checkpoint's name; 0 on failure. */
  int (*dump)(struct FeedHost* host, const char* checkpoint);
  /* Makes and destroys a window of the given client size. */
  HWND (*make_window)(struct FeedHost* host, int width, int height);
  void (*destroy_window)(struct FeedHost* host, HWND window);
  void* context;
} FeedHost;

/* The pairs of tiny client sizes (spectrum, level) that the feed also
 * draws into, where the pictures' geometry degenerates. */
#define FEED_TINY_PAIRS 4
/* The frames repeated until they set the reference. */
#define FEED_REFERENCE_SETS 4

/* Runs the feed: 0 on success. speech holds 16-bit samples at 8 kHz. */
int RunDifferentialFeed(FeedHost* host, const int16_t* speech, size_t speech_count);

/* Writes one window's pixels (0x00BBGGRR, row-major) as a dump file:
 * width and height as 32-bit little-endian values, then the pixels. */
int WriteDump(const char* path, const uint32_t* pixels, int width, int height);

#endif
