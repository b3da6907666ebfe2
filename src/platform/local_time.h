// Local time as text, strftime-style.
#ifndef TERVOLIN_PLATFORM_LOCAL_TIME_H_
#define TERVOLIN_PLATFORM_LOCAL_TIME_H_

#include <string>

namespace tervolin {

// The current local time formatted with strftime's format.
std::string FormatLocalTime(const char* format);

}  // namespace tervolin

#endif  // TERVOLIN_PLATFORM_LOCAL_TIME_H_
