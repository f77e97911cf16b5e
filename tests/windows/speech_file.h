/* Reading the speech fixture: 16-bit little-endian samples, no header. */
#ifndef SPEECH_FILE_H
#define SPEECH_FILE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

/* The samples of the file, malloc'ed, or null. */
static int16_t* ReadSpeech(const char* path, size_t* count) {
  FILE* file = fopen(path, "rb");
  long size;
  unsigned char* bytes;
  int16_t* samples;
  size_t i;
  /* The tests run left to right, and size is set on the way. Asking for at least 2 bytes rejects
     both an ftell error (-1) and a file too short for one sample. */
  if (file == NULL || fseek(file, 0, SEEK_END) != 0 || (size = ftell(file)) < 2 || fseek(file, 0, SEEK_SET) != 0) {
    if (file != NULL) {
      fclose(file);
    }
    return NULL;
  }
  bytes = (unsigned char*)malloc((size_t)size);
  samples = (int16_t*)malloc((size_t)size);
  /* free accepts null, so one cleanup path serves whichever step failed. */
  if (bytes == NULL || samples == NULL || fread(bytes, 1, (size_t)size, file) != (size_t)size) {
    free(bytes);
    free(samples);
    fclose(file);
    return NULL;
  }
  fclose(file);
  *count = (size_t)size / 2;
  for (i = 0; i < *count; ++i) {
    /* Joining bytes by hand gives the same value on any byte order: 0x34 0x12 becomes 0x1234. An
       odd last byte is dropped, so 5 bytes give 2 samples. */
    samples[i] = (int16_t)(uint16_t)(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  free(bytes);
  return samples;
}

#endif
