// IsAnalysed, PumpEfficiency and ParseCardTime: the card rules of
// tervolin/card_rules.h.
#include "tervolin/card_rules.h"

#include <cmath>
#include <cstdio>

#include "platform/calendar.h"
#include "tervolin/card_time.h"

namespace tervolin {
namespace {

// The decimal number of exactly `digits` digits at s[at].
bool ReadNumber(std::string_view s, size_t at, size_t digits, int* out) {
  // The length test comes first so the loop cannot index past the end of s. On any failure *out
  // keeps its old value.
  if (s.size() < at + digits) return false;
  int value = 0;
  for (size_t i = at; i < at + digits; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  *out = value;
  return true;
}

}  // namespace

// A NaN or infinite llcl or cl counts as not analysed. The mark itself is excluded, because the
// comparison is strict.
bool IsAnalysed(const Figure& card) {
  return std::isfinite(card.llcl) && std::isfinite(card.cl) &&
         static_cast<double>(card.llcl) > kAnalysedMark;
}

// Gives cl / llcl, so cl 30 with llcl 40 yields 0.75. The negated test also catches a NaN llcl,
// and a quotient too large for a float becomes 0 instead of infinity.
float PumpEfficiency(float llcl, float cl) {
  if (!(llcl > 0)) return 0.0f;
  const float bx = static_cast<float>(static_cast<double>(cl) / llcl);
  return std::isfinite(bx) ? bx : 0.0f;
}

// Builds the SQL counterpart of the comparison in IsAnalysed: "<=" here complements ">" there, so
// both must change together.
std::string NotAnalysedCondition(std::string_view llcl_column) {
  char mark[32];
  std::snprintf(mark, sizeof mark, "%g", kAnalysedMark);
  return std::string(llcl_column) + " <= " + mark;
}

// The length selects the form: 10 characters are a date, 16 add hours and minutes, 19 add seconds.
// With kToEnd the missing parts take their latest value, so "2024-03-05" ends at 23:59:59 and
// "2024-03-05 07:30" at 07:30:59; otherwise they stay 0.
Result<std::string> ParseCardTime(std::string_view text, TimeForm form) {
  const std::string shown(text.substr(0, 40));
  const bool whole_only = form == TimeForm::kMoment;
  const bool to_end = form == TimeForm::kToEnd;
  const Status bad = Status::InvalidArgument(
      "the time '" + shown +
      (whole_only ? "' is not YYYY-MM-DD HH:MM:SS" : "' is not YYYY-MM-DD or YYYY-MM-DD HH:MM:SS"));
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (text.size() < 10 || !ReadNumber(text, 0, 4, &year) || text[4] != '-' ||
      !ReadNumber(text, 5, 2, &month) || text[7] != '-' || !ReadNumber(text, 8, 2, &day)) {
    return bad;
  }
  if (text.size() == 10) {
    if (whole_only) return bad;
    if (to_end) hour = 23, minute = 59, second = 59;
  } else {
    if (text.size() < 16 || (text[10] != ' ' && text[10] != 'T') ||
        !ReadNumber(text, 11, 2, &hour) || text[13] != ':' || !ReadNumber(text, 14, 2, &minute)) {
      return bad;
    }
    if (text.size() == 16) {
      if (whole_only) return bad;
      if (to_end) second = 59;
    } else if (text.size() != 19 || text[16] != ':' || !ReadNumber(text, 17, 2, &second)) {
      return bad;
    }
  }
  if (year < 2000 || year > 2099) {
    return Status::InvalidArgument("the time '" + shown +
                                   "' lies outside 2000..2099, which cards cannot hold");
  }
  // Until here only digits, separators and the year were checked, so "2023-02-30" gets this far.
  if (!IsRealMoment(year, month, day, hour, minute, second)) {
    return Status::InvalidArgument("the time '" + shown + "' is not a real moment");
  }
  return PaddedTimeText(TestTime{year, month, day, hour, minute, second});
}

}  // namespace tervolin
