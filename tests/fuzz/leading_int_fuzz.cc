// LeadingInt against the C runtime's base-10 conversion, saturated to int.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/leading_int.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = tervolin::fuzz::AsText(data, size);
  const int got = tervolin::LeadingInt(text);

  // strtoll stops at the first NUL, as LeadingInt stops at any non-digit.
  const std::string copy(text);
  errno = 0;
  const long long ref = std::strtoll(copy.c_str(), nullptr, 10);
  const int expected = ref > INT_MAX ? INT_MAX : ref < INT_MIN ? INT_MIN : static_cast<int>(ref);
  FUZZ_CHECK(got == expected, "text \"" + tervolin::fuzz::Escaped(text) + "\" got " +
                                  std::to_string(got) + " expected " + std::to_string(expected));
  return 0;
}
