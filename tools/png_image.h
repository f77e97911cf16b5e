// Writing a window's pixels as a PNG file.
#pragma once

#include <cstdint>
#include <string>

// Writes width x height pixels, row-major 0x00BBGGRR values as the window
// system keeps them, as an 8-bit RGB PNG file. Returns false and describes
// the failure in *error (when given) if the file cannot be written.
bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height,
              std::string* error = nullptr);
