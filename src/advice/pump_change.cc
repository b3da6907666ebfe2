// A leaking valve or a worn pump: a pump change, with the delivery the
// leak costs a day. The liquid a stroke lifts is the pump card's work over
// its fluid load: a tight full pump's work is the fluid load times its
// stroke. A travelling valve leak sheds load on the upstroke (less work); a
// standing valve leak refills the barrel late (less fillage). The share
// delivered is the smaller of the two, of the volume the full stroke
// sweeps (the displacement over the fillage).
#include <algorithm>
#include <cmath>

#include "advice/rules.h"

namespace tervolin::advice {

std::optional<double> WorkShare(const AdviceCard& c) {
  const std::vector<PumpCardPoint>& p = c.pump;
  if (p.size() < 3 || !(c.fluid_load_n > 0) || !(c.gross_stroke_m > 0)) return std::nullopt;
  double work = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const PumpCardPoint& u = p[i];
    const PumpCardPoint& v = p[(i + 1) % p.size()];
    work += (v.position_m - u.position_m) * (u.load_n + v.load_n) / 2;
  }
  return std::abs(work) / (c.fluid_load_n * c.gross_stroke_m);
}

std::optional<Advice> PumpChangeAdvice(const WellHistory& h) {
  const PumpCondition c = h.status.leading;
  if (c != PumpCondition::kTravellingValveLeak && c != PumpCondition::kStandingValveLeak) {
    return std::nullopt;
  }
  const bool travelling = c == PumpCondition::kTravellingValveLeak;
  Advice a;
  a.kind = AdviceKind::kPumpChange;
  a.urgency = AdviceUrgency::kToday;
  a.condition = c;
  a.since_s = h.status.since_s;
  a.action = std::string("plan a pump change: the ") +
             (travelling ? "travelling valve (or the plunger's fit) leaks"
                         : "standing valve leaks");
  a.reason = std::string(travelling ? "travelling" : "standing") + " valve leak on " +
             std::to_string(h.status.leading_count) + " of " +
             std::to_string(h.status.window_cards) + " cards";
  a.reason += SinceText(h);
  AddFigure(a, "leading_cards", h.status.leading_count, "", AdviceBasis::kMeasured);

  std::vector<double> swept, share, work, fill;
  for (const AdviceCard* card : CardsOf(h, c)) {
    const std::optional<double> w = WorkShare(*card);
    if (!w || !(card->fillage > 0)) continue;
    swept.push_back(card->displacement_m3_per_day / card->fillage);
    work.push_back(*w);
    fill.push_back(card->fillage);
    share.push_back(std::min(card->fillage, *w));
  }
  if (swept.empty()) return a;
  const double full = Median(swept), delivered = std::min(1.0, Median(share));
  const double lost = full * (1 - delivered);
  AddFigure(a, "swept_m3_per_day", full, "m3/d", AdviceBasis::kMeasured);
  AddFigure(a, "fillage", Median(fill), "", AdviceBasis::kMeasured);
  AddFigure(a, "work_share", Median(work), "", AdviceBasis::kMeasured);
  AddFigure(a, "delivered_share", delivered, "", AdviceBasis::kMeasured);
  AddFigure(a, "delivery_lost_m3_per_day", lost, "m3/d",
            h.well->pump_assumed ? AdviceBasis::kAssumed : AdviceBasis::kMeasured);
  a.reason += "; the pump delivers the smaller of its fillage (" + Percent(Median(fill)) +
              ") and its card's work over fluid load x stroke (" + Percent(Median(work)) +
              "): delivery lost = swept x (1 - delivered share) = " + Fixed(full, 1) + " x (1 - " +
              Fixed(delivered, 2) + ") = " + Fixed(lost, 1) + " m3/d";
  return a;
}

}  // namespace tervolin::advice
