// A well's condition over its recent cards: the leading confident call
// with its count, ties to the more severe, the run it has held since, the
// newest card's age and "no data" for a silent well.
#include "tervolin/well_condition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace tervolin::testing {
namespace {

using C = PumpCondition;
constexpr int64_t kHour = 3600;
// Must differ from 0, which stands for no run in since_s; a run that starts at the first card then
// reads kT0, never none.
constexpr int64_t kT0 = 1'700'000'000;  // any clock

// Cards every `step` from kT0, one condition each at a confidence.
std::vector<WellCardCondition> Every(int64_t step, const std::vector<C>& conditions,
                                     double confidence = 0.8) {
  // Vector order is time order: card k is stamped k steps after kT0, so a run that starts at index
  // i is expected to begin at kT0 + i * step.
  std::vector<WellCardCondition> out;
  for (size_t k = 0; k < conditions.size(); ++k) {
    out.push_back({kT0 + static_cast<int64_t>(k) * step, conditions[k], confidence});
  }
  return out;
}

std::vector<C> Repeat(C c, int n) { return std::vector<C>(static_cast<size_t>(n), c); }
std::vector<C> Join(std::vector<C> a, const std::vector<C>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(WellCondition, Table) {
  // The window spans 24 h and its old end is open. In the row of 108 half-hourly cards the newest
  // is index 107, so index 59 is exactly 24 h old and drops out, which leaves 60 to 107: 48 cards.
  const int64_t half_hour = kHour / 2;
  // 48 half-hourly cards: the last 24 h of the well.
  const std::vector<C> gas_lock_26 =
      Join(Join(Repeat(C::kFull, 10), Repeat(C::kGasLock, 20)),
           Join(Repeat(C::kGasInterference, 12), Repeat(C::kGasLock, 6)));
  // Indices 0 to 39 are confident leaks; 40 to 47 are full at only 0.3. The latter count in the
  // window of 48 but not among the 40 confident, and must not end the leak's run although they are
  // the newest.
  std::vector<WellCardCondition> unsure_newest = Every(half_hour, Repeat(C::kTravellingValveLeak, 40));
  for (int k = 0; k < 8; ++k) unsure_newest.push_back({kT0 + (40 + k) * half_hour, C::kFull, 0.3});
  // The swaps move whole cards with their times, so the newest card now comes first in the list
  // while the pound run still starts at kT0 + 3 h.
  std::vector<WellCardCondition> shuffled = Every(kHour, Join(Repeat(C::kFull, 3), Repeat(C::kFluidPound, 5)));
  std::swap(shuffled[0], shuffled[7]);
  std::swap(shuffled[2], shuffled[5]);
  const struct Row {
    const char* name;
    std::vector<WellCardCondition> cards;
    // A well is silent once this exceeds its usual interval plus 3 h. Hourly cards give a limit of
    // 4 h: at 4 h there is still data, one second later there is none. A single card has no
    // interval, so its limit is 3 h alone.
    int64_t now_after_last;  // now - newest card
    bool no_data;
    C leading;
    int count, window, confident;
    // Start of the leading condition's latest run, not of its first: 10 full, 20 gas lock and 12
    // interference cards put the last gas lock run at index 42.
    int64_t since;  // 0: none
    int64_t interval;
  } rows[] = {
      {"no cards", {}, 0, true, C::kUnknown, 0, 0, 0, 0, 0},
      {"gas lock 26 of 48, held since the last interference", Every(half_hour, gas_lock_26),
       10 * 60, false, C::kGasLock, 26, 48, 48, kT0 + 42 * half_hour, half_hour},
      {"older cards than the day do not count",
       Every(half_hour, Join(Repeat(C::kRodPart, 60), Repeat(C::kFull, 48))), 0, false, C::kFull,
       48, 48, 48, kT0 + 60 * half_hour, half_hour},
      {"a tie goes to the more severe", Every(kHour, Join(Repeat(C::kFull, 3), Repeat(C::kStandingValveLeak, 3))),
       0, false, C::kStandingValveLeak, 3, 6, 6, kT0 + 3 * kHour, kHour},
      {"unsure newest cards neither lead nor break the run", unsure_newest, 0, false,
       C::kTravellingValveLeak, 40, 48, 40, kT0, half_hour},
      {"silent beyond its interval and the silence", Every(kHour, Repeat(C::kFull, 10)),
       kHour + 3 * kHour + 1, true, C::kFull, 10, 10, 10, kT0, kHour},
      {"late, but within the silence", Every(kHour, Repeat(C::kFull, 10)), 4 * kHour, false,
       C::kFull, 10, 10, 10, kT0, kHour},
      {"only unknown and unsure calls", Every(kHour, Repeat(C::kUnknown, 5), 0.9), 0, false,
       C::kUnknown, 0, 5, 0, 0, kHour},
      {"cards in any order", shuffled, 0, false, C::kFluidPound, 5, 8, 8, kT0 + 3 * kHour, kHour},
      {"one card", Every(kHour, {C::kHittingDown}), 2 * kHour, false, C::kHittingDown, 1, 1, 1, kT0,
       0},
      {"one card, silent", Every(kHour, {C::kHittingDown}), 3 * kHour + 1, true, C::kHittingDown, 1,
       1, 1, kT0, 0},
  };
  for (const Row& r : rows) {
    WellConditionOptions o;
    // Searched over all cards because one row is out of order; starting at kT0 gives the row
    // without cards a clock too.
    int64_t newest = kT0;
    for (const WellCardCondition& c : r.cards) newest = std::max(newest, c.time_s);
    o.now_s = newest + r.now_after_last;
    const Result<WellConditionSummary> s = SummarizeWellCondition(r.cards, o);
    ASSERT_TRUE(s.ok()) << r.name;
    EXPECT_EQ(s->no_data, r.no_data) << r.name;
    EXPECT_EQ(s->leading, r.leading) << r.name << ": " << PumpConditionName(s->leading);
    EXPECT_EQ(s->leading_count, r.count) << r.name;
    EXPECT_EQ(s->window_cards, r.window) << r.name;
    EXPECT_EQ(s->confident_cards, r.confident) << r.name;
    EXPECT_EQ(s->since_s, r.since) << r.name;
    EXPECT_EQ(s->usual_interval_s, r.interval) << r.name;
    if (!r.cards.empty()) {
      EXPECT_EQ(s->last_card_age_s, r.now_after_last) << r.name;
    }
  }
}

// A well pumping off over a day: full at first, then pound and gas by
// turns with unsure cards among them. The incomplete fill leads as one
// family with its members counted, from the first card of its run, the
// fillage falling; a condition that comes and goes is flip-flopping.
TEST(WellCondition, AnIncompleteFillLeadsAsAFamilyFromItsOnset) {
  std::vector<WellCardCondition> cards;
  for (int k = 0; k < 7; ++k) cards.push_back({kT0 + k * kHour, C::kFull, 0.9, 0.99});
  const C later[] = {C::kFluidPound, C::kGasInterference, C::kUnknown, C::kFluidPound,
                     C::kGasInterference, C::kFluidPound, C::kGasInterference, C::kUnknown,
                     C::kFluidPound, C::kGasInterference, C::kFluidPound, C::kGasInterference,
                     C::kFluidPound, C::kUnknown, C::kGasInterference, C::kFluidPound,
                     C::kGasInterference, C::kFluidPound};
  for (size_t k = 0; k < std::size(later); ++k) {
    cards.push_back({kT0 + static_cast<int64_t>(7 + k) * kHour, later[k],
                     later[k] == C::kUnknown ? 0.0 : 0.8, 0.9 - 0.008 * static_cast<double>(k)});
  }
  WellConditionOptions o;
  o.now_s = cards.back().time_s;
  Result<WellConditionSummary> s = SummarizeWellCondition(cards, o);
  ASSERT_TRUE(s.ok());
  EXPECT_TRUE(s->incomplete_fill_leads);
  EXPECT_EQ(s->window_cards, 24);  // the last 24 h of 25 hourly cards
  EXPECT_EQ(s->incomplete_fill_count, 15);
  EXPECT_EQ(s->fluid_pound_count, 8);
  EXPECT_EQ(s->gas_interference_count, 7);
  EXPECT_EQ(s->leading, C::kFluidPound);
  EXPECT_EQ(s->leading_count, 8);
  EXPECT_EQ(s->since_s, kT0 + 7 * kHour);  // the run's first card, not the last pound's
  EXPECT_NEAR(s->fillage_start, 0.99, 1e-9);
  EXPECT_LT(s->fillage_end, 0.8);
  EXPECT_EQ(s->changes, 1);
  EXPECT_FALSE(s->flip_flopping);

  std::vector<WellCardCondition> flipping;
  for (int k = 0; k < 12; ++k) {
    flipping.push_back({kT0 + k * kHour, k % 2 ? C::kGasLock : C::kFull, 0.9});
  }
  o.now_s = flipping.back().time_s;
  s = SummarizeWellCondition(flipping, o);
  ASSERT_TRUE(s.ok());
  EXPECT_FALSE(s->incomplete_fill_leads);
  EXPECT_EQ(s->leading, C::kGasLock);
  EXPECT_EQ(s->changes, 11);
  EXPECT_TRUE(s->flip_flopping);
  EXPECT_EQ(s->fillage_start, -1);  // no card says its fillage
}

TEST(WellCondition, OptionsAndBadOptions) {
  const std::vector<WellCardCondition> cards =
      Every(kHour, Join(Repeat(C::kGasLock, 4), Repeat(C::kFull, 2)), 0.6);
  WellConditionOptions o;
  o.now_s = kT0 + 5 * kHour;
  o.window_s = 2 * kHour;  // after the newest less 2 h: the newest two
  Result<WellConditionSummary> s = SummarizeWellCondition(cards, o);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->window_cards, 2);
  EXPECT_EQ(s->leading, C::kFull);
  // Wide enough for all six cards again, so the unknown result below comes from the confidence
  // alone: 0.6 passed the default threshold but is under 0.7.
  o.window_s = 24 * kHour;
  o.min_confidence = 0.7;  // none of them is confident enough
  s = SummarizeWellCondition(cards, o);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->leading, C::kUnknown);
  EXPECT_EQ(s->confident_cards, 0);
  // The unary plus turns each captureless lambda into a function pointer, so the list has one
  // element type. NaN is false in every ordered comparison, so a check written as x < 0 || x > 1
  // would let it through.
  for (auto spoil : {+[](WellConditionOptions& x) { x.window_s = 0; },
                     +[](WellConditionOptions& x) { x.silence_s = -1; },
                     +[](WellConditionOptions& x) { x.min_confidence = std::nan(""); }}) {
    WellConditionOptions bad;
    spoil(bad);
    EXPECT_EQ(SummarizeWellCondition(cards, bad).status().code(), ErrorCode::kInvalidArgument);
  }
  // Times at the ends of the clock give figures, not overflow.
  const std::vector<WellCardCondition> extreme = {{INT64_MIN, C::kFull, 0.9},
                                                  {INT64_MAX, C::kGasLock, 0.9}};
  WellConditionOptions far;
  // Plain subtraction would overflow here, both for the window's start and for the age INT64_MIN -
  // INT64_MAX; the age is expected to stop at the lowest value instead.
  far.now_s = INT64_MIN;
  s = SummarizeWellCondition(extreme, far);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->window_cards, 1);
  EXPECT_EQ(s->leading, C::kGasLock);
  EXPECT_EQ(s->last_card_age_s, INT64_MIN);
  EXPECT_FALSE(s->no_data);  // a card from the future is not silence
  EXPECT_EQ(PumpConditionSeverity(C::kRodPart), 4);
  EXPECT_EQ(PumpConditionSeverity(C::kFull), 0);
}

}  // namespace
}  // namespace tervolin::testing
