// A small copy of a report picture, for the index to show in its table:
// the drawn picture scaled down with Cairo's smoothing filter to a fixed
// width, its height in proportion.
#pragma once

#include <cairo.h>

#include <string>

class AtomicFile;

constexpr int kThumbnailWidth = 240;

// Encodes the thumbnail of a drawn picture into an open atomic file, which
// the caller commits. False with "PATH: reason" in *error.
bool EncodeThumbnail(AtomicFile& file, cairo_surface_t* picture, std::string* error);
