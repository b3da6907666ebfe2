// The times users type, checked before they reach a statement.
#ifndef TERVOLIN_APPS_FIELD_USER_TIME_H_
#define TERVOLIN_APPS_FIELD_USER_TIME_H_

#include <string>
#include <string_view>

#include "tervolin/status.h"

namespace tervolin::app {

// A user's time: "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]" (a 'T' may stand
// for the blank), a real calendar moment in 2000..2099, as the padded
// text the card tables store ("2026-12-01 08:00:00"). A bare date is the
// start of that day, or its end (23:59:59) when end_of_day is set.
Result<std::string> ParseUserTime(std::string_view text, bool end_of_day);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_USER_TIME_H_
