// Whether a card's test time is a moment that exists: a real calendar day
// (no 31 April, no 29 February outside leap years, no month 0) and a real
// time of day, and whether it lies ahead of the host's clock, as a
// terminal whose clock ran wrong sends. Reentrant; no state. The legacy
// exports do not call these: they store the time a packet carries.
#ifndef TERVOLIN_CARD_TIME_H_
#define TERVOLIN_CARD_TIME_H_

#include <ctime>

#include "tervolin/legacy/records.h"
#include "tervolin/status.h"
#include "tervolin/visibility.h"

namespace tervolin {

// A test time in its parts, the year in full (a packet's year + 2000).
struct TestTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

TERVOLIN_EXPORT TestTime TestTimeOf(const GTDATA& packet);

// kInvalidArgument saying what is wrong ("2026-02-31 is not a day:
// February 2026 has 28 days") for a time that is not a real moment.
TERVOLIN_EXPORT Status CheckTestTime(const TestTime& time);

// Whether a real moment lies more than a day after `now` on the host's
// local clock (test times are the terminals' local times). Such a card is
// kept but is not the field's newest.
TERVOLIN_EXPORT bool IsAheadOfClock(const TestTime& time, std::time_t now);

}  // namespace tervolin

#endif  // TERVOLIN_CARD_TIME_H_
