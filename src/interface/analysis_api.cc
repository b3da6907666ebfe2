// Analyse: the analysis entry's figures on a state record of the call's own.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "analysis/gtly.h"
#include "interface/analysis_entry.h"
#include "tervolin/analysis.h"
#include "tervolin/well_check.h"

namespace tervolin {
namespace {

// A pump delivers at most what its plunger sweeps; a little more is the
// analysis's rounding, much more a wrong well or card.
constexpr float kMostOfTheory = 1.2f;

}  // namespace

Result<CardAnalysis> Analyse(const Figure& card, const JingParam& well) {
  if (card.PointCount < 0 || card.PointCount > kMaxCardPoints) {
    return Status::InvalidArgument("PointCount " + std::to_string(card.PointCount) +
                                   " lies outside 0.." + std::to_string(kMaxCardPoints));
  }
  // The entry refuses such a card before it analyses; so does this.
  for (int i = 0; i < card.PointCount; ++i) {
    if (!std::isfinite(card.Points[i].W) || !std::isfinite(card.Points[i].F)) {
      CardAnalysis refused;
      refused.refused = true;
      refused.refusal = "point " + std::to_string(i + 1) + " of the card is not a finite number";
      return refused;
    }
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
  // What the entry stores regardless, refused here with its cause; a
  // missing stroke first, as it is why the analysis refuses such a card.
  std::string doubt;
  if (Status motion = CheckStroke(w.sl, w.n); !motion.ok()) {
    doubt = motion.message();
  } else if (a.refused) {
    a.refusal = kRefusedText;
    return a;
  } else if (!(a.production_m3_per_day >= 0) ||
             a.production_m3_per_day > kMostOfTheory * a.theoretical_m3_per_day) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "the card gives a production of %.6g m3/d where the pump displaces %.6g m3/d",
                  a.production_m3_per_day, a.theoretical_m3_per_day);
    doubt = text;
    // The likely cause: a well that cannot exist.
    if (Status well_check = CheckWellPlausible(w); !well_check.ok()) {
      doubt += ": " + well_check.message();
    }
  }
  if (!doubt.empty()) {
    a.production_m3_per_day = 0;
    a.efficiency = 0;
    a.refused = true;
    a.refusal = std::move(doubt);
  }
  return a;
}

}  // namespace tervolin
