// A card's picture as the library draws it: GTVIEW_DLL's chart (caption,
// figures and the card) on the library's picture-file surface, as PNG or
// SVG bytes.
#ifndef TERVOLIN_APPS_SERVE_CARD_IMAGE_H_
#define TERVOLIN_APPS_SERVE_CARD_IMAGE_H_

#include <string>

#include "tervolin/records.h"
#include "tervolin/status.h"

namespace tervolin::serve {

constexpr int kCardImageWidth = 640;
constexpr int kCardImageHeight = 480;

// The picture of the first card of list; ext is "png" or "svg". The
// surface writes a file, so this draws into a private temporary one and
// reads it back. Call with the library lock held (GTVIEW_DLL is an export).
Result<std::string> DrawCardImage(FigureS* list, const std::string& ext);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_CARD_IMAGE_H_
