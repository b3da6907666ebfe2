// CardList.
#include "field/card_list.h"

namespace tervolin::app {

// Splits each stored card into three vectors that share one index, and links the nodes last, once
// their addresses in nodes_ are final.
CardList::CardList(std::vector<StoredFigure> cards) {
  nodes_.reserve(cards.size());
  times_.reserve(cards.size());
  pump_cards_.reserve(cards.size());
  for (StoredFigure& card : cards) {
    nodes_.emplace_back(card.card);
    times_.push_back(std::move(card.time));
    pump_cards_.push_back(std::move(card.pump_card));
  }
  for (size_t i = 0; i + 1 < nodes_.size(); ++i) nodes_[i].next = &nodes_[i + 1];
}

}  // namespace tervolin::app
