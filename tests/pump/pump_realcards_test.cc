// Every field card of the real-card folder gives a finite pump card with
// a fillage in 0..1, and the two methods agree on it. Skips when the
// folder is absent. Prints the conditions and fillages it found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include "pump_fixtures.h"
#include "tervolin/pump_card.h"
#include "tervolin/well_condition.h"
#include "testing/realcards.h"

namespace tervolin::testing {

// A record of several strokes taken for one card is refused as such.
inline bool HoldsSeveralStrokes(const Result<PumpCardResult>& r) {
  return !r.ok() && r.status().code() == ErrorCode::kInvalidArgument &&
         r.status().message().find("strokes; a card is one stroke") != std::string::npos;
}

namespace {

TEST(PumpRealCards, FiniteCardsWithFillageInRange) {
  const std::vector<RealCard> cards = LoadRealCards();
  if (cards.empty()) GTEST_SKIP() << "no real-card folder";
  constexpr double kMethodTolerance = 0.01;  // normalised RMS
  std::map<std::string, int> conditions;
  int fills[11] = {};
  double worst = 0;
  for (const RealCard& c : cards) {
    const std::string name = c.folder + "/" + c.name;
    // Recorded positions, equal time steps: the controllers sample so.
    Result<PumpCardInput> in =
        PumpCardInputFromFigure(RecordedCard(c), WellFor(c), CardTiming::kEqualSteps);
    ASSERT_TRUE(in.ok()) << name << ": " << in.status().message();
    const Result<PumpCardResult> gibbs = ComputePumpCard(*in);
    if (HoldsSeveralStrokes(gibbs)) continue;  // a record of strokes is refused, not drawn
    ASSERT_TRUE(gibbs.ok()) << name << ": " << gibbs.status().message();
    for (const PumpCardPoint& p : gibbs->points) {
      ASSERT_TRUE(std::isfinite(p.position_m) && std::isfinite(p.load_n)) << name;
    }
    for (double v : {gibbs->gross_stroke_m, gibbs->net_stroke_m, gibbs->fluid_load_n,
                     gibbs->displacement_m3_per_day, gibbs->confidence}) {
      ASSERT_TRUE(std::isfinite(v)) << name;
    }
    EXPECT_GE(gibbs->fillage, 0) << name;
    EXPECT_LE(gibbs->fillage, 1) << name;
    in->method = PumpCardMethod::kFiniteDifference;
    const Result<PumpCardResult> fd = ComputePumpCard(*in);
    ASSERT_TRUE(fd.ok()) << name;
    const double nrms = NormalisedRms(gibbs->points, fd->points);
    EXPECT_LE(nrms, kMethodTolerance) << name;
    worst = std::max(worst, nrms);
    ++conditions[std::string(PumpConditionName(gibbs->condition))];
    ++fills[std::min(10, static_cast<int>(gibbs->fillage * 10))];
  }
  std::printf("%zu field cards; Gibbs against finite differences at most %.2g normalised RMS\n",
              cards.size(), worst);
  for (const auto& [name, count] : conditions) std::printf("  %-22s %3d\n", name.c_str(), count);
  for (int i = 0; i < 10; ++i) {
    std::printf("  fillage %.1f-%.1f%s %3d\n", i / 10.0, (i + 1) / 10.0, i == 9 ? "]" : ")",
                fills[i] + (i == 9 ? fills[10] : 0));
  }
}

}  // namespace
}  // namespace tervolin::testing

namespace tervolin::testing {
namespace {

// The input of a field card: its own well where the source gives one,
// else the typical well, said to be assumed.
Result<PumpCardInput> FieldInput(const RealCard& c) {
  Result<PumpCardInput> in =
      PumpCardInputFromFigure(RecordedCard(c), WellFor(c), CardTiming::kEqualSteps);
  if (in.ok()) in->rods_assumed = in->pump_assumed = !c.well.has_value();
  return in;
}

// The rods' buoyant weight as the analysis takes it.
double BuoyantRodWeight(const PumpCardInput& in) {
  double w = 0;
  for (const RodSection& r : in.rods) {
    w += (in.rod_density_kg_m3 - in.fluid_density_kg_m3) * 9.80665 * 3.14159265358979 / 4 *
         r.diameter_m * r.diameter_m * r.length_m;
  }
  return w;
}

// Field cards: a call has a confidence or is unknown (never between full
// and incomplete fill), carries its evidence, is
// the same for the card written backwards, and never a rod part while the
// polished rod carries well over the rods' weight.
TEST(PumpRealCards, CallsAreConfidentOrUnknownAndNoRodPartUnderLoad) {
  const std::vector<RealCard> cards = LoadRealCards();
  if (cards.empty()) GTEST_SKIP() << "no real-card folder";
  for (const RealCard& c : cards) {
    const std::string name = c.folder + "/" + c.name;
    const Result<PumpCardInput> in = FieldInput(c);
    ASSERT_TRUE(in.ok()) << name;
    const Result<PumpCardResult> r = ComputePumpCard(*in);
    if (HoldsSeveralStrokes(r)) continue;
    ASSERT_TRUE(r.ok()) << name;
    if (r->condition == PumpCondition::kUnknown) {
      EXPECT_EQ(r->confidence, 0) << name;
      // Between the full and the incomplete fill the nearer is called.
      EXPECT_FALSE(r->fillage >= 0.86 && r->fillage <= 0.90) << name << ": " << r->fillage;
    } else {
      EXPECT_GT(r->confidence, 0) << name;
      EXPECT_FALSE(r->evidence.empty()) << name;
      EXPECT_NE(r->runner_up, r->condition) << name;
    }
    // Written in reverse time order, the card reads the same.
    PumpCardInput backward = *in;
    std::reverse(backward.position_m.begin(), backward.position_m.end());
    std::reverse(backward.load_n.begin(), backward.load_n.end());
    const Result<PumpCardResult> back = ComputePumpCard(backward);
    ASSERT_TRUE(back.ok()) << name;
    EXPECT_EQ(back->condition, r->condition) << name;
    EXPECT_NEAR(back->fillage, r->fillage, 0.02) << name;
    const double peak = *std::max_element(in->load_n.begin(), in->load_n.end());
    if (peak > 1.5 * BuoyantRodWeight(*in)) {
      EXPECT_NE(r->condition, PumpCondition::kRodPart) << name << ": peak " << peak << " N";
    }
  }
}

// The well checked against its own card: on cards whose rods are assumed
// the fitted pump card's downstroke sits near zero (the travelling valve
// open, the plunger carrying nothing: within 10 % of the load span) on
// most cards, where the assumed string left it far off on most; and three
// plausible strings (19, 22, 25 mm) give the same class family on most.
TEST(PumpRealCards, AssumedRodsAreFittedToTheCardAndHoldAcrossStrings) {
  const std::vector<RealCard> cards = LoadRealCards();
  if (cards.empty()) GTEST_SKIP() << "no real-card folder";
  auto family = [](PumpCondition c) {
    return c == PumpCondition::kGasInterference ? PumpCondition::kFluidPound : c;
  };
  int assumed = 0, near_zero = 0, read = 0, same_family = 0;
  for (const RealCard& c : cards) {
    if (c.well) continue;
    Result<PumpCardInput> in = FieldInput(c);
    ASSERT_TRUE(in.ok());
    std::vector<PumpCondition> calls;
    for (double d : {0.022, 0.019, 0.025}) {
      PumpCardInput string = *in;
      for (RodSection& r : string.rods) r.diameter_m = d;
      const Result<PumpCardResult> r = ComputePumpCard(string);
      if (!r.ok()) break;
      calls.push_back(family(r->condition));
      if (d != 0.022) continue;
      const double span = r->features.upstroke_load_n - r->features.downstroke_load_n;
      if (!r->rod_check.fitted || !(span > 0)) continue;
      ++assumed;
      near_zero += std::fabs(r->features.downstroke_load_n) <= 0.1 * span;
      EXPECT_GE(r->rod_check.weight_n, r->rod_check.min_weight_n) << c.name;
      EXPECT_LE(r->rod_check.weight_n, r->rod_check.max_weight_n) << c.name;
    }
    if (calls.size() != 3) continue;
    ++read;
    same_family += calls[0] == calls[1] && calls[1] == calls[2];
  }
  std::printf("%d fitted cards, %d with the downstroke within 10 %% of the span of zero; %d of %d "
              "cards the same family on three strings\n",
              assumed, near_zero, same_family, read);
  ASSERT_GT(assumed, 100);
  EXPECT_GE(near_zero, 0.9 * assumed);
  EXPECT_GE(same_family, 0.8 * read);
}

// The two field cards whose wells are known: the first full, the second
// incompletely filled at about 0.80 (its gradual fall read at the valve's
// opening, not at the half-load).
TEST(PumpRealCards, CardsWithTheirWellsReadRight) {
  const std::vector<RealCard> cards = LoadRealCards();
  if (cards.empty()) GTEST_SKIP() << "no real-card folder";
  int seen = 0;
  for (const RealCard& c : cards) {
    if (c.folder != "contest2012") continue;
    ++seen;
    const Result<PumpCardResult> r = ComputePumpCard(FieldInput(c).value());
    ASSERT_TRUE(r.ok());
    if (c.name == "1.txt") {
      EXPECT_EQ(r->condition, PumpCondition::kFull) << PumpConditionName(r->condition);
      EXPECT_GE(r->fillage, 0.95);
    } else {
      EXPECT_TRUE(r->condition == PumpCondition::kGasInterference ||
                  r->condition == PumpCondition::kFluidPound)
          << PumpConditionName(r->condition);
      EXPECT_NEAR(r->fillage, 0.80, 0.06);
    }
  }
  EXPECT_EQ(seen, 2);
}

// A week of one well's clean cards, full to mildly pounding: no card is
// called a leak, tagging, a rod part or a gas lock, and the week's leading
// condition is full.
TEST(PumpRealCards, AWeekOfOneWellIsStable) {
  const std::vector<RealCard> cards = LoadRealCards();
  if (cards.empty()) GTEST_SKIP() << "no real-card folder";
  std::vector<WellCardCondition> week;
  for (const RealCard& c : cards) {
    if (c.folder != "la0024") continue;
    const Result<PumpCardResult> r = ComputePumpCard(FieldInput(c).value());
    ASSERT_TRUE(r.ok()) << c.name;
    const PumpCondition k = r->condition;
    EXPECT_TRUE(k == PumpCondition::kFull || k == PumpCondition::kFluidPound ||
                k == PumpCondition::kGasInterference || k == PumpCondition::kUnknown)
        << c.name << ": " << PumpConditionName(k);
    std::tm t{};
    ASSERT_NE(strptime(c.name.c_str(), "%Y-%m-%dT%H:%M:%S", &t), nullptr) << c.name;
    week.push_back({static_cast<int64_t>(timegm(&t)), k, r->confidence});
  }
  ASSERT_GE(week.size(), 70u);
  WellConditionOptions o;
  o.window_s = 8 * 24 * 3600;
  o.now_s = 0;
  for (const WellCardCondition& w : week) o.now_s = std::max(o.now_s, w.time_s);
  const Result<WellConditionSummary> s = SummarizeWellCondition(week, o);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->leading, PumpCondition::kFull) << PumpConditionName(s->leading);
  EXPECT_GE(2 * s->leading_count, s->confident_cards);
  std::printf("la0024: %s %d of %d (%d confident)\n",
              std::string(PumpConditionName(s->leading)).c_str(), s->leading_count,
              s->window_cards, s->confident_cards);
}

}  // namespace
}  // namespace tervolin::testing
