// The shoelace formula for the area a closed card encloses.
#ifndef TERVOLIN_PUMP_SHOELACE_H_
#define TERVOLIN_PUMP_SHOELACE_H_

#include <cstddef>

#include "pump/strokes.h"

namespace tervolin::pump {

// Twice the signed area of the closed polygon of n points whose point k is
// (x(k), y(k)), the last joined to the first: the sum of
// x(k) y(k+1) - x(k+1) y(k). Positive for points run counter-clockwise.
// Callers scale the coordinates first where a product could overflow.
template <typename X, typename Y>
double TwiceSignedArea(size_t n, X x, Y y) {
  double twice = 0;
  for (size_t k = 0; k < n; ++k) {
    const size_t j = NextPoint(k, n);
    twice += x(k) * y(j) - x(j) * y(k);
  }
  return twice;
}

}  // namespace tervolin::pump

#endif  // TERVOLIN_PUMP_SHOELACE_H_
