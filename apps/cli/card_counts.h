#pragma once

// The counts ingest and import keep of the cards they store, and the one
// rule that turns a stored card's report into them.

#include <cstddef>
#include <string>

namespace tervolin::app {

struct CardReport;

struct CardCounts {
  size_t cards = 0, analysed = 0, stored = 0, already = 0, refused = 0, failed = 0;
  size_t conflicts = 0;  // not stored: another card holds its well and time
  size_t replaced = 0;   // stored in place of another card (counted stored too)
};

// Counts a card that was tried (its report has no refusal): analysed, and
// what storing it came to. Returns the result its line shows.
std::string CountTried(const CardReport& report, CardCounts& counts);

}  // namespace tervolin::app
