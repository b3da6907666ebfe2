// Gas interference: the measures an engineer weighs, ranked by what the
// cards show. A pump that often fills under half or locks takes in more
// free gas than any anchor parts from the liquid: only the annulus above a
// pump set below the perforations does. Fillage that swings from card to
// card is gas arriving in slugs, which an anchor's volume smooths. A mild,
// steady shortfall, or one mixed with fluid pound, is the rate: slower
// strokes give the gas time to rise and the barrel time to fill.
#include <algorithm>

#include "advice/rules.h"

namespace tervolin::advice {

std::optional<Advice> GasInterferenceAdvice(const WellHistory& h) {
  if (h.status.leading != PumpCondition::kGasInterference) return std::nullopt;
  Advice a;
  a.kind = AdviceKind::kGasInterference;
  a.condition = PumpCondition::kGasInterference;
  a.since_s = h.status.since_s;
  std::vector<double> fill;
  for (const AdviceCard* c : CardsOf(h, PumpCondition::kUnknown)) fill.push_back(c->fillage);
  const double f = h.fillage.value_or(0);
  const double spread = Quantile(fill, 0.75) - Quantile(fill, 0.25);
  const int locks = CountOf(h, PumpCondition::kGasLock);
  const int pounds = CountOf(h, PumpCondition::kFluidPound);
  const double t = h.options->target_fillage;
  AddFigure(a, "fillage", f, "", AdviceBasis::kMeasured);
  AddFigure(a, "fillage_spread", spread, "", AdviceBasis::kMeasured);
  AddFigure(a, "gas_lock_cards", locks, "", AdviceBasis::kMeasured);
  AddFigure(a, "fluid_pound_cards", pounds, "", AdviceBasis::kMeasured);
  AddFigure(a, "gas_interference_cards", h.status.leading_count, "", AdviceBasis::kMeasured);
  a.urgency = f < 0.5 || locks > 0 ? AdviceUrgency::kThisWeek : AdviceUrgency::kWatch;
  a.reason = "gas interference on " + std::to_string(h.status.leading_count) + " of " +
             std::to_string(h.status.window_cards) + " cards";
  a.reason += SinceText(h);
  a.reason += "; fillage " + Percent(f) + " (median), spread " + Fixed(100 * spread, 0) +
              " points between the quartiles, " + std::to_string(locks) + " gas-lock and " +
              std::to_string(pounds) + " fluid-pound cards";

  struct Measure {
    int score;
    std::string text;
  };
  std::vector<Measure> m;
  m.push_back({f < 0.5 || locks > 0 ? 3 : 1,
               "set the pump below the perforations: " +
                   (locks > 0 ? std::to_string(locks) + " cards locked, fillage " + Percent(f)
                              : "fillage " + Percent(f)) +
                   (f < 0.5 || locks > 0
                        ? "; the annulus above the pump then parts the gas, as no anchor at this "
                          "much gas does"
                        : "; the annulus above the pump parts the gas, the surest measure and the "
                          "costliest")});
  m.push_back({spread > 0.2 || (f >= 0.5 && f < 0.75) ? 3 : 2,
               "fit or enlarge a gas anchor: fillage spread " + Fixed(100 * spread, 0) +
                   " points between cards" +
                   (spread > 0.2 ? ", gas in slugs that an anchor's volume evens out"
                                 : ", a steady share of gas an anchor can part")});
  std::string slower = "slow the pump";
  if (h.spm && f < t) {
    const double rate = *h.spm * f / t;
    AddFigure(a, "strokes_per_minute", *h.spm, "spm", h.spm_basis);
    AddFigure(a, "target_fillage", t, "", AdviceBasis::kSetting);
    AddFigure(a, "rate_to_fill_spm", rate, "spm", h.spm_basis);
    slower += " to spm x fillage / target = " + Fixed(*h.spm, 1) + " x " + Fixed(f, 2) + " / " +
              Fixed(t, 2) + " = " + Fixed(rate, 1) + " spm";
  }
  m.push_back({f >= 0.75 || pounds > 0 ? 3 : 1,
               slower + ": " +
                   (pounds > 0 ? std::to_string(pounds) + " cards also pound, the well is pumped off too"
                               : "a mild shortfall, slower strokes let the gas rise past the intake")});
  std::stable_sort(m.begin(), m.end(), [](const Measure& x, const Measure& y) {
    return x.score > y.score;
  });
  for (Measure& x : m) a.measures.push_back(std::move(x.text));
  a.action = "handle the gas: " + a.measures.front().substr(0, a.measures.front().find(':'));
  return a;
}

}  // namespace tervolin::advice
