// The viewer's two pages, server-rendered HTML; every text from the
// database is escaped.
#ifndef TERVOLIN_APPS_SERVE_PAGES_H_
#define TERVOLIN_APPS_SERVE_PAGES_H_

#include <string>
#include <vector>

#include "serve/field_reader.h"
#include "serve/request_values.h"

namespace tervolin::serve {

// The wells in the order given (SortByAttention), with a text filter.
std::string WellsPage(const FieldSummary& field);

// What the well page shows: the selected card (when the period has one)
// and the cards of the period for the timeline and trends.
struct WellView {
  std::string well;
  Period period;
  std::vector<CardFigures> cards;
  bool truncated = false;
  const CardFigures* selected = nullptr;  // one of cards, or null
  std::string cards_json;                 // CardsJson of the same cards, for the page script
};
std::string WellPage(const WellView& view);

// The path of a well page, and of a card's image ("png" or "svg").
std::string WellPath(const std::string& well);
std::string CardImagePath(const std::string& well, const std::string& time, const char* ext);

// A card time as it is written in paths: the blank as 'T'.
std::string TimeInPath(const std::string& time);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_PAGES_H_
