// The advice over recent-card histories of a simulated well: each kind
// from a history that calls for it, its numbers against the formula it
// states and, where the model knows the truth (the fill it was given, the
// travel a tag cuts), against that.
#include "tervolin/advice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "histories.h"

namespace tervolin::testing {
namespace {

// A missing figure is reported without ending the check, and comes back as NaN, so the comparisons
// made with it fail too and nothing dereferences null.
double Figure(const Advice& a, const char* name) {
  const AdviceFigure* f = FindAdviceFigure(a, name);
  EXPECT_NE(f, nullptr) << name << " missing from " << AdviceKindName(a.kind);
  return f ? f->value : std::nan("");
}

// A missing figure reads as kAssumed, so a check for kMeasured fails on it.
AdviceBasis BasisOf(const Advice& a, const char* name) {
  const AdviceFigure* f = FindAdviceFigure(a, name);
  return f ? f->basis : AdviceBasis::kAssumed;
}

// Takes a copy to sort. An even count gives the mean of the middle two: {0.9, 0.55, 0.7, 0.6}
// gives 0.65. v must not be empty, as n = 0 would index before the start.
double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The cards of the last day before the newest, as the period holds them.
std::vector<const AdviceCard*> LastDay(const std::vector<AdviceCard>& cards) {
  // Pointers into cards, which must outlive the result. The bound is strict, so a card exactly 24
  // h older than the newest is left out and hourly cards give at most 24.
  std::vector<const AdviceCard*> out;
  for (const AdviceCard& c : cards) {
    if (c.time_s > cards.back().time_s - 24 * kHour) out.push_back(&c);
  }
  return out;
}

// One row of the table test: the pumps that make the cards, one model per hourly card, and what
// the first advice must then be.
struct History {
  const char* name;
  std::function<std::vector<PumpModel>()> pumps;
  int64_t silent_s;  // now, after the last card
  AdviceKind first;
  AdviceUrgency urgency;
  // Checks the first advice against its formula and the model.
  std::function<void(const Advice&, const std::vector<AdviceCard>&)> check;
};

// The other fields keep the model's defaults, so such a card differs from a PumpModel{} card by
// its fill alone.
PumpModel Fill(double f) {
  PumpModel m;
  m.fill = f;
  return m;
}

PumpModel GasFill(double f) {
  PumpModel m = Fill(f);
  m.gas = true;
  return m;
}

// Each row's cards go through AdviseWell and its first advice is checked. Figures with a stated
// formula are recomputed from the advice's other figures and compared with EXPECT_DOUBLE_EQ
// (within 4 ULPs); those set against the model's own truth get a wider tolerance. The rows'
// lambdas hold defaults by reference, so it must be declared before them and outlive the loop.
TEST(Advice, EachHistoryGetsItsAdviceWithNumbersByItsFormula) {
  const AdviceOptions defaults;
  const std::vector<History> histories = {
      {"pumping off over a day",
       [] {
         // 6 full cards, 4 falling and 14 at 0.55 make 24, all within the last day. The 0.55 cards
         // are the majority, so both middle values of the median come from them.
         std::vector<PumpModel> p = Repeat(PumpModel{}, 6);
         for (double f : {0.9, 0.8, 0.7, 0.6}) p.push_back(Fill(f));
         return Then(p, Repeat(Fill(0.55), 14));
       },
       600, AdviceKind::kPumpingOff, AdviceUrgency::kThisWeek,
       [&](const Advice& a, const std::vector<AdviceCard>& cards) {
         std::vector<double> fill;
         for (const AdviceCard* c : LastDay(cards)) fill.push_back(c->fillage);
         const double f = Figure(a, "fillage"), t = Figure(a, "target_fillage");
         EXPECT_DOUBLE_EQ(f, MedianOf(fill));
         EXPECT_NEAR(f, 0.55, 0.1) << "the fill the model was given";
         EXPECT_DOUBLE_EQ(t, defaults.target_fillage);
         // 6.0 is the strokes_per_minute the loop below gives the well; change both together. With
         // f = 0.6 and t = 0.8, say, the rate is 4.5 a minute.
         EXPECT_DOUBLE_EQ(Figure(a, "rate_to_fill_spm"), 6.0 * f / t);
         EXPECT_EQ(BasisOf(a, "rate_to_fill_spm"), AdviceBasis::kMeasured);
         // d is the share of the time the pump should run. With d = 0.75 the well idles 6 h a day,
         // and a 30 min run is followed by 30 * 0.25 / 0.75 = 10 min idle.
         const double d = f / t, run = Figure(a, "controller_run_min");
         EXPECT_DOUBLE_EQ(Figure(a, "idle_h_per_day"), 24 * (1 - d));
         EXPECT_DOUBLE_EQ(Figure(a, "controller_idle_min"), run * (1 - d) / d);
         // The last card at the target before the onset times the run.
         int64_t last_full = 0;
         // The cards are in time order, so the last match stands. They come an hour apart and the
         // onset is itself excluded, so the run is at least 60 min.
         for (const AdviceCard& c : cards) {
           if (c.time_s < a.since_s && c.fillage >= t) last_full = c.time_s;
         }
         EXPECT_EQ(BasisOf(a, "controller_run_min"), AdviceBasis::kMeasured);
         EXPECT_DOUBLE_EQ(run, static_cast<double>(a.since_s - last_full) / 60);
         EXPECT_LT(Figure(a, "fillage_trend_per_day"), 0) << "the fillage fell over the day";
       }},
      {"gas interference, heavy",
       [] { return Repeat(GasFill(0.35), 24); },
       600, AdviceKind::kGasInterference, AdviceUrgency::kThisWeek,
       [](const Advice& a, const std::vector<AdviceCard>&) {
         // ASSERT leaves only this lambda, before measures[0] could be read from an empty list;
         // the loop goes on to the next history.
         ASSERT_EQ(a.measures.size(), 3u);
         // rfind with position 0 tests for a prefix: this measure has to come first and open with
         // these words.
         EXPECT_EQ(a.measures[0].rfind("set the pump below the perforations", 0), 0u) << a.measures[0];
         const double f = Figure(a, "fillage");
         EXPECT_DOUBLE_EQ(Figure(a, "rate_to_fill_spm"), 6.0 * f / Figure(a, "target_fillage"));
       }},
      {"a tag at the bottom",
       [] { return Repeat(Typical(PumpCondition::kHittingDown), 24); },
       600, AdviceKind::kTagging, AdviceUrgency::kThisWeek,
       [&](const Advice& a, const std::vector<AdviceCard>&) {
         // The strike load times the rods' stretch per newton gives the travel taken up by the
         // strike; the spacing change adds the margin from the options. The stretch is the value
         // the loop sets on the well.
         const double strike = Figure(a, "strike_travel_m");
         EXPECT_DOUBLE_EQ(strike, Figure(a, "strike_load_n") * Figure(a, "rod_stretch_m_per_n"));
         EXPECT_DOUBLE_EQ(Figure(a, "spacing_change_m"), strike + defaults.spacing_margin_m);
         EXPECT_NEAR(strike, Typical(PumpCondition::kHittingDown).tag_bottom_m, 0.03)
             << "the travel the model's tag cuts";
         EXPECT_NE(a.action.find("raise"), std::string::npos) << a.action;
       }},
      {"a travelling valve leak after a full day",
       [] {
         return Then(Repeat(PumpModel{}, 12), Repeat(Typical(PumpCondition::kTravellingValveLeak), 16));
       },
       600, AdviceKind::kPumpChange, AdviceUrgency::kToday,
       [](const Advice& a, const std::vector<AdviceCard>&) {
         const double swept = Figure(a, "swept_m3_per_day");
         // The worse of the two shares counts as delivered. Sweeping 20 m3 a day with a fillage of
         // 0.98 and a work share of 0.9 loses 20 * (1 - 0.9) = 2 m3 a day.
         const double share = std::min(Figure(a, "fillage"), Figure(a, "work_share"));
         EXPECT_DOUBLE_EQ(Figure(a, "delivered_share"), share);
         EXPECT_DOUBLE_EQ(Figure(a, "delivery_lost_m3_per_day"), swept * (1 - share));
         // The leak sheds load on the upstroke: less work than a tight pump's.
         EXPECT_LT(Figure(a, "work_share"), 0.97);
         EXPECT_GT(Figure(a, "delivery_lost_m3_per_day"), 0);
         // The first leaking card is the 13th, at kStart + 12 h. The onset may be placed later
         // than that, but not among the healthy cards.
         EXPECT_GE(a.since_s, kStart + 12 * kHour);
       }},
      {"a rod part after a full day",
       [] { return Then(Repeat(PumpModel{}, 12), Repeat(Typical(PumpCondition::kRodPart), 14)); },
       600, AdviceKind::kStopAndInspect, AdviceUrgency::kNow,
       [](const Advice& a, const std::vector<AdviceCard>&) {
         EXPECT_EQ(a.condition, PumpCondition::kRodPart);
         EXPECT_EQ(a.since_s, kStart + 12 * kHour) << "the first parted card";
         // 12 healthy and 14 parted cards put the newest at kStart + 25 h, and 25 - 12 = 13. The
         // hours run to the newest card, not to now, which is 600 s later.
         EXPECT_DOUBLE_EQ(Figure(a, "hours_since_onset"), 13);
         EXPECT_GT(Figure(a, "delivery_lost_m3_per_day"), 0);
       }},
      {"a gas lock",
       [] { return Then(Repeat(PumpModel{}, 4), Repeat(Typical(PumpCondition::kGasLock), 20)); },
       600, AdviceKind::kStopAndInspect, AdviceUrgency::kNow,
       [](const Advice& a, const std::vector<AdviceCard>&) {
         EXPECT_EQ(a.condition, PumpCondition::kGasLock);
         EXPECT_EQ(a.since_s, kStart + 4 * kHour);
       }},
      {"silent for ten hours",
       [] { return Repeat(PumpModel{}, 24); },
       10 * kHour, AdviceKind::kNoData, AdviceUrgency::kToday,
       [](const Advice& a, const std::vector<AdviceCard>& cards) {
         // Silence is dated from the newest card, and its age is the row's silent_s, 10 h.
         EXPECT_EQ(a.since_s, cards.back().time_s);
         EXPECT_DOUBLE_EQ(Figure(a, "last_card_age_h"), 10);
         EXPECT_DOUBLE_EQ(Figure(a, "usual_interval_h"), 1);
       }},
      {"pounding on two cards only",
       [] { return Repeat(Fill(0.55), 2); },
       600, AdviceKind::kPumpingOff, AdviceUrgency::kWatch,
       [](const Advice& a, const std::vector<AdviceCard>&) {
         // The same fill of 0.55 earns kThisWeek in the first history; with two cards to go by,
         // the kind stays and the urgency drops to kWatch.
         EXPECT_NE(a.reason.find("watched, not acted on: 2 cards"), std::string::npos) << a.reason;
       }},
      {"healthy",
       [] { return Repeat(PumpModel{}, 24); },
       600, AdviceKind::kNothingToDo, AdviceUrgency::kNone,
       [](const Advice& a, const std::vector<AdviceCard>&) {
         // A healthy well still gets an entry, with its fillage, rather than an empty list.
         EXPECT_EQ(a.action, "nothing to do");
         EXPECT_GE(Figure(a, "fillage"), 0.85);
       }},
  };
  for (const History& h : histories) {
    SCOPED_TRACE(h.name);
    const std::vector<AdviceCard> cards = Hourly(h.pumps());
    AdviceOptions o;
    // Only the clock differs from the default options, which is why the checks may take the target
    // and the margin from defaults.
    o.now_s = cards.back().time_s + h.silent_s;
    AdviceWell well;
    well.strokes_per_minute = 6;
    // 1000 m of 22 mm steel: L / (E A).
    well.rod_stretch_m_per_n = 1000 / (kSteelModulusPa * std::numbers::pi / 4 * 0.022 * 0.022);
    const Result<WellAdvice> advice = AdviseWell(cards, well, o);
    ASSERT_TRUE(advice.ok()) << advice.status().message();
    // front() below needs an entry. This ASSERT is in the test body, so a failure here ends the
    // test and the remaining histories are not run.
    ASSERT_FALSE(advice->advice.empty());
    const Advice& a = advice->advice.front();
    // Compared by name so that a failure prints words rather than enum numbers.
    EXPECT_EQ(AdviceKindName(a.kind), AdviceKindName(h.first)) << a.action << " / " << a.reason;
    EXPECT_EQ(a.urgency, h.urgency) << a.action;
    EXPECT_EQ(advice->urgency, a.urgency);
    EXPECT_FALSE(a.action.empty());
    EXPECT_FALSE(a.reason.empty());
    // The checks read figures that belong to the expected kind; on another kind they would only
    // bury the mismatch above under missing figures.
    if (a.kind == h.first) h.check(a, cards);
    for (size_t i = 1; i < advice->advice.size(); ++i) {
      // Relies on the enumerators of AdviceUrgency rising with urgency.
      EXPECT_GE(advice->advice[i - 1].urgency, advice->advice[i].urgency) << "most urgent first";
    }
  }
}

// The loading is given directly on the well, over healthy cards, so the advice expected here comes
// from these numbers and not from the pump's condition.
TEST(Advice, LoadingChangesFollowTheirFormulas) {
  const std::vector<AdviceCard> cards = Hourly(Repeat(PumpModel{}, 6));
  AdviceOptions o;
  // Now is the newest card's time, so no silence adds advice of its own.
  o.now_s = cards.back().time_s;
  AdviceWell well;
  well.loading.rod_goodman_ratio = 1.25;
  well.loading.rod_section = 2;
  well.loading.gearbox_peak_torque_nm = 62000;
  well.loading.gearbox_rating_nm = 56000;
  well.loading.torque_peak_ratio = 1.4;
  well.loading.counterbalance_change_nm = 8000;
  const Result<WellAdvice> r = AdviseWell(cards, well, o);
  ASSERT_TRUE(r.ok());
  // Points into r->advice, which must stay unchanged while the map is used. A second advice of one
  // kind would replace the first.
  std::map<AdviceKind, const Advice*> by;
  for (const Advice& a : r->advice) by[a.kind] = &a;
  // Needed before the lookups below: operator[] would insert a null pointer for an absent kind,
  // and it would be dereferenced.
  ASSERT_TRUE(by.count(AdviceKind::kRodLoading) && by.count(AdviceKind::kGearboxLoading) &&
              by.count(AdviceKind::kCounterbalance));
  // At 1.25 times the limit the stress must fall to 1 / 1.25 = 0.8 of itself, a cut of 0.2.
  EXPECT_DOUBLE_EQ(Figure(*by[AdviceKind::kRodLoading], "stress_cut"), 1 - 1 / 1.25);
  EXPECT_EQ(by[AdviceKind::kRodLoading]->urgency, AdviceUrgency::kToday) << "25 % over";
  // Peak less rating: 62000 - 56000.
  EXPECT_DOUBLE_EQ(Figure(*by[AdviceKind::kGearboxLoading], "torque_cut_nm"), 6000);
  // The 8000 given above is shown in thousands with one decimal.
  EXPECT_NE(by[AdviceKind::kCounterbalance]->action.find("add 8.0 kN"), std::string::npos);
  EXPECT_FALSE(by.count(AdviceKind::kNothingToDo)) << "a loaded well is not said to be fine";

  // Within the limits: nothing of them, and the well is said to be fine.
  well.loading.rod_goodman_ratio = 0.9;
  // Under the 56000 rating still set. counterbalance_change_nm stays at 8000 as well, so the peak
  // ratio of 1.05 alone has to silence the counterbalance advice.
  well.loading.gearbox_peak_torque_nm = 50000;
  well.loading.torque_peak_ratio = 1.05;
  const Result<WellAdvice> fine = AdviseWell(cards, well, o);
  ASSERT_TRUE(fine.ok());
  ASSERT_EQ(fine->advice.size(), 1u);
  EXPECT_EQ(fine->advice[0].kind, AdviceKind::kNothingToDo);
}

// An empty history is a valid question with an answer, while a non-finite measure or an option out
// of range is an error. Each bad value is put right before the next is tried, so every refusal has
// one cause.
TEST(Advice, NoCardsIsNoDataAndBadInputIsRefused) {
  const Result<WellAdvice> none = AdviseWell({}, {}, {});
  ASSERT_TRUE(none.ok());
  ASSERT_EQ(none->advice.size(), 1u);
  EXPECT_EQ(none->advice[0].kind, AdviceKind::kNoData);

  std::vector<AdviceCard> cards(2);
  cards[1].time_s = 3600;
  cards[1].fillage = std::nan("");
  EXPECT_EQ(AdviseWell(cards, {}, {}).status().code(), ErrorCode::kInvalidArgument);
  cards[1].fillage = 0.5;
  // The infinity sits in the second point, so looking at the first one alone would not find it.
  cards[1].pump = {{0, 0}, {std::numeric_limits<double>::infinity(), 1}};
  EXPECT_EQ(AdviseWell(cards, {}, {}).status().code(), ErrorCode::kInvalidArgument);
  cards[1].pump.clear();
  // Zero and 1.5 lie on either side of the usable range. NaN compares false with everything, so a
  // test such as target <= 0 || target > 1 would let it through.
  for (double target : {0.0, 1.5, std::nan("")}) {
    AdviceOptions o;
    o.target_fillage = target;
    EXPECT_EQ(AdviseWell(cards, {}, o).status().code(), ErrorCode::kInvalidArgument) << target;
  }
  AdviceOptions o;
  // A window of no length is refused although the cards and the other options are now valid.
  o.condition.window_s = 0;
  EXPECT_EQ(AdviseWell(cards, {}, o).status().code(), ErrorCode::kInvalidArgument);
}

}  // namespace
}  // namespace tervolin::testing
