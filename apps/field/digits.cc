// ReadNumber.
#include "field/digits.h"

namespace tervolin::app {

// Builds the value from the left, so "07" gives 0 * 10 + 7; *out stays unchanged on failure.
bool ReadNumber(std::string_view s, size_t at, size_t digits, int* out) {
  if (at + digits > s.size()) return false;
  int v = 0;
  for (size_t i = at; i < at + digits; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

}  // namespace tervolin::app
