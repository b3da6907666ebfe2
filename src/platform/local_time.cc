/*
 * Formats the current local time with strftime in a fixed stack buffer.
 */
#include "platform/local_time.h"

#include <ctime>

namespace tervolin {

std::string FormatLocalTime(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[128];
  // Returns 0 when the text and its terminator exceed the 128 bytes, and the result is then an
  // empty string.
  const size_t n = std::strftime(buffer, sizeof buffer, format, &local);
  return std::string(buffer, n);
}

}  // namespace tervolin
