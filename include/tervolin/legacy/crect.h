// CRect: a rectangle of the host's drawing surface, y growing downward.
#ifndef TERVOLIN_LEGACY_CRECT_H_
#define TERVOLIN_LEGACY_CRECT_H_

#include <cstdint>

struct CRect {
  int32_t left = 0;    // x of the left edge, device units
  int32_t top = 0;     // y of the top edge
  int32_t right = 0;   // x just past the right edge
  int32_t bottom = 0;  // y just past the bottom edge

  CRect() = default;
  CRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

#endif  // TERVOLIN_LEGACY_CRECT_H_
