// The times users type: the library's one rule (tervolin/card_rules.h).
#ifndef TERVOLIN_APPS_FIELD_USER_TIME_H_
#define TERVOLIN_APPS_FIELD_USER_TIME_H_

#include <string>
#include <string_view>

#include "tervolin/card_rules.h"
#include "tervolin/status.h"

namespace tervolin::app {

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]" as ParseCardTime reads it: a
// bare date is the start of that day, or its end when end_of_day is set.
inline Result<std::string> ParseUserTime(std::string_view text, bool end_of_day) {
  return ParseCardTime(text, end_of_day ? TimeForm::kToEnd : TimeForm::kFromStart);
}

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_USER_TIME_H_
