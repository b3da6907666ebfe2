// CauseSummary: grouped by the cause's text, in first-met order.
#include "cli/cause_summary.h"

#include <algorithm>

namespace tervolin::app {

// Add files each card under its cause's text and notes a new cause once in order_. Tell walks
// order_, since the map itself sorts by text, and its at() relies on Add filling both together.
void CauseSummary::Add(const std::string& cause, const std::string& card) {
  auto [at, added] = cards_.try_emplace(cause);
  if (added) order_.push_back(cause);
  at->second.push_back(card);
}

void CauseSummary::Tell(const Console& console) const {
  for (const std::string& cause : order_) {
    const std::vector<std::string>& cards = cards_.at(cause);
    std::string list;
    const size_t shown = every_ ? cards.size() : std::min(cards.size(), kFirstCards);
    for (size_t i = 0; i < shown; ++i) list += (i ? ", " : "") + cards[i];
    // With five cards and every_ unset, three are named.
    if (shown < cards.size()) list += ", ... (--verbose lists every card)";
    if (cards.size() == 1) {
      console.Warn(cause + " (" + list + ")");
    } else {
      console.Warn(cause + ": " + std::to_string(cards.size()) + " cards (" + list + ")");
    }
  }
}

}  // namespace tervolin::app
