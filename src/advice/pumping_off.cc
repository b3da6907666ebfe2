// A pumped-off well (fluid pound over the period): the rate that would
// fill the pump, spm x fillage / target, or a pump-off controller at the
// target as its setpoint, with the idle time that gives the same duty.
// The pump takes in what the well gives: at fillage f and rate N it
// delivers f N strokes' worth; at the target t it needs f N / t strokes a
// minute, or N strokes for the share f / t of the time.
#include <algorithm>

#include "advice/rules.h"

namespace tervolin::advice {
namespace {

// How long the cards took to fall from the target to below it before the
// run of fluid pound began: a controller's run from a full annulus. nullopt
// when the history holds no card at the target before the onset, or the
// fall took longer than a day (a slow decline, no run to copy).
std::optional<int64_t> Drawdown(const WellHistory& h, double target) {
  const int64_t onset = h.status.since_s;
  if (onset == 0) return std::nullopt;
  std::optional<int64_t> last_full;
  for (const AdviceCard* c : h.cards) {
    if (c->time_s >= onset) break;
    if (c->analysed && c->fillage >= target) last_full = c->time_s;
  }
  if (!last_full || onset - *last_full > 86400 || onset <= *last_full) return std::nullopt;
  return onset - *last_full;
}

}  // namespace

std::optional<Advice> PumpingOffAdvice(const WellHistory& h) {
  if (h.status.leading != PumpCondition::kFluidPound || !h.fillage) return std::nullopt;
  const double f = *h.fillage;
  const double t = h.options->target_fillage;
  Advice a;
  a.kind = AdviceKind::kPumpingOff;
  a.condition = PumpCondition::kFluidPound;
  a.since_s = h.status.since_s;
  a.urgency = f < 0.5 ? AdviceUrgency::kToday : AdviceUrgency::kThisWeek;
  AddFigure(a, "fillage", f, "", AdviceBasis::kMeasured);
  AddFigure(a, "target_fillage", t, "", AdviceBasis::kSetting);
  AddFigure(a, "fillage_trend_per_day", h.fillage_trend_per_day, "/d", AdviceBasis::kMeasured);
  a.reason = "fluid pound on " + std::to_string(h.status.leading_count) + " of " +
             std::to_string(h.status.window_cards) + " cards";
  a.reason += SinceText(h);
  a.reason += "; fillage " + Percent(f) + " (median of " + std::to_string(h.fillage_cards) +
              " cards" +
              (h.fillage_cards >= 3 ? std::string(", ") + (h.fillage_trend_per_day >= 0 ? "+" : "") +
                                          Fixed(100 * h.fillage_trend_per_day, 1) + " points a day"
                                    : std::string()) +
              ") against the " + Percent(t) + " target";
  if (f >= t) {
    a.urgency = AdviceUrgency::kWatch;
    a.action = "watch the fillage: the pump pounds, but fills to the target on most cards";
    return a;
  }
  const double duty = f / t;
  AddFigure(a, "duty", duty, "", AdviceBasis::kMeasured);
  AddFigure(a, "run_h_per_day", 24 * duty, "h", AdviceBasis::kMeasured);
  AddFigure(a, "idle_h_per_day", 24 * (1 - duty), "h", AdviceBasis::kMeasured);

  std::string slow;
  if (h.spm) {
    const double rate = *h.spm * duty;
    AddFigure(a, "strokes_per_minute", *h.spm, "spm", h.spm_basis);
    AddFigure(a, "rate_to_fill_spm", rate, "spm", h.spm_basis);
    slow = "slow the pump from " + Fixed(*h.spm, 1) + " to " + Fixed(rate, 1) + " spm";
    a.reason += "; rate that fills the pump = spm x fillage / target = " + Fixed(*h.spm, 1) +
                " x " + Fixed(f, 2) + " / " + Fixed(t, 2) + " = " + Fixed(rate, 1) + " spm";
  } else {
    slow = "slow the pump to " + Percent(duty) + " of its rate";
    a.reason += "; rate that fills the pump = fillage / target = " + Percent(duty) +
                " of the present rate (the cards carry no rate)";
  }
  const std::optional<int64_t> drawdown = Drawdown(h, t);
  const double run = drawdown ? static_cast<double>(*drawdown) / 60.0 : h.options->controller_run_min;
  const double idle = run * (1 - duty) / duty;
  AddFigure(a, "controller_setpoint", t, "", AdviceBasis::kSetting);
  AddFigure(a, "controller_run_min", run, "min",
            drawdown ? AdviceBasis::kMeasured : AdviceBasis::kSetting);
  AddFigure(a, "controller_idle_min", idle, "min",
            drawdown ? AdviceBasis::kMeasured : AdviceBasis::kSetting);
  a.action = slow + ", or a pump-off controller at " + Percent(t) + " fillage idling about " +
             Fixed(idle, 0) + " min per " + Fixed(run, 0) + " min run";
  a.reason += "; it needs to run fillage / target = " + Percent(duty) + " of the time (" +
              Fixed(24 * duty, 1) + " h a day): idle = run x (1 - duty) / duty = " +
              Fixed(run, 0) + " x " + Fixed(1 - duty, 2) + " / " + Fixed(duty, 2) + " = " +
              Fixed(idle, 0) + " min, the run " +
              (drawdown ? "the cards' fall from the target to the onset"
                        : "the controller's setting (no fall to time it by)");
  return a;
}

}  // namespace tervolin::advice
