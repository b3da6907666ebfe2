// PNG encoding of a Cairo image surface, tuned for drawings: thin lines and
// text on a flat white ground compress well with a quick filter and a fast
// deflate level, at a small fraction of the time of Cairo's own writer.
#ifndef TERVOLIN_RENDER_PNG_ENCODE_H_
#define TERVOLIN_RENDER_PNG_ENCODE_H_

#include <cairo.h>

#include <string>

#include "tervolin/status.h"

namespace tervolin {

// Appends the PNG of surface (CAIRO_FORMAT_RGB24, flushed) to out as
// 8-bit RGB. Fails only when libpng does.
Status EncodePng(cairo_surface_t* surface, std::string& out);

}  // namespace tervolin

#endif  // TERVOLIN_RENDER_PNG_ENCODE_H_
