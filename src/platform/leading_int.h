// The "leading decimal integer" rule the configuration and database texts
// use: optional leading blanks, an optional sign, then digits up to the
// first other character; no digits gives 0. Values beyond int saturate.
#ifndef TERVOLIN_PLATFORM_LEADING_INT_H_
#define TERVOLIN_PLATFORM_LEADING_INT_H_

#include <string_view>

namespace tervolin {

int LeadingInt(std::string_view text);

}  // namespace tervolin

#endif  // TERVOLIN_PLATFORM_LEADING_INT_H_
