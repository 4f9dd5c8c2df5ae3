// Encoders of the raster exports: a cairo RGB image to JPEG or TIFF bytes.
#pragma once

#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace plat::agx::detail {

bool encodeJpeg(cairo_surface_t* surface, std::string& bytes);
bool encodeTiff(cairo_surface_t* surface, std::string& bytes);

}  // namespace plat::agx::detail
