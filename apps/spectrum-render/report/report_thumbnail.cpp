/*
 * Paints the finished picture, shrunk, onto a second Cairo image and passes that image's pixels to
 * the PNG encoder.
 */
#include "apps/spectrum-render/report/report_thumbnail.h"

#include <cairo.h>

#include <algorithm>

#include "apps/common/atomic_file.h"
#include "apps/common/png_image.h"

bool EncodeThumbnail(AtomicFile& file, cairo_surface_t* picture, std::string* error) {
  // Scaling one image into another draws no text: it needs no turn.
  const int width = cairo_image_surface_get_width(picture);
  const int height = cairo_image_surface_get_height(picture);
  const double scale = static_cast<double>(kThumbnailWidth) / std::max(width, 1);
  // A 1200 by 860 picture has scale 0.2 and comes out 172 high; a very flat one still keeps one
  // row.
  const int thumbHeight = std::max(1, static_cast<int>(height * scale + 0.5));
  cairo_surface_t* thumb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kThumbnailWidth, thumbHeight);
  cairo_t* cr = cairo_create(thumb);
  // Must precede setting the source, whose pattern is fixed to the matrix in force then.
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(thumb);
  const bool ok = EncodePngOfCairoPixels(file, cairo_image_surface_get_data(thumb), cairo_image_surface_get_stride(thumb),
                                         kThumbnailWidth, thumbHeight, error);
  // The encoder reads the surface's own memory, so it goes last.
  cairo_surface_destroy(thumb);
  return ok;
}
