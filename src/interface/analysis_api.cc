// Analyse: the analysis entry's figures on a state record of the call's own.
#include <memory>
#include <string>

#include "analysis/gtly.h"
#include "interface/analysis_entry.h"
#include "tervolin/analysis.h"

namespace tervolin {

Result<CardAnalysis> Analyse(const Figure& card, const JingParam& well) {
  if (card.PointCount < 0 || card.PointCount > kMaxCardPoints) {
    return Status::InvalidArgument("PointCount " + std::to_string(card.PointCount) +
                                   " lies outside 0.." + std::to_string(kMaxCardPoints));
  }
  // As the entry leaves them: card and well carry the same rate and stroke
  // (the analysis reads the stroke from the card).
  JingParam w = well;
  if (card.chongci > 0) w.n = card.chongci;
  if (card.chongcheng > 0) w.sl = card.chongcheng;
  // About 17 KB together: kept off the caller's stack, which may be a
  // small thread's.
  auto copy = std::make_unique<Figure>(card);
  copy->chongci = w.n;
  copy->chongcheng = w.sl;
  auto state = std::make_unique<GTLYState>();
  const GTLYResult q = AnalyseOn(*state, w, *copy, /*tell_user=*/nullptr);
  CardAnalysis a;
  a.theoretical_m3_per_day = q.QTheory;
  a.production_m3_per_day = q.QActual;
  a.efficiency = PumpEfficiency(q.QTheory, q.QActual);
  a.refused = state->Refused;
  if (a.refused) a.refusal = kRefusedText;
  return a;
}

}  // namespace tervolin
