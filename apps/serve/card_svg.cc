// CardSvg: a frame, five ticks a scale, the card as a closed polyline.
#include "card_svg.h"

#include <algorithm>
#include <cmath>

#include "html.h"

namespace tervolin::serve {
namespace {

struct Range {
  double lo = 0, hi = 1;
};

// A range from lo to hi widened to round steps, never empty.
Range Rounded(double lo, double hi) {
  if (!(hi > lo)) hi = lo + 1;
  const double step = std::pow(10.0, std::floor(std::log10((hi - lo) / 4)));
  return {std::floor(lo / step) * step, std::ceil(hi / step) * step};
}

}  // namespace

std::string CardSvg(const std::string& well, const CardDetail& card) {
  constexpr double kLeft = 60, kRight = 20, kTop = 36, kBottom = 44;
  constexpr double kW = kCardImageWidth - kLeft - kRight;
  constexpr double kH = kCardImageHeight - kTop - kBottom;
  double pmax = card.figures.stroke_m, lmin = 1e300, lmax = -1e300;
  for (const CardPoint2& p : card.surface) {
    pmax = std::max(pmax, p.position_m);
    lmin = std::min(lmin, p.load_kn);
    lmax = std::max(lmax, p.load_kn);
  }
  if (card.surface.empty()) lmin = 0, lmax = 1;
  const Range x = Rounded(0, pmax), y = Rounded(lmin, lmax);
  auto sx = [&](double v) { return kLeft + (v - x.lo) / (x.hi - x.lo) * kW; };
  auto sy = [&](double v) { return kTop + kH - (v - y.lo) / (y.hi - y.lo) * kH; };

  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    std::to_string(kCardImageWidth) + "\" height=\"" +
                    std::to_string(kCardImageHeight) + "\" viewBox=\"0 0 " +
                    std::to_string(kCardImageWidth) + " " + std::to_string(kCardImageHeight) +
                    "\" font-family=\"sans-serif\" font-size=\"12\">"
                    "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>";
  svg += "<text x=\"" + Fixed(kLeft, 0) + "\" y=\"22\" font-size=\"14\">" + HtmlEscape(well) +
         " \xC2\xB7 " + HtmlEscape(card.figures.time) + "</text>";
  for (int i = 0; i <= 4; ++i) {
    const double vx = x.lo + (x.hi - x.lo) * i / 4, vy = y.lo + (y.hi - y.lo) * i / 4;
    svg += "<line x1=\"" + Fixed(sx(vx), 1) + "\" y1=\"" + Fixed(kTop, 1) + "\" x2=\"" +
           Fixed(sx(vx), 1) + "\" y2=\"" + Fixed(kTop + kH, 1) + "\" stroke=\"#e4e4e4\"/>";
    svg += "<line x1=\"" + Fixed(kLeft, 1) + "\" y1=\"" + Fixed(sy(vy), 1) + "\" x2=\"" +
           Fixed(kLeft + kW, 1) + "\" y2=\"" + Fixed(sy(vy), 1) + "\" stroke=\"#e4e4e4\"/>";
    svg += "<text x=\"" + Fixed(sx(vx), 1) + "\" y=\"" + Fixed(kTop + kH + 16, 1) +
           "\" text-anchor=\"middle\">" + Fixed(vx, 2) + "</text>";
    svg += "<text x=\"" + Fixed(kLeft - 6, 1) + "\" y=\"" + Fixed(sy(vy) + 4, 1) +
           "\" text-anchor=\"end\">" + Fixed(vy, 1) + "</text>";
  }
  svg += "<rect x=\"" + Fixed(kLeft, 1) + "\" y=\"" + Fixed(kTop, 1) + "\" width=\"" +
         Fixed(kW, 1) + "\" height=\"" + Fixed(kH, 1) + "\" fill=\"none\" stroke=\"#555\"/>";
  svg += "<text x=\"" + Fixed(kLeft + kW / 2, 1) + "\" y=\"" + Fixed(kCardImageHeight - 8, 1) +
         "\" text-anchor=\"middle\">position, m</text>";
  svg += "<text transform=\"translate(14 " + Fixed(kTop + kH / 2, 1) +
         ") rotate(-90)\" text-anchor=\"middle\">load, kN</text>";
  if (!card.surface.empty()) {
    svg +=
        "<polygon fill=\"rgba(31,119,180,0.08)\" stroke=\"#1f77b4\" stroke-width=\"2\" "
        "points=\"";
    for (const CardPoint2& p : card.surface) {
      svg += Fixed(sx(p.position_m), 1) + "," + Fixed(sy(p.load_kn), 1) + " ";
    }
    svg += "\"/>";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace tervolin::serve
