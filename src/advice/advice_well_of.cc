// AdviceWellOf: a well record's rate, plunger and rods' stretch.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tervolin/advice.h"

namespace tervolin {

// Carries over the rate and plunger that are finite and above zero, and adds up each rod section's
// length / (modulus x area) as the string's stretch per newton.
AdviceWell AdviceWellOf(const JingParam& p) {
  AdviceWell w;
  if (std::isfinite(p.n) && p.n > 0) w.strokes_per_minute = p.n;
  if (std::isfinite(p.Dp) && p.Dp > 0) w.plunger_diameter_m = p.Dp;
  const float lengths[3] = {p.Gcd1, p.Gcd2, p.Gcd3}, diameters[3] = {p.Gzj1, p.Gzj2, p.Gzj3};
  if (p.gjs < 1 || p.gjs > 3) return w;
  double stretch = 0;
  for (int i = 0; i < p.gjs; ++i) {
    const double l = lengths[i], d = diameters[i];
    // One bad section drops the whole stretch, since a partial sum would understate it.
    if (!(l > 0) || !(d > 0) || !std::isfinite(l) || !std::isfinite(d)) return w;
    stretch += l / (kSteelModulusPa * std::numbers::pi / 4 * d * d);
  }
  if (std::isfinite(stretch)) w.rod_stretch_m_per_n = stretch;
  return w;
}

}  // namespace tervolin
