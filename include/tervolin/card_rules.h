// Rules of a card the library owns, for every application that reads
// cards back: when a card counts as analysed, and the test-time texts of
// its rows. Reentrant.
#ifndef TERVOLIN_CARD_RULES_H_
#define TERVOLIN_CARD_RULES_H_

#include <string>
#include <string_view>

#include "tervolin/legacy/records.h"
#include "tervolin/status.h"
#include "tervolin/visibility.h"

namespace tervolin {

// A card whose llcl (theoretical production, m3/d) is at or below this
// carries no analysis. Stored figures have two decimals, so the mark
// separates 0 from the rest.
inline constexpr double kAnalysedMark = 1e-07;

// Whether the card carries an analysis: llcl above kAnalysedMark and llcl
// and cl finite numbers. The rule GTCL_DLL uses to decide that a card it
// was handed needs no analysis.
TERVOLIN_EXPORT bool IsAnalysed(const Figure& card);

// A card's pump efficiency bx, as the analysis stores it: its production
// cl over its theoretical production llcl (the quotient taken in double,
// then rounded to float), 0 when llcl is not above 0 or the quotient is
// not a finite number.
TERVOLIN_EXPORT float PumpEfficiency(float llcl, float cl);

// The SQL condition that keeps the stored cards without an analysis, on
// the named llcl column: "<column> <= 1e-07".
TERVOLIN_EXPORT std::string NotAnalysedCondition(std::string_view llcl_column);

// What a time text may be, and what a bare day or minute stands for.
enum class TimeForm {
  kMoment,    // "YYYY-MM-DD HH:MM:SS" only: it names one card
  kFromStart, // also "YYYY-MM-DD" (its 00:00:00) and "YYYY-MM-DD HH:MM" (:00)
  kToEnd,     // also "YYYY-MM-DD" (its 23:59:59) and "YYYY-MM-DD HH:MM" (:59)
};

// A time someone typed, as the padded text the card tables store
// ("2026-12-01 08:00:00"); a 'T' may stand for the blank. It must be a
// real calendar moment in 2000..2099, the years a packet's time can hold.
// Fails with kInvalidArgument and a message that quotes the text (its
// first 40 bytes): not of the form, outside 2000..2099, not a real moment.
TERVOLIN_EXPORT Result<std::string> ParseCardTime(std::string_view text, TimeForm form);

}  // namespace tervolin

#endif  // TERVOLIN_CARD_RULES_H_
