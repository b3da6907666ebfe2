// The viewer's pages, server-rendered HTML; every text from the database
// is escaped.
#ifndef TERVOLIN_APPS_SERVE_PAGES_H_
#define TERVOLIN_APPS_SERVE_PAGES_H_

#include <string>
#include <vector>

#include "serve/events.h"
#include "serve/field_reader.h"
#include "serve/request_values.h"

namespace tervolin::serve {

// What the wells page shows beside the wells: the clock it was read at
// (for the banner of a field gone quiet) and the field's events.
struct FieldView {
  const FieldSummary* field = nullptr;  // wells in the order given (SortByAttention)
  std::string clock;                    // padded UTC time of the request
  std::vector<Event> events;
};

// The wells with their status counts (each a filter), the banner, the
// text filter and sorting (kept in the address by the page script), and
// the field's events.
std::string WellsPage(const FieldView& view);

// The wells list as CSV (one row per well, the columns of the page).
std::string WellsCsv(const FieldSummary& field);
// One CSV cell of a text: app::CsvCell, the rule the command's CSV
// follows too.
std::string CsvField(const std::string& text);

// What the well page shows: the selected card (when the period has one)
// and the cards of the period for the timeline and trends.
struct WellView {
  std::string well;
  Period period;
  std::string latest;  // the period the quick ranges end at
  std::vector<CardFigures> cards;
  bool truncated = false;
  const CardFigures* selected = nullptr;  // one of cards, or null
  std::string cards_json;                 // CardsJson of the same cards, for the page script
  std::vector<Event> events;
  // What was assumed of the well ("assumed: pump at 810 m, ..."), empty
  // when its every value was given.
  std::string assumed;
  std::string advice_html;  // the well's advice, a section (serve/today.h)
};
std::string WellPage(const WellView& view);

// An HTML page for a failed request: the status, the message, wells it
// may have meant, and ways back.
std::string ErrorPage(int status, const std::string& message,
                      const std::vector<std::string>& wells_meant = {});

// The path of a well page, and of a card's file ("png", "svg", "csv").
std::string WellPath(const std::string& well);
std::string CardImagePath(const std::string& well, const std::string& time, const char* ext);

// A card time as it is written in paths: the blank as 'T'.
std::string TimeInPath(const std::string& time);

// Figures as every page, picture and CSV of the viewer writes them.
std::string PercentText(double share);       // "57.8 %"
std::string ConfidenceText(double share);    // "0.56"
std::string ProductionText(double m3d);      // "38.13"

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_PAGES_H_
