// Which wells need attention first: a condition with a severity for every
// well, and the order of the wells page.
#ifndef TERVOLIN_APPS_SERVE_ATTENTION_H_
#define TERVOLIN_APPS_SERVE_ATTENTION_H_

#include <string>
#include <vector>

#include "serve/field_reader.h"

namespace tervolin::serve {

struct Condition {
  // stable: a pump condition of tervolin/pump_card.h ("full", "rod_part",
  // ...), or "no_cards", "not_analysed", "analysed" without a pump card
  std::string name;
  std::string label;  // for people
  int severity = 0;   // 0 fine .. 4 act now
};

// The condition of a card: its pump condition when it has one.
Condition ConditionOf(const CardFigures& card);
// The condition of a well's newest card.
Condition ConditionOf(const WellSummary& well);

// Most severe first, then the lowest fillage (cards without one after
// those with), then by name.
void SortByAttention(std::vector<WellSummary>& wells);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_ATTENTION_H_
