// Which wells need attention first: a condition with a severity for every
// well, and the order of the wells page.
#ifndef TERVOLIN_APPS_SERVE_ATTENTION_H_
#define TERVOLIN_APPS_SERVE_ATTENTION_H_

#include <string>
#include <vector>

#include "field_reader.h"

namespace tervolin::serve {

struct Condition {
  std::string name;   // stable: "no_cards", "not_analysed", "analysed", ...
  std::string label;  // for people
  int severity = 0;   // 0 fine .. 4 act now
};

// The condition of a well's newest card.
Condition ConditionOf(const WellSummary& well);

// Most severe first, then the lowest efficiency, then by name.
void SortByAttention(std::vector<WellSummary>& wells);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_ATTENTION_H_
