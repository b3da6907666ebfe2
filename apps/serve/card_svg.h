// The card plot as SVG: load against position of the surface card, with
// scales and a caption. Texts are escaped here.
#ifndef TERVOLIN_APPS_SERVE_CARD_SVG_H_
#define TERVOLIN_APPS_SERVE_CARD_SVG_H_

#include <string>

#include "field_reader.h"

namespace tervolin::serve {

constexpr int kCardImageWidth = 640;
constexpr int kCardImageHeight = 400;

std::string CardSvg(const std::string& well, const CardDetail& card);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_CARD_SVG_H_
