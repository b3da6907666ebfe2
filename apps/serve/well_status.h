// A well's status over its recent cards, from the library's
// SummarizeWellCondition (tervolin/well_condition.h): the condition most
// of the well's confident calls of its last day show (ties to the more
// severe), how many, since when it has held, the last card's age, and
// "no_data" when the well has been silent for longer than its usual
// interval allows; a well whose cards have no pump card takes the words of
// its newest card ("not_analysed"). The wells page ranks and filters by
// it. Pure functions of their input.
#ifndef TERVOLIN_APPS_SERVE_WELL_STATUS_H_
#define TERVOLIN_APPS_SERVE_WELL_STATUS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tervolin::serve {

// One card of the window as the status needs it.
struct StatusCard {
  std::string time;       // padded "YYYY-MM-DD HH:MM:SS"
  std::string condition;  // a pump condition's stable name, or "analysed" / "not_analysed"
  std::optional<double> confidence;
};

struct StatusSettings {
  // The most cards read per well: the period is the last window_s before
  // the well's newest card, of at most this many cards.
  int window_cards = 48;
  int64_t window_s = 24 * 3600;
  // Silent (no_data) when the last card is older than the usual interval
  // (the median gap between the period's cards) plus this; a gap between
  // two cards longer than that is an event.
  int64_t silence_s = 3 * 3600;
  // A call counts when its confidence is at least this.
  double min_confidence = 0.5;
  // The usual interval of a well with a single card, for its events.
  int64_t default_interval_s = 3600;
  // The field's newest card older than this (against the clock) brings a
  // banner on the wells page.
  int64_t stale_field_s = 6 * 3600;
};

struct WellStatus {
  std::string status;    // the leading condition, "no_data" or "no_cards"
  int status_count = 0;  // confident calls of it in the period (0 for no_data)
  int window_cards = 0;  // cards in the period
  // Since when it has held (the first card of its unbroken run); the last
  // card for no_data; empty when the newest call is of another condition.
  std::string status_since;
  std::string last_card_time;  // empty without cards
  std::optional<int64_t> last_card_age_s;  // from `now`
  std::optional<double> confidence;        // mean of the period's confident calls of it
  std::optional<int64_t> usual_interval_s;
};

// The status of a well from its newest cards (time order, oldest first),
// as of now (a padded time: the field's newest card, so that a field read
// late ranks as it was).
WellStatus SummarizeWell(const std::vector<StatusCard>& cards, const std::string& now,
                         const StatusSettings& settings);

// Seconds since 1970 of a padded time read as UTC; nullopt when it is not
// one. TimeOf is the reverse.
std::optional<int64_t> SecondsOf(const std::string& padded_time);
std::string TimeOf(int64_t seconds);

// "2 d 4 h", "35 min", "12 s": an age for people.
std::string AgeText(int64_t seconds);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_WELL_STATUS_H_
