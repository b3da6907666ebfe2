// A card's time as other programs' exports write it. Its padded text, as
// the tables hold it, is PaddedTimeText (tervolin/card_time.h).
#ifndef TERVOLIN_IMPORT_EXPORT_TIME_H_
#define TERVOLIN_IMPORT_EXPORT_TIME_H_

#include <optional>
#include <string_view>

#include "tervolin/card_time.h"

namespace tervolin::import {

// "yyyy-mm-dd hh:mm[:ss]" with '-', '/' or '.' between the date's parts,
// 'T' or blanks before the time, fractions of a second and a zone suffix
// ("Z", "+03:00") dropped (the wall clock as written is the card's time);
// or "dd.mm.yyyy hh:mm[:ss]". A date alone is midnight. Nothing for other
// text or a moment outside 2000..2099.
std::optional<TestTime> ParseExportTime(std::string_view text);

}  // namespace tervolin::import

#endif  // TERVOLIN_IMPORT_EXPORT_TIME_H_
