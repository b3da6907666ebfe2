// A card's test time: its padded text (the form the card tables key rows
// by), whether its bytes may key a row, whether it is a moment that exists
// (a real calendar day, no 31 April, no 29 February outside leap years, no
// month 0, and a real time of day), and whether it lies ahead of the
// host's clock, as a terminal whose clock ran wrong sends. Reentrant; no
// state. The legacy exports use only the text and the range: they store
// the time a packet carries.
#ifndef TERVOLIN_CARD_TIME_H_
#define TERVOLIN_CARD_TIME_H_

#include <ctime>
#include <string>

#include "tervolin/legacy/records.h"
#include "tervolin/status.h"
#include "tervolin/visibility.h"

namespace tervolin {

// A test time in its parts, the year in full (a packet's year + 2000).
struct TestTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

TERVOLIN_EXPORT TestTime TestTimeOf(const GTDATA& packet);

// Whether the packet's time bytes may key a row: year byte at most 99,
// month 12, day 31, hour 23, minute and second 59 (no lower bound, no
// calendar: the tables have always taken such times).
TERVOLIN_EXPORT bool TimeInRange(const GTDATA& packet);

// "yyyy-mm-dd hh:mm:ss", every part two digits and the year four: the text
// of a card's test time as the card tables store it (a card's RQ).
TERVOLIN_EXPORT std::string PaddedTimeText(const TestTime& time);

// The padded text of a packet's time ("20yy-mm-dd hh:mm:ss"); a year byte
// above 99 follows the "20" whole.
TERVOLIN_EXPORT std::string PaddedTimeText(const GTDATA& packet);

// kInvalidArgument saying what is wrong ("2026-02-31 is not a day:
// February 2026 has 28 days") for a time that is not a real moment.
TERVOLIN_EXPORT Status CheckTestTime(const TestTime& time);

// Whether a real moment lies more than a day after `now` on the host's
// local clock (test times are the terminals' local times). Such a card is
// kept but is not the field's newest.
TERVOLIN_EXPORT bool IsAheadOfClock(const TestTime& time, std::time_t now);

}  // namespace tervolin

#endif  // TERVOLIN_CARD_TIME_H_
