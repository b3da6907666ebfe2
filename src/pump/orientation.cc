/*
 * Finds a loop's direction from its signed area, summed edge by edge with the last point joined to
 * the first, and turns a card's points round.
 */
#include "orientation.h"

#include <algorithm>
#include <cmath>

namespace tervolin::pump {

bool CounterClockwise(const std::vector<double>& position, const std::vector<double>& load) {
  const size_t n = std::min(position.size(), load.size());
  if (n < 3) return false;
  double twice = 0;
  for (size_t k = 0; k < n; ++k) {
    const size_t j = k + 1 < n ? k + 1 : 0;
    twice += position[k] * load[j] - position[j] * load[k];
  }
  const auto [plo, phi] = std::minmax_element(position.begin(), position.begin() + n);
  const auto [llo, lhi] = std::minmax_element(load.begin(), load.begin() + n);
  const double box = (*phi - *plo) * (*lhi - *llo);
  // Without the finite check an overflow to infinity would pass as counter-clockwise.
  return std::isfinite(twice) && twice / 2 > 0.01 * box;
}

PumpCardInput Reversed(const PumpCardInput& in) {
  PumpCardInput out = in;
  std::reverse(out.position_m.begin(), out.position_m.end());
  std::reverse(out.load_n.begin(), out.load_n.end());
  const size_t n = in.time_s.size();
  if (n > 0) {
    const double span = in.time_s.front() + in.time_s.back();
    // Reads from the untouched input, since out is being overwritten: times 0, 1, 3 become 0, 2,
    // 3.
    for (size_t k = 0; k < n; ++k) out.time_s[k] = span - in.time_s[n - 1 - k];
  }
  return out;
}

}  // namespace tervolin::pump
