// Which wells need attention first: a condition with a severity and words
// for every card and status, and the order of the wells page.
#ifndef TERVOLIN_APPS_SERVE_ATTENTION_H_
#define TERVOLIN_APPS_SERVE_ATTENTION_H_

#include <string>
#include <string_view>
#include <vector>

#include "serve/field_reader.h"

namespace tervolin::serve {

struct Condition {
  // stable: a pump condition of tervolin/pump_card.h ("full", "rod_part",
  // ...), or "no_cards", "no_data", "not_analysed", "analysed" without a
  // pump card
  std::string name;
  std::string label;  // for people: "gas lock"
  int severity = 0;   // 0 fine .. 4 act now
};

// The condition of a name; a name it does not know reads as itself with
// blanks for underscores, severity 1.
Condition ConditionNamed(std::string_view name);
// The condition of a card: its pump condition when it has one.
Condition ConditionOf(const CardFigures& card);
// The condition of a well's newest card.
Condition ConditionOf(const WellSummary& well);

// Whether a condition's pump delivers nothing (a parted rod, a gas-locked
// pump): its production is the pump's, not the surface card's estimate.
bool DeliversNothing(std::string_view condition);

// What a condition means for the figures beside it, for people; empty
// when it needs no word.
std::string ConditionNote(std::string_view condition);

// The production a card stands for: the pump's displacement where the
// pump delivers nothing (the surface card's estimate is then only an
// estimate of a card that pumps no liquid), else the surface card's.
struct Production {
  double m3d = 0;
  bool from_pump = false;
};
Production ProductionOf(const CardFigures& card);
// That production over the theoretical; 0 for a card not analysed.
double EfficiencyOf(const CardFigures& card);

// By status: most severe first, then the larger share of the window in
// that status, then the lowest fillage of the newest card (cards without
// one after those with), then by name.
void SortByAttention(std::vector<WellSummary>& wells);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_ATTENTION_H_
