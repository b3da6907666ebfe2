// A well's status over its recent cards: the condition that leads the
// window (most frequent, ties to the more severe), how many of the
// window's cards had it and since when, the last card's age, and "no_data"
// when the well has been silent for longer than its usual interval allows.
// The wells page ranks and filters by it. Pure functions of their input.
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
  std::string condition;  // a name ConditionNamed knows
  std::optional<double> confidence;
};

struct StatusSettings {
  // The newest cards a status is taken over.
  int window_cards = 48;
  // Silent (no_data) when the last card is older than this many usual
  // intervals (the median gap between the window's cards).
  double silent_intervals = 3;
  // The usual interval of a well with a single card.
  int64_t default_interval_s = 3600;
  // The field's newest card older than this (against the clock) brings a
  // banner on the wells page.
  int64_t stale_field_s = 6 * 3600;
};

struct WellStatus {
  std::string status;    // the leading condition, "no_data" or "no_cards"
  int status_count = 0;  // cards of the window with it (0 for no_data)
  int window_cards = 0;  // cards in the window
  std::string status_since;    // its oldest card in the window; the last card for no_data
  std::string last_card_time;  // empty without cards
  std::optional<int64_t> last_card_age_s;  // from `now`
  std::optional<double> confidence;        // mean over the cards with the status
  std::optional<int64_t> usual_interval_s;
};

// The status of a well from its newest cards (time order, oldest first;
// only the last window_cards count), as of now (a padded time: the
// field's newest card, so that a field read late ranks as it was).
WellStatus SummarizeWell(const std::vector<StatusCard>& cards, const std::string& now,
                         const StatusSettings& settings);

// Seconds since 1970 of a padded time read as UTC; nullopt when it is not one.
std::optional<int64_t> SecondsOf(const std::string& padded_time);

// "2 d 4 h", "35 min", "12 s": an age for people.
std::string AgeText(int64_t seconds);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_WELL_STATUS_H_
