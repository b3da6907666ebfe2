// Conditions and the attention order.
#include "attention.h"

#include <algorithm>
#include <tuple>

namespace tervolin::serve {

Condition ConditionOf(const WellSummary& well) {
  if (!well.last) return {"no_cards", "no cards", 3};
  if (!well.last->analysed) return {"not_analysed", "not analysed", 2};
  return {"analysed", "analysed", 0};
}

void SortByAttention(std::vector<WellSummary>& wells) {
  auto key = [](const WellSummary& w) {
    const double efficiency = w.last && w.last->analysed ? w.last->efficiency : -1.0;
    return std::make_tuple(-ConditionOf(w).severity, efficiency);
  };
  std::stable_sort(wells.begin(), wells.end(), [&](const WellSummary& a, const WellSummary& b) {
    const auto ka = key(a), kb = key(b);
    if (ka != kb) return ka < kb;
    return a.name < b.name;
  });
}

}  // namespace tervolin::serve
