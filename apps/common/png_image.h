// Writing a window's pixels as a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes width x height pixels, row-major 0x00BBGGRR values as the window
// system keeps them, as an 8-bit RGB PNG file, whole or not at all (an
// earlier file of the name stays as it was on failure). Returns false and
// describes the failure in *error (when given), as "PATH: reason".
bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height,
              std::string* error = nullptr);

class AtomicFile;

// The same into an open atomic file, which the caller commits.
bool EncodePng(AtomicFile& file, const std::uint32_t* pixels, int width, int height, std::string* error = nullptr);

// The same for pixels of `stride` bytes a row in Cairo's order, 0x00RRGGBB.
bool EncodePngOfCairoPixels(AtomicFile& file, const std::uint8_t* rows, int stride, int width, int height,
                            std::string* error = nullptr);

// Reads an 8-bit RGB or RGBA PNG file back into 0x00BBGGRR pixels.
// Returns false for a missing or malformed file.
bool ReadPng(const std::string& path, std::vector<std::uint32_t>* pixels, int* width, int* height);
