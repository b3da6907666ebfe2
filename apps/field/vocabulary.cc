// Rounded and RoundedText.
#include "field/vocabulary.h"

#include <cmath>
#include <cstdio>

namespace tervolin::app::vocab {

// Rounds figures for machine output, as a number or as text through the same rounding; -0.004 at
// two decimals rounds to -0, which is turned into 0.
double Rounded(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  const double scale = std::pow(10.0, decimals);
  const double r = std::round(value * scale) / scale;
  return r == 0 ? 0.0 : r;
}

std::string RoundedText(double value, int decimals) {
  if (!std::isfinite(value)) return {};
  char text[64];
  int n = std::snprintf(text, sizeof text, "%.*f", decimals, Rounded(value, decimals));
  if (n <= 0 || n >= static_cast<int>(sizeof text)) return {};
  // Zeros are cut only behind a point, so 100 at no decimals stays 100, while 2.00 becomes 2.
  if (std::string(text, static_cast<size_t>(n)).find('.') != std::string::npos) {
    while (n > 1 && text[n - 1] == '0') --n;
    if (text[n - 1] == '.') --n;
  }
  return std::string(text, static_cast<size_t>(n));
}

}  // namespace tervolin::app::vocab
