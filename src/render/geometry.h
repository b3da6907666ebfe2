// Integer helpers for drawing coordinates. The host's rectangle and the
// cards' numbers come from outside, so sums are formed wide and brought
// back into the surface's 32-bit range instead of overflowing.
#ifndef TERVOLIN_RENDER_GEOMETRY_H_
#define TERVOLIN_RENDER_GEOMETRY_H_

#include <cmath>
#include <cstdint>
#include <limits>

namespace tervolin {

inline int32_t Clamp32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Float to integer toward zero, as a C cast does for values in range;
// beyond the range it saturates and NaN gives 0 (a C cast would be
// undefined there).
inline int32_t TruncToInt(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace tervolin

#endif  // TERVOLIN_RENDER_GEOMETRY_H_
