// The audio that spectrum-render feeds: read from a file or generated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AudioInput {
  std::string name;         // base name of the pictures
  std::string description;  // format, rate and channels, for the summary
  int sampleRate = 8000;
  bool companded = false;           // bytes are 8-bit companded samples
  std::vector<std::uint8_t> bytes;  // else 16-bit little-endian samples
};

// Reads a file whole: raw companded bytes when `companded`, otherwise
// through libsndfile, mixed to mono and converted to 16-bit. Returns false
// with a one-line reason for a missing, unreadable, empty, truncated or
// unrecognised file.
bool ReadAudioFile(const std::string& path, bool companded, AudioInput* input, std::string* error);

// Whether a path names raw companded audio by its extension (.ul).
bool HasCompandedExtension(const std::string& path);
