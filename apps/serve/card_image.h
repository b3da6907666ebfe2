// A card's picture as the library draws it on its picture-file surface, as
// PNG or SVG bytes: the surface and pump card (DrawPumpCardPlot), or
// GTVIEW_DLL's chart (caption, figures and the card).
#ifndef TERVOLIN_APPS_SERVE_CARD_IMAGE_H_
#define TERVOLIN_APPS_SERVE_CARD_IMAGE_H_

#include <functional>
#include <string>

#include "tervolin/image_dc.h"
#include "tervolin/records.h"
#include "tervolin/status.h"

namespace tervolin::serve {

constexpr int kCardImageWidth = 640;
constexpr int kCardImageHeight = 480;

// A picture drawn by draw inside (0, 0, kCardImageWidth, kCardImageHeight);
// ext is "png" or "svg". The surface writes a file, so this draws into a
// private temporary one and reads it back. Call with the library lock
// held when draw calls an export.
Result<std::string> DrawCardImage(const std::function<void(ImageDC&, CRect)>& draw,
                                  const std::string& ext);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_CARD_IMAGE_H_
