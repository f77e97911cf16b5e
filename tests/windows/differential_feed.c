#include "differential_feed.h"

#include <stdio.h>
#include <stdlib.h>

/* Block sizes that cut frames at awkward places; 16-bit blocks are whole
 * samples. */
static const int kAwkward[] = {1, 159, 77, 333, 2, 1001};

/* Feeds count samples as one frame's worth of blocks, companded or not;
 * the frame completes with the last block. */
static void FeedFrame(FeedHost* host, SpectrumAnalyzer* analyzer, const int16_t* samples, int count,
                      int companded, const unsigned char* mu_bytes) {
  unsigned char bytes[2 * 512];
  int i;
  int at = 0;
  int block = 0;
  for (i = 0; i < count; ++i) {
    if (companded) {
      bytes[i] = mu_bytes[i];
    } else {
      bytes[2 * i] = (unsigned char)((uint16_t)samples[i] & 0xFF);
      bytes[2 * i + 1] = (unsigned char)((uint16_t)samples[i] >> 8);
    }
  }
  host->next_tick(host);
  while (at < count) {
    int size = kAwkward[block++ % 6];
    if (size > count - at) {
      size = count - at;
    }
    if (companded) {
      host->update(analyzer, bytes + at, size, 1);
    } else {
      host->update(analyzer, bytes + 2 * at, 2 * size, 0);
    }
    at += size;
  }
}

/* A companded byte of roughly the sample's size and sign; the feed needs
 * bytes of every range, not the nearest ones. */
static unsigned char SomeByte(int16_t sample) {
  int magnitude = sample < 0 ? -sample : sample;
  int level = magnitude >> 8; /* 0 .. 128 */
  int byte = 127 - (level > 127 ? 127 : level);
  return (unsigned char)(sample < 0 ? byte : byte + 128);
}

/* Windows so small that the inner rectangle is one pixel, or a line, or
 * nothing at all: fourteen frames each, the last four of them drawn. */
static int RunTinyWindows(FeedHost* host, const int16_t* speech, size_t speech_count) {
  static const int kSizes[FEED_TINY_PAIRS][4] = {{1, 1, 2, 2}, {3, 3, 3, 4}, {4, 7, 7, 4}, {12, 5, 2, 9}};
  HWND spectrum = host->spectrum;
  HWND level = host->level;
  int pair;
  int ok = 1;
  for (pair = 0; pair < FEED_TINY_PAIRS && ok; ++pair) {
    SpectrumAnalyzer* analyzer;
    int16_t frame[512];
    unsigned char mu[512];
    char name[32];
    int f;
    int i;
    host->spectrum = host->make_window(host, kSizes[pair][0], kSizes[pair][1]);
    host->level = host->make_window(host, kSizes[pair][2], kSizes[pair][3]);
    host->paint(host, host->spectrum, FEED_HOST_COLOUR);
    host->paint(host, host->level, FEED_HOST_COLOUR);
    analyzer = host->create(1, host->spectrum, host->level);
    ok = analyzer != NULL;
    for (f = 0; f < 14 && ok; ++f) {
      for (i = 0; i < 512; ++i) {
        frame[i] = speech[(size_t)(pair * 20000 + f * 512 + i) % speech_count];
        mu[i] = SomeByte(frame[i]);
      }
      FeedFrame(host, analyzer, frame, 512, f % 2, mu);
    }
    snprintf(name, sizeof name, "tiny%d", pair);
    ok = ok && host->dump(host, name);
    host->destroy(analyzer);
    host->destroy_window(host, host->spectrum);
    host->destroy_window(host, host->level);
  }
  host->spectrum = spectrum;
  host->level = level;
  return ok ? 0 : 1;
}

/* Frames fed over and over until one of their bands is the reference
 * itself: the bar of that band is then the full height exactly when
 * value / reference is exactly 1 on the scale, which one bit of a logarithm
 * decides. Four such frames, each repeated twelve times on a fresh
 * analyzer, in alternating forms. */
static int RunReferenceFrames(FeedHost* host, const int16_t* speech, size_t speech_count) {
  int set;
  int ok = 1;
  for (set = 0; set < FEED_REFERENCE_SETS && ok; ++set) {
    SpectrumAnalyzer* analyzer;
    int16_t frame[512];
    unsigned char mu[512];
    char name[32];
    int f;
    int i;
    host->paint(host, host->spectrum, FEED_HOST_COLOUR);
    host->paint(host, host->level, FEED_HOST_COLOUR);
    analyzer = host->create(1, host->spectrum, host->level);
    if (analyzer == NULL) {
      return 1;
    }
    for (i = 0; i < 512; ++i) {
      frame[i] = speech[(size_t)(7919 * (set + 1) + i) % speech_count];
      mu[i] = SomeByte(frame[i]);
    }
    for (f = 0; f < 12; ++f) {
      FeedFrame(host, analyzer, frame, 512, set % 2, mu);
    }
    snprintf(name, sizeof name, "reference%d", set);
    ok = host->dump(host, name);
    host->destroy(analyzer);
  }
  return ok ? 0 : 1;
}

int RunDifferentialFeed(FeedHost* host, const int16_t* speech, size_t speech_count) {
  SpectrumAnalyzer* analyzer;
  int16_t frame[512];
  unsigned char mu[512];
  int f;
  int i;
  size_t at = 0;

  host->paint(host, host->spectrum, FEED_HOST_COLOUR);
  host->paint(host, host->level, FEED_HOST_COLOUR);
  analyzer = host->create(1, host->spectrum, host->level);
  if (analyzer == NULL) {
    return 1;
  }
  host->refresh(analyzer);
  if (!host->dump(host, "created")) {
    return 1;
  }

  /* Ten frames of tones, frames 1, 5 and 9 clipping; the tenth is drawn.
   * The tones come from a rotation by additions and multiplications only,
   * which every IEEE machine rounds alike (a library sine need not). */
  for (f = 0; f < 10; ++f) {
    double step = 6.283185307179586 * (4 + 5 * f) / 512.0;
    double x = 2000.0 + 3000.0 * f;
    double y = 0.0;
    for (i = 0; i < 512; ++i) {
      double value = f % 4 == 1 ? 3.0 * y : y;
      frame[i] = (int16_t)(value > 32767.0 ? 32767 : value < -32768.0 ? -32768 : value);
      mu[i] = SomeByte(frame[i]);
      x = x - step * y;
      y = y + step * x;
    }
    FeedFrame(host, analyzer, frame, 512, f % 3 == 1, mu);
  }
  if (!host->dump(host, "tenth")) {
    return 1;
  }

  /* A hundred frames of speech, the forms alternating. */
  for (f = 0; f < 100; ++f) {
    for (i = 0; i < 512; ++i) {
      frame[i] = speech[at];
      mu[i] = SomeByte(frame[i]);
      at = (at + 1) % speech_count;
    }
    FeedFrame(host, analyzer, frame, 512, f % 2, mu);
  }
  if (!host->dump(host, "speech100")) {
    return 1;
  }
  host->refresh(analyzer);
  if (!host->dump(host, "refreshed")) {
    return 1;
  }
  host->destroy(analyzer);
  return RunReferenceFrames(host, speech, speech_count) || RunTinyWindows(host, speech, speech_count);
}

int WriteDump(const char* path, const uint32_t* pixels, int width, int height) {
  FILE* file = fopen(path, "wb");
  unsigned char header[8];
  int i;
  int ok;
  size_t count = (size_t)width * (size_t)height;
  unsigned char* bytes;
  if (file == NULL) {
    return 0;
  }
  for (i = 0; i < 4; ++i) {
    header[i] = (unsigned char)(((uint32_t)width >> (8 * i)) & 0xFF);
    header[4 + i] = (unsigned char)(((uint32_t)height >> (8 * i)) & 0xFF);
  }
  bytes = (unsigned char*)malloc(count * 4 + 1);
  if (bytes == NULL) {
    fclose(file);
    return 0;
  }
  for (i = 0; i < (int)count; ++i) {
    bytes[4 * i] = (unsigned char)(pixels[i] & 0xFF);
    bytes[4 * i + 1] = (unsigned char)((pixels[i] >> 8) & 0xFF);
    bytes[4 * i + 2] = (unsigned char)((pixels[i] >> 16) & 0xFF);
    bytes[4 * i + 3] = (unsigned char)((pixels[i] >> 24) & 0xFF);
  }
  ok = fwrite(header, 1, 8, file) == 8 && fwrite(bytes, 1, count * 4, file) == count * 4;
  free(bytes);
  return fclose(file) == 0 && ok;
}
