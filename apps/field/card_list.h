// Stored cards as the linked list the drawing exports take (GTVIEW_DLL,
// DrawReport_URDLL), owned here rather than by the library: nothing to
// free with FreeFigureList.
#ifndef TERVOLIN_APPS_FIELD_CARD_LIST_H_
#define TERVOLIN_APPS_FIELD_CARD_LIST_H_

#include <optional>
#include <string>
#include <vector>

#include "tervolin/database.h"
#include "tervolin/records.h"

namespace tervolin::app {

class CardList {
 public:
  explicit CardList(std::vector<StoredFigure> cards);
  CardList(const CardList&) = delete;
  CardList& operator=(const CardList&) = delete;
  CardList(CardList&&) = default;
  CardList& operator=(CardList&&) = default;

  // The first card, each linked to the next by next; null when empty.
  FigureS* head() { return nodes_.empty() ? nullptr : &nodes_.front(); }
  const FigureS* head() const { return nodes_.empty() ? nullptr : &nodes_.front(); }
  size_t size() const { return nodes_.size(); }
  bool empty() const { return nodes_.empty(); }
  // The test time of card i, UTF-8.
  const std::string& time(size_t i) const { return times_[i]; }
  // The PumpCard row of card i, when it was read and the table holds one.
  const std::optional<PumpCardRow>& pump_card(size_t i) const { return pump_cards_[i]; }

 private:
  std::vector<FigureS> nodes_;  // linked in place: never resized once built
  std::vector<std::string> times_;
  std::vector<std::optional<PumpCardRow>> pump_cards_;
};

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_CARD_LIST_H_
