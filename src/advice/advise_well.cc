// AdviseWell: the well's history, then every rule, most urgent first.
#include <algorithm>
#include <cmath>

#include "advice/rules.h"
#include "platform/guarded.h"
#include "tervolin/advice.h"

namespace tervolin {
namespace {

using advice::AddFigure;
using advice::DurationText;
using advice::GasInterferenceAdvice;
using advice::LoadingAdvice;
using advice::Median;
using advice::NoDataAdvice;
using advice::Percent;
using advice::PumpChangeAdvice;
using advice::PumpingOffAdvice;
using advice::Slope;
using advice::StopAndInspectAdvice;
using advice::TaggingAdvice;
using advice::WellHistory;

// Turns a well's cards, loading and options into a list of advice sorted by urgency. AdviseWell
// checks its input first, then gathers the cards into a WellHistory that the rules read, and
// appends what they return. Weakly supported pump advice is lowered to a watch before the loading
// advice joins the list, and a fallback is added when cards exist but nothing reached watch level.
// The history holds pointers to the caller's cards, well and options, so it must not outlive the
// call.
Status CheckOptions(const AdviceOptions& o) {
  // The range is written as a negated test so that NaN, which fails both comparisons, is refused
  // too.
  if (!(o.target_fillage > 0 && o.target_fillage <= 1)) {
    return Status::InvalidArgument("target_fillage is not in (0, 1]");
  }
  if (!(o.controller_run_min > 0) || !std::isfinite(o.controller_run_min)) {
    return Status::InvalidArgument("controller_run_min is not a number above 0");
  }
  if (!(o.spacing_margin_m >= 0) || !std::isfinite(o.spacing_margin_m)) {
    return Status::InvalidArgument("spacing_margin_m is negative or not a number");
  }
  if (o.min_cards < 1) return Status::InvalidArgument("min_cards is not 1 or more");
  for (double v : {o.goodman_limit, o.gearbox_limit, o.torque_balance}) {
    if (!(v > 0) || !std::isfinite(v)) {
      return Status::InvalidArgument("a loading limit is not a number above 0");
    }
  }
  return Status::Ok();
}

// The index i counts from 0 and the message from 1: a bad figure at i = 0 is reported as card 1.
// Finite figures matter later, because a NaN would break the ordering that the sort inside Median
// relies on.
Status CheckCard(const AdviceCard& c, size_t i) {
  const double figures[] = {c.confidence, c.fillage, c.displacement_m3_per_day, c.gross_stroke_m,
                            c.fluid_load_n, c.strokes_per_minute};
  for (double v : figures) {
    if (!std::isfinite(v)) {
      return Status::InvalidArgument("card " + std::to_string(i + 1) + " has a figure that is not a number");
    }
  }
  for (const PumpCardPoint& p : c.pump) {
    if (!std::isfinite(p.position_m) || !std::isfinite(p.load_n)) {
      return Status::InvalidArgument("card " + std::to_string(i + 1) +
                                     " has a pump card point that is not a number");
    }
  }
  return Status::Ok();
}

// The fallback when the leading condition is known and no rule asked for anything. Its reason
// grows only by the figures that are present, so a well without fillage or loading still gets a
// complete sentence.
Advice NothingToDo(const WellHistory& h) {
  Advice a;
  a.kind = AdviceKind::kNothingToDo;
  a.urgency = AdviceUrgency::kNone;
  a.condition = h.status.leading;
  a.since_s = h.status.since_s;
  a.action = "nothing to do";
  a.reason = std::string(PumpConditionName(h.status.leading)) + " on " +
             std::to_string(h.status.leading_count) + " of " +
             std::to_string(h.status.window_cards) + " cards";
  AddFigure(a, "leading_cards", h.status.leading_count, "", AdviceBasis::kMeasured);
  AddFigure(a, "window_cards", h.status.window_cards, "", AdviceBasis::kMeasured);
  if (h.fillage) {
    a.reason += ", fillage " + Percent(*h.fillage) + " (median of " +
                std::to_string(h.fillage_cards) + "), at or above the " +
                Percent(h.options->target_fillage) + " target";
    AddFigure(a, "fillage", *h.fillage, "", AdviceBasis::kMeasured);
  }
  const AdviceLoading& l = h.well->loading;
  const AdviceBasis lb = l.assumed ? AdviceBasis::kAssumed : AdviceBasis::kMeasured;
  if (l.rod_goodman_ratio) {
    a.reason += ", rods at " + Percent(*l.rod_goodman_ratio) + " of their Goodman range";
    AddFigure(a, "rod_goodman_ratio", *l.rod_goodman_ratio, "", lb);
  }
  // The rating must be above zero because the torque is divided by it here and again for the
  // figure.
  if (l.gearbox_peak_torque_nm && l.gearbox_rating_nm && *l.gearbox_rating_nm > 0) {
    a.reason += ", gearbox at " + Percent(*l.gearbox_peak_torque_nm / *l.gearbox_rating_nm) +
                " of its rating";
    AddFigure(a, "gearbox_loading", *l.gearbox_peak_torque_nm / *l.gearbox_rating_nm, "", lb);
  }
  a.reason += "; last card " + DurationText(h.status.last_card_age_s) + " ago";
  return a;
}

// The fallback when the leading condition is unknown. It carries watch urgency, not none, so the
// well does not end up looking as if it had nothing to do.
Advice LookAtCard(const WellHistory& h) {
  Advice a;
  a.kind = AdviceKind::kLookAtCard;
  a.urgency = AdviceUrgency::kWatch;
  a.action = "look at the newest card: no call is confident enough to advise on";
  a.reason = std::to_string(h.status.confident_cards) + " of " +
             std::to_string(h.status.window_cards) + " cards have a confident call (at least " +
             Percent(h.options->condition.min_confidence) + ")";
  AddFigure(a, "confident_cards", h.status.confident_cards, "", AdviceBasis::kMeasured);
  AddFigure(a, "window_cards", h.status.window_cards, "", AdviceBasis::kMeasured);
  return a;
}

}  // namespace

// The function-level try also covers the building of the vectors and strings, so an exception
// thrown there comes back as a status, not through the caller.
Result<WellAdvice> AdviseWell(std::span<const AdviceCard> cards, const AdviceWell& well,
                              const AdviceOptions& options) try {
  if (Status s = CheckOptions(options); !s.ok()) return s;
  for (size_t i = 0; i < cards.size(); ++i) {
    if (Status s = CheckCard(cards[i], i); !s.ok()) return s;
  }
  if (!std::isfinite(well.strokes_per_minute) || !std::isfinite(well.plunger_diameter_m)) {
    return Status::InvalidArgument("the well's rate or plunger is not a number");
  }
  // A copy, so that now_s of the advice options replaces the one in the nested condition options
  // without touching the caller's object.
  WellConditionOptions co = options.condition;
  co.now_s = options.now_s;
  std::vector<WellCardCondition> calls;
  calls.reserve(cards.size());
  for (const AdviceCard& c : cards) {
    // A card that was not analysed has no usable fillage; -1 lies outside the range of a share and
    // marks that.
    calls.push_back({c.time_s, c.condition, c.confidence, c.analysed ? c.fillage : -1});
  }
  Result<WellConditionSummary> status = SummarizeWellCondition(calls, co);
  if (!status.ok()) return status.status();

  WellHistory h;
  h.status = *status;
  h.well = &well;
  h.options = &options;
  for (const AdviceCard& c : cards) h.cards.push_back(&c);
  // DeliveryBefore stops at the first card that is too late and the period's front is taken as its
  // start, so both need this order. Cards with equal times keep the caller's order.
  std::stable_sort(h.cards.begin(), h.cards.end(),
                   [](const AdviceCard* a, const AdviceCard* b) { return a->time_s < b->time_s; });
  if (!h.cards.empty()) {
    const int64_t newest = h.cards.back()->time_s;
    for (const AdviceCard* c : h.cards) {
      // The period is counted back from the newest card, not from now, and its far edge is
      // excluded: with a window of 86400 s and the newest card at 100000, a card at 13600 is out
      // and one at 13601 is in.
      if (c->time_s > newest - co.window_s) h.period.push_back(c);
    }
  }
  std::vector<double> fill, days, spm;
  for (const AdviceCard* c : h.period) {
    if (c->analysed) {
      // fill and days are pushed together so that index i means the same card in both when Slope
      // pairs them. Days count from the period's first card, analysed or not.
      fill.push_back(c->fillage);
      days.push_back(static_cast<double>(c->time_s - h.period.front()->time_s) / 86400.0);
    }
    if (c->strokes_per_minute > 0) spm.push_back(c->strokes_per_minute);
  }
  // Median gives 0 for no values, which would read as an empty pump; leaving the optional unset
  // keeps the two apart.
  if (!fill.empty()) h.fillage = Median(fill);
  h.fillage_cards = static_cast<int>(fill.size());
  h.fillage_trend_per_day = Slope(days, fill);
  // Rates of zero or below were left out above, so the well's set rate is used only when no card
  // in the period has one, and its basis then says so.
  if (!spm.empty()) {
    h.spm = Median(spm);
  } else if (well.strokes_per_minute > 0) {
    h.spm = well.strokes_per_minute;
    h.spm_basis = AdviceBasis::kSetting;
  }

  WellAdvice out;
  out.status = h.status;
  if (!h.period.empty()) out.period_start_s = h.period.front()->time_s;
  // Here 0 can also mean that no card was analysed; fillage_cards tells the two cases apart.
  out.fillage = h.fillage.value_or(0);
  out.fillage_cards = h.fillage_cards;
  out.fillage_trend_per_day = h.fillage_trend_per_day;
  // The order of this list decides the order among advice of equal urgency, because the final sort
  // is stable.
  for (auto rule : {StopAndInspectAdvice, NoDataAdvice, PumpChangeAdvice, PumpingOffAdvice,
                    GasInterferenceAdvice, TaggingAdvice}) {
    if (std::optional<Advice> a = rule(h)) out.advice.push_back(std::move(*a));
  }
  // A change of the pump or its rate is not asked for on one or two cards,
  // nor on calls that flip-flop between conditions: they are watched until
  // the call holds.
  const bool few = h.status.leading_count < options.min_cards;
  if (few || h.status.flip_flopping) {
    for (Advice& a : out.advice) {
      const bool visit = a.kind == AdviceKind::kPumpingOff || a.kind == AdviceKind::kGasInterference ||
                         a.kind == AdviceKind::kTagging || a.kind == AdviceKind::kPumpChange;
      // Only the four kinds that change the pump or its rate are lowered. Advice already at watch
      // or below is skipped, so its reason does not claim that it was held back.
      if (!visit || a.urgency <= AdviceUrgency::kWatch) continue;
      a.urgency = AdviceUrgency::kWatch;
      // When both causes apply, the shortage of cards is the one given. With min_cards 3 and 2
      // leading cards the text says 2 cards call it, fewer than the 3 asked.
      a.reason += few ? "; watched, not acted on: " + std::to_string(h.status.leading_count) +
                            " cards call it, fewer than the " + std::to_string(options.min_cards) +
                            " asked"
                      : "; watched, not acted on: the calls flip-flop (" +
                            std::to_string(h.status.changes) + " changes in the period, " +
                            std::to_string(h.status.leading_count) + " of " +
                            std::to_string(h.status.confident_cards) + " confident calls lead)";
    }
  }
  // Appended after the lowering above because loading advice rests on the well's loading figures
  // and not on how many cards agree.
  for (Advice& a : LoadingAdvice(h)) out.advice.push_back(std::move(a));
  const bool acted = std::any_of(out.advice.begin(), out.advice.end(), [](const Advice& a) {
    return a.urgency >= AdviceUrgency::kWatch;
  });
  // The fallback needs at least one card, since its text speaks of the last or newest one.
  if (!acted && !cards.empty()) {
    if (h.status.leading == PumpCondition::kUnknown) {
      out.advice.push_back(LookAtCard(h));
    } else {
      out.advice.push_back(NothingToDo(h));
    }
  }
  std::stable_sort(out.advice.begin(), out.advice.end(),
                   [](const Advice& a, const Advice& b) { return a.urgency > b.urgency; });
  // The front is the most urgent entry only because the sort has already run.
  out.urgency = out.advice.empty() ? AdviceUrgency::kNone : out.advice.front().urgency;
  return out;
} catch (...) {
  return CaughtStatus("well's advice");
}

}  // namespace tervolin
