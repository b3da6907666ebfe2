// A card's time as the tables write it.
#ifndef TERVOLIN_IMPORT_CARD_TIME_H_
#define TERVOLIN_IMPORT_CARD_TIME_H_

#include <optional>
#include <string>
#include <string_view>

namespace tervolin::import {

struct CardTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "yyyy-mm-dd hh:mm[:ss]" with '-', '/' or '.' between the date's parts,
// 'T' or blanks before the time, fractions of a second and a zone suffix
// ("Z", "+03:00") dropped (the wall clock as written is the card's time);
// or "dd.mm.yyyy hh:mm[:ss]". A date alone is midnight. Nothing for other
// text or a moment outside 2000..2099.
std::optional<CardTime> ParseCardTime(std::string_view text);

// "yyyy-mm-dd hh:mm:ss".
std::string FormatCardTime(const CardTime& t);

}  // namespace tervolin::import

#endif  // TERVOLIN_IMPORT_CARD_TIME_H_
