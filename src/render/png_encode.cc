// PNG encoding with libpng: xRGB pixels written as RGB rows, unfiltered,
// with the fastest deflate level.
#include "render/png_encode.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

namespace tervolin {
namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

void NoFlush(png_structp) {}

// Runs libpng's steps; returns false when libpng reported an error (it
// longjmps here). Kept free of C++ objects with destructors because of the
// longjmp; row holds 3 bytes per pixel.
bool Encode(png_structp png, png_infop info, cairo_surface_t* surface, unsigned char* row,
            std::string* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  png_set_write_fn(png, out, Append, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Measured on charts: no filter and the fastest deflate level give the
  // smallest files in the least time (a filter only adds work on a flat
  // white ground).
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // Cairo keeps each pixel as a native 32-bit xRGB word; libpng's own
    // transforms for it cost more than this loop.
    const auto* pixels =
        reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    unsigned char* o = row;
    for (int x = 0; x < width; ++x, o += 3) {
      o[0] = static_cast<unsigned char>(pixels[x] >> 16);
      o[1] = static_cast<unsigned char>(pixels[x] >> 8);
      o[2] = static_cast<unsigned char>(pixels[x]);
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

Status EncodePng(cairo_surface_t* surface, std::string& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return Status::Internal("cannot start a PNG encoder");
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return Status::Internal("cannot start a PNG encoder");
  }
  std::vector<unsigned char> row(static_cast<size_t>(cairo_image_surface_get_width(surface)) * 3);
  const bool ok = Encode(png, info, surface, row.data(), &out);
  png_destroy_write_struct(&png, &info);
  if (!ok) return Status::Internal("PNG encoding failed");
  return Status::Ok();
}

}  // namespace tervolin
