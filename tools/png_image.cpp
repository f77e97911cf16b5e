/*
 * Writes 0x00BBGGRR pixels as 8-bit RGB PNG files and reads PNG files back into the same layout.
 * WritePng opens an AtomicFile, passes it to EncodePng and commits it only after the encoding
 * succeeded; a caller with its own open file can use EncodePng directly. Errors inside libpng,
 * failed writes included, jump back to the setjmp in Encode, which turns them into false. Reading
 * uses libpng's simplified interface and needs no jump handling here.
 */
#include "tools/png_image.h"

#include <png.h>

#include "tools/atomic_file.h"

#include <csetjmp>
#include <vector>

namespace {

// Callers may pass a null error string when they need only the result.
void Fail(std::string* error, const std::string& message) {
  if (error != nullptr) {
    *error = message;
  }
}

// libpng's output into the atomic file; a failed write ends the encoding.
void WriteToFile(png_structp png, png_bytep data, png_size_t size) {
  auto* file = static_cast<AtomicFile*>(png_get_io_ptr(png));
  if (!file->Write(data, size)) {
    // Does not return: png_error calls StopQuietly, which jumps back into Encode. EncodePng then
    // takes the reason from the file.
    png_error(png, "write failed");
  }
}

// Must be passed even though it does nothing, because with a null flush function libpng falls back
// to one that treats the I/O pointer as a FILE*.
void FlushNothing(png_structp) {}

// libpng's own handlers print to standard error; the writer reports its
// failures itself, in one line.
[[noreturn]] void StopQuietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

// Encodes the pixels into the file; false when libpng gave up.
bool Encode(AtomicFile& file, const std::uint32_t* pixels, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, StopQuietly, IgnoreWarning);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  // A failed first creation leaves info null as well, so this one test covers both.
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Built before setjmp, so that a jump back lands where the vector already exists and is
  // destroyed normally on return.
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  // Zero on the first pass; an error in any libpng call below comes back here with 1, and both
  // structures are freed.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &file, WriteToFile, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Pixel 0x00FF8000 is written as the bytes 00, 80, FF; the top byte is ignored.
      const std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + x];
      row[3 * static_cast<std::size_t>(x)] = static_cast<png_byte>(pixel & 0xFF);               // red
      row[3 * static_cast<std::size_t>(x) + 1] = static_cast<png_byte>((pixel >> 8) & 0xFF);   // green
      row[3 * static_cast<std::size_t>(x) + 2] = static_cast<png_byte>((pixel >> 16) & 0xFF);  // blue
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// Neither opens nor commits the file; both are left to the caller. The file's own error is
// preferred to the general message, since it says why a write failed.
bool EncodePng(AtomicFile& file, const std::uint32_t* pixels, int width, int height, std::string* error) {
  if (pixels == nullptr || width <= 0 || height <= 0) {
    Fail(error, "an empty picture cannot be written as PNG");
    return false;
  }
  if (!Encode(file, pixels, width, height)) {
    Fail(error, file.error().empty() ? file.path() + ": the PNG encoder failed" : file.error());
    return false;
  }
  return true;
}

bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height,
              std::string* error) {
  AtomicFile file(path);
  // For an empty picture the open is skipped, so that EncodePng rejects it before a file is
  // touched.
  if (pixels != nullptr && width > 0 && height > 0 && !file.Open()) {
    Fail(error, file.error());
    return false;
  }
  if (!EncodePng(file, pixels, width, height, error)) {
    return false;
  }
  // Reached only when the whole picture has been encoded, so a partial one is not committed.
  if (!file.Commit()) {
    Fail(error, file.error());
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, std::vector<std::uint32_t>* pixels, int* width, int* height) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    return false;
  }
  // Makes libpng convert the file's pixels to 8-bit RGB whatever their stored form. It has to be
  // set before PNG_IMAGE_SIZE, which works out the buffer size from the format.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows without gaps, which the flat index below relies on.
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return false;
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  pixels->resize(static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height));
  // Reverses the byte split in Encode: 00, 80, FF becomes 0x00FF8000. The outputs are written only
  // from here on, so a failed read leaves them as they were.
  for (std::size_t i = 0; i < pixels->size(); ++i) {
    (*pixels)[i] = rgb[3 * i] | (rgb[3 * i + 1] << 8) | (static_cast<std::uint32_t>(rgb[3 * i + 2]) << 16);
  }
  return true;
}
