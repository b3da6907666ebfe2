// The rods over their Goodman allowance, the gearbox over its rating, the
// counterbalance out of level: the change that brings each back, from the
// loading the caller found on the well's newest card.
#include <cmath>

#include "advice/rules.h"

namespace tervolin::advice {

// Compares the well's loading figures with the limits in the options and returns up to three
// pieces of advice, in the order rods, gearbox, counterbalance. The three checks are independent,
// and each is skipped when a figure it needs is absent or its main figure is not finite. Figures
// taken from the loading are marked assumed or measured by one shared flag, while limits and the
// gearbox rating are marked as settings. The history's well and options pointers must be set.
std::vector<Advice> LoadingAdvice(const WellHistory& h) {
  std::vector<Advice> out;
  const AdviceLoading& l = h.well->loading;
  const AdviceOptions& o = *h.options;
  const AdviceBasis basis = l.assumed ? AdviceBasis::kAssumed : AdviceBasis::kMeasured;
  if (l.rod_goodman_ratio && std::isfinite(*l.rod_goodman_ratio) &&
      *l.rod_goodman_ratio > o.goodman_limit) {
    const double r = *l.rod_goodman_ratio;
    Advice a;
    a.kind = AdviceKind::kRodLoading;
    // With a limit of 1.00, a ratio of 1.25 is over 1.2 and is for today; 1.10 is for this week.
    a.urgency = r > 1.2 * o.goodman_limit ? AdviceUrgency::kToday : AdviceUrgency::kThisWeek;
    a.action = "unload the rods: cut section " + std::to_string(l.rod_section) +
               "'s stress range by " + Percent(1 - o.goodman_limit / r) +
               " (a slower rate, a smaller plunger or a stronger grade)";
    a.reason = "rod section " + std::to_string(l.rod_section) + " uses " + Percent(r) +
               " of its Goodman range (Smax - Smin over Sa - Smin)" +
               (l.assumed ? ", its grade assumed" : "") + "; to come back to " +
               Percent(o.goodman_limit) +
               " the stress range must fall by 1 - limit / loading = 1 - " + Fixed(o.goodman_limit, 2) +
               " / " + Fixed(r, 2) + " = " + Percent(1 - o.goodman_limit / r);
    AddFigure(a, "rod_goodman_ratio", r, "", basis);
    AddFigure(a, "goodman_limit", o.goodman_limit, "", AdviceBasis::kSetting);
    // A share of the present stress range, above 0 because r exceeds the limit: 1 - 1.00 / 1.25 =
    // 0.20, shown as 20 %.
    AddFigure(a, "stress_cut", 1 - o.goodman_limit / r, "", basis);
    out.push_back(std::move(a));
  }
  if (l.gearbox_peak_torque_nm && l.gearbox_rating_nm && *l.gearbox_rating_nm > 0 &&
      std::isfinite(*l.gearbox_peak_torque_nm) &&
      *l.gearbox_peak_torque_nm > o.gearbox_limit * *l.gearbox_rating_nm) {
    const double t = *l.gearbox_peak_torque_nm, rating = *l.gearbox_rating_nm;
    // With a limit of 1.00, a rating of 36000 N·m and a peak of 45000, the cut is 9000 N·m,
    // written as 9.0 kN·m. The peak is also over 1.2 x 36000 = 43200, so it is for today.
    const double cut = t - o.gearbox_limit * rating;
    Advice a;
    a.kind = AdviceKind::kGearboxLoading;
    a.urgency = t > 1.2 * rating ? AdviceUrgency::kToday : AdviceUrgency::kThisWeek;
    a.action = "bring the gearbox back under its rating: cut the peak torque by " +
               Fixed(cut / 1000, 1) + " kN·m (level the counterbalance first, else slow down)";
    a.reason = "peak net torque " + Fixed(t / 1000, 1) + " kN·m against a rating of " +
               Fixed(rating / 1000, 1) + " kN·m (" + Percent(t / rating) + "); cut = peak - " +
               "limit x rating = " + Fixed(t / 1000, 1) + " - " + Fixed(o.gearbox_limit, 2) +
               " x " + Fixed(rating / 1000, 1) + " = " + Fixed(cut / 1000, 1) + " kN·m";
    AddFigure(a, "gearbox_peak_torque_nm", t, "N·m", basis);
    AddFigure(a, "gearbox_rating_nm", rating, "N·m", AdviceBasis::kSetting);
    AddFigure(a, "torque_cut_nm", cut, "N·m", basis);
    out.push_back(std::move(a));
  }
  // The ratio may stray either way from 1: with a balance of 0.2, both 1.3 and 0.7 raise the
  // advice. Without a known change there is nothing to tell the crew, so the ratio alone is not
  // enough.
  if (l.torque_peak_ratio && l.counterbalance_change_nm && std::isfinite(*l.torque_peak_ratio) &&
      std::isfinite(*l.counterbalance_change_nm) &&
      std::abs(*l.torque_peak_ratio - 1) > o.torque_balance) {
    const double change = *l.counterbalance_change_nm;
    Advice a;
    a.kind = AdviceKind::kCounterbalance;
    a.urgency = AdviceUrgency::kThisWeek;
    // The sign picks the verb and the size is printed without it: -5000 N·m reads as take off 5.0
    // kN·m. The reason and the figure keep the sign.
    a.action = std::string(change > 0 ? "add " : "take off ") + Fixed(std::abs(change) / 1000, 1) +
               " kN·m of counterbalance moment to level the torque peaks";
    a.reason = "the upstroke torque peak is " + Percent(*l.torque_peak_ratio) +
               " of the downstroke's, outside the " + Percent(o.torque_balance) +
               " allowed; the change that levels them is " + Fixed(change / 1000, 1) + " kN·m";
    AddFigure(a, "torque_peak_ratio", *l.torque_peak_ratio, "", basis);
    AddFigure(a, "counterbalance_change_nm", change, "N·m", basis);
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace tervolin::advice
