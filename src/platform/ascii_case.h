// Case-insensitive comparison of names the way the platform's lookups
// compare them: ASCII letters only, other bytes (GBK included) as they are.
#ifndef TERVOLIN_PLATFORM_ASCII_CASE_H_
#define TERVOLIN_PLATFORM_ASCII_CASE_H_

#include <string_view>

namespace tervolin {

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace tervolin

#endif  // TERVOLIN_PLATFORM_ASCII_CASE_H_
