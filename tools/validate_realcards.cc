// Validation run of the card analysis over the field cards of the
// real-card folder: how many give a production within the theoretical
// displacement, and the mean pump efficiency by label. A missing folder
// skips it. -v prints every card's productions with their exact bits.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "analysis/gtly.h"
#include "testing/realcards.h"

namespace {

struct Tally {
  int cards = 0;
  int refused = 0;       // fewer than 73 or more than 1024 points, or a message
  int within = 0;        // 0 < production <= theoretical displacement
  int above = 0;         // production above the displacement
  int not_positive = 0;  // production 0 or below (refusals excluded)
  int not_number = 0;
  double eff_sum = 0;  // over cards with 0 < production <= displacement
  int eff_n = 0;

  void Add(const tervolin::GTLYResult& q, bool refused_card) {
    ++cards;
    if (refused_card) {
      ++refused;
      return;
    }
    if (std::isnan(q.QActual)) {
      ++not_number;
    } else if (q.QActual <= 0) {
      ++not_positive;
    } else if (q.QActual <= q.QTheory) {
      ++within;
    } else {
      ++above;
    }
    if (q.QActual > 0 && q.QActual <= q.QTheory && q.QTheory > 0) {
      eff_sum += q.QActual / q.QTheory;
      ++eff_n;
    }
  }
};

void Print(const char* what, const Tally& t) {
  std::printf("%-28s cards %3d  refused %3d  within %3d  above %3d  <=0 %3d  nan %3d", what,
              t.cards, t.refused, t.within, t.above, t.not_positive, t.not_number);
  if (t.eff_n > 0) std::printf("  mean efficiency %.4f (n %d)", t.eff_sum / t.eff_n, t.eff_n);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<tervolin::testing::RealCard> cards = tervolin::testing::LoadRealCards();
  if (cards.empty()) {
    std::printf("real-card validation: no real-card folder, skipped\n");
    return 0;
  }
  const bool verbose = argc > 1 && std::strcmp(argv[1], "-v") == 0;
  tervolin::GTLY gtly;  // no reporter: refusals are counted from its state, not shown
  std::map<std::string, Tally> by_folder, by_label, recorded_by_label;
  Tally all, recorded_all;
  for (const auto& c : cards) {
    for (int variant = 0; variant < 2; ++variant) {
      const Figure card =
          variant == 0 ? tervolin::testing::DecodedCard(c) : tervolin::testing::RecordedCard(c);
      const tervolin::GTLYResult q = gtly.GTLYCalc(tervolin::testing::WellFor(c), card);
      const bool refused = gtly.state().Refused;
      const std::string label = c.label.empty() ? "unlabelled" : c.label;
      if (variant == 0) {
        all.Add(q, refused);
        by_folder[c.folder].Add(q, refused);
        by_label[label].Add(q, refused);
        if (verbose) {
          std::printf("%s/%s %s points %d stroke %.3f QTheory %.4f QActual %.4f (%a)%s\n",
                      c.folder.c_str(), c.name.c_str(), label.c_str(), card.PointCount, c.stroke_m,
                      q.QTheory, q.QActual, q.QActual, refused ? " refused" : "");
        }
      } else {
        recorded_all.Add(q, refused);
        recorded_by_label[label].Add(q, refused);
      }
    }
  }
  std::printf("Cards decoded from compressed words (positions from the crank):\n");
  Print("all", all);
  for (const auto& [k, t] : by_folder) Print(("  folder " + k).c_str(), t);
  for (const auto& [k, t] : by_label) Print(("  label " + k).c_str(), t);
  std::printf("Same cards with their recorded positions:\n");
  Print("all", recorded_all);
  for (const auto& [k, t] : recorded_by_label) Print(("  label " + k).c_str(), t);
  return 0;
}
