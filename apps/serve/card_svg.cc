// CardSvg: a frame, five ticks a scale, the card as a closed polyline.
#include "card_svg.h"

#include <algorithm>
#include <cmath>

#include "html.h"

namespace tervolin::serve {
namespace {

// Draws a surface card as one SVG text. Rounded widens the extremes of position and load into
// scales that begin and end on a tick; CardSvg maps metres and kilonewtons to pixels with them,
// then writes grid, frame, axis titles and last the card, so that the curve lies over the grid. A
// card without points still gets its scales and frame.
struct Range {
  double lo = 0, hi = 1;
  int divisions = 4;
};

// A range from lo to hi with a little room, cut into at most seven
// divisions of 1, 2, 2.5 or 5 x 10^k so that the scale reads well; never
// empty. A bound at
// zero (positions) stays at zero.
Range Rounded(double lo, double hi) {
  // A constant load would give a range of zero width, and later a division by zero; 30 to 30
  // becomes 30 to 31.
  if (!(hi > lo)) hi = lo + 1;
  const double room = (hi - lo) * 0.04;
  if (lo != 0) lo -= room;
  hi += room;
  // For 0 to 3 the room makes hi 3.12, and a quarter of that, 0.78, gives a unit of 0.1. Steps of
  // 0.1, 0.2 and 0.25 need 32, 16 and 13 divisions; 0.5 needs 7, so the scale is 0 to 3.5.
  const double unit = std::pow(10.0, std::floor(std::log10((hi - lo) / 4)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0, 20.0}) {
    const double step = unit * m, first = std::floor(lo / step) * step;
    // The 1e-9 stops a rounding error from adding an empty division when hi falls on a step.
    const int n = static_cast<int>(std::ceil((hi - first) / step - 1e-9));
    if (n <= 7) return {first, first + n * step, std::max(n, 1)};
  }
  return {lo, hi, 4};
}

}  // namespace

std::string CardSvg(const std::string& well, const CardDetail& card) {
  constexpr double kLeft = 60, kRight = 20, kTop = 36, kBottom = 44;
  constexpr double kW = kCardImageWidth - kLeft - kRight;
  constexpr double kH = kCardImageHeight - kTop - kBottom;
  // Starting from the stroke keeps the whole stroke on the scale even if the points stop short of
  // it.
  double pmax = card.figures.stroke_m, lmin = 1e300, lmax = -1e300;
  for (const CardPoint2& p : card.surface) {
    pmax = std::max(pmax, p.position_m);
    lmin = std::min(lmin, p.load_kn);
    lmax = std::max(lmax, p.load_kn);
  }
  // Without points the bounds would still be the huge starting values, the wrong way round.
  if (card.surface.empty()) lmin = 0, lmax = 1;
  const Range x = Rounded(0, pmax), y = Rounded(lmin, lmax);
  auto sx = [&](double v) { return kLeft + (v - x.lo) / (x.hi - x.lo) * kW; };
  // SVG's y grows downwards, so the lowest load lands at 356 and the highest at 36.
  auto sy = [&](double v) { return kTop + kH - (v - y.lo) / (y.hi - y.lo) * kH; };

  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    std::to_string(kCardImageWidth) + "\" height=\"" +
                    std::to_string(kCardImageHeight) + "\" viewBox=\"0 0 " +
                    std::to_string(kCardImageWidth) + " " + std::to_string(kCardImageHeight) +
                    "\" font-family=\"sans-serif\" font-size=\"12\">"
                    "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>";
  svg += "<text x=\"" + Fixed(kLeft, 0) + "\" y=\"22\" font-size=\"14\">" + HtmlEscape(well) +
         " \xC2\xB7 " + HtmlEscape(card.figures.time) + "</text>";
  // Inclusive, as n divisions have n + 1 lines.
  for (int i = 0; i <= x.divisions; ++i) {
    const double v = x.lo + (x.hi - x.lo) * i / x.divisions;
    svg += "<line x1=\"" + Fixed(sx(v), 1) + "\" y1=\"" + Fixed(kTop, 1) + "\" x2=\"" +
           Fixed(sx(v), 1) + "\" y2=\"" + Fixed(kTop + kH, 1) + "\" stroke=\"#e4e4e4\"/>";
    svg += "<text x=\"" + Fixed(sx(v), 1) + "\" y=\"" + Fixed(kTop + kH + 16, 1) +
           "\" text-anchor=\"middle\">" + Fixed(v, 2) + "</text>";
  }
  for (int i = 0; i <= y.divisions; ++i) {
    const double v = y.lo + (y.hi - y.lo) * i / y.divisions;
    svg += "<line x1=\"" + Fixed(kLeft, 1) + "\" y1=\"" + Fixed(sy(v), 1) + "\" x2=\"" +
           Fixed(kLeft + kW, 1) + "\" y2=\"" + Fixed(sy(v), 1) + "\" stroke=\"#e4e4e4\"/>";
    // The 4 lowers the text's baseline so that the figure sits about centred on its line.
    svg += "<text x=\"" + Fixed(kLeft - 6, 1) + "\" y=\"" + Fixed(sy(v) + 4, 1) +
           "\" text-anchor=\"end\">" + Fixed(v, 1) + "</text>";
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
    // A polygon joins its last point to the first, so the outline closes without repeating a
    // point.
    for (const CardPoint2& p : card.surface) {
      svg += Fixed(sx(p.position_m), 1) + "," + Fixed(sy(p.load_kn), 1) + " ";
    }
    svg += "\"/>";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace tervolin::serve
