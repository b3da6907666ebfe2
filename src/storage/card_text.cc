#include "storage/card_text.h"

#include <cmath>
#include <cstdint>

#include "storage/hex.h"

namespace tervolin {
namespace {

// Low 8 bits of x truncated toward zero (two's complement for negatives);
// a value without a whole part to keep gives 0.
uint8_t Low8(long double x) {
  if (!std::isfinite(x)) return 0;
  x = std::trunc(x);
  // Within int64 the low bits come straight from the integer (65536 is a
  // multiple of 256, so the remainder keeps them); fmod, a hundred times
  // slower, is for the values beyond.
  if (std::fabs(x) < 9.0e18L) return static_cast<uint8_t>(static_cast<int64_t>(x) & 0xFF);
  x = std::fmod(x, 65536.0L);
  return static_cast<uint8_t>(static_cast<int64_t>(x) & 0xFF);
}

// Low8 of hi + lo, a sum that is exact with |lo| at most half a unit in
// the last place of hi (as a product and its fma residual are). The
// double's own conversion truncates without the x87 control-word changes
// that long double truncation makes on every value, which some builds
// turned into most of a store's time.
uint8_t Low8(double hi, double lo) {
  if (!std::isfinite(hi)) return 0;
  // Beyond 2^52 a double's units are no longer fine enough to tell.
  if (std::fabs(hi) >= 4503599627370496.0) {
    return Low8(static_cast<long double>(hi) + static_cast<long double>(lo));
  }
  int64_t t = static_cast<int64_t>(hi);
  // A whole hi: the residual says on which side of it the sum lies. A
  // hi with a fraction is further than lo from any whole number.
  if (static_cast<double>(t) == hi) {
    if (lo < 0 && hi > 0) --t;
    if (lo > 0 && hi < 0) ++t;
  }
  return static_cast<uint8_t>(t & 0xFF);
}

}  // namespace

std::string EncodeCard(const Figure& card) {
  int n = card.PointCount;
  if (n > kMaxCardPoints) n = kMaxCardPoints;
  if (n < 1) return {};
  std::vector<uint8_t> bytes(4 * static_cast<size_t>(n));
  const double stroke = card.chongcheng;
  for (int i = 0; i < n; ++i) {
    // Exact in double: a float, and a float over 256.
    const double f = card.Points[i].F;
    bytes[2 * i] = Low8(f / 256, 0.0);
    bytes[2 * i + 1] = Low8(f, 0.0);
    // W x 1000 (34 bits) is exact; its product with the stroke (58 bits)
    // is hi + lo exactly, as the long double product it stands for.
    const double w = static_cast<double>(card.Points[i].W) * 1000;
    const double hi = w * stroke;
    const double lo = std::isfinite(hi) ? std::fma(w, stroke, -hi) : 0.0;
    bytes[2 * n + 2 * i] = Low8(hi / 256, lo / 256);
    bytes[2 * n + 2 * i + 1] = Low8(hi, lo);
  }
  std::string text;
  BytesToHex(bytes.data(), static_cast<int>(bytes.size()), &text);
  return text;
}

void DecodeCard(const std::vector<uint8_t>& bytes, int count, float chongcheng, CardPoint* points) {
  if (count <= 0) return;  // a negative count must not become a huge one
  auto at = [&bytes](size_t i) -> unsigned { return i < bytes.size() ? bytes[i] : 0u; };
  const size_t n = static_cast<size_t>(count);
  // Formed in extended precision, as the encoding forms V; only the quotient
  // is rounded to single precision. Rounding 1000 x stroke to a float first
  // would move many positions by one step of the last bit.
  const long double scale = 1000.0L * static_cast<long double>(chongcheng);
  for (size_t i = 0; i < n; ++i) {
    points[i].F = static_cast<float>(256 * at(2 * i) + at(2 * i + 1));
    const long double v = 256 * at(2 * n + 2 * i) + at(2 * n + 2 * i + 1);
    points[i].W = scale != 0 ? static_cast<float>(v / scale) : 0.0f;
  }
}

}  // namespace tervolin
