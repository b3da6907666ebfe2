// The diagnosis against known answers: forward-model cards of wells that
// differ from what the analysis assumes (damping, point count, where the
// card starts, noise, geometry), each with the condition the model was
// given and the fillage its plunger showed; and the diagnosis's contract
// (evidence, runner-up, unknown below the margin, assumed wells).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "pump_fixtures.h"
#include "tervolin/pump_card.h"

namespace tervolin::testing {
namespace {

// Two sections to a shallow pump, a big plunger at a fast rate.
SimulationInput ShallowFastWell() {
  SimulationInput w;
  w.rods = {{420, 0.022}, {380, 0.019}};
  w.pump_depth_m = 800;
  w.plunger_diameter_m = 0.070;
  w.fluid_density_kg_m3 = 1000;
  w.strokes_per_minute = 9;
  w.stroke_m = 2.5;
  w.wellhead_pressure_pa = 0.8e6;
  w.intake_pressure_pa = 1.5e6;
  return w;
}

// The card's points moved round the cycle to start at point `start`, the
// times going on from the first.
void StartAt(size_t start, double period, PumpCardInput* in) {
  const size_t n = in->time_s.size();
  std::vector<double> t(n), x(n), f(n);
  for (size_t k = 0; k < n; ++k) {
    const size_t j = (start + k) % n;
    t[k] = in->time_s[j] - in->time_s[start] + (j < start ? period : 0);
    x[k] = in->position_m[j];
    f[k] = in->load_n[j];
  }
  in->time_s = t, in->position_m = x, in->load_n = f;
}

struct Case {
  const char* well;
  PumpCondition truth;
  PumpModel model;
  double model_damping = 0.1;  // the analysis keeps 0.1
  int points = 200;
  double start = 0;  // share of the cycle the card starts at (0: bottom, 0.5: top)
  double noise = 0;  // load noise, share of the fluid load
  bool gas_intake = false;
};

SimulationInput WellNamed(const std::string& name) {
  if (name == "one") return OneSectionWell();
  if (name == "three") return ThreeSectionWell();
  return ShallowFastWell();
}

PumpModel Model(PumpCondition c, double fill = -1) {
  PumpModel m = TypicalPumpModel(c, 1000).value();
  if (fill >= 0) m.fill = fill;
  return m;
}

std::vector<Case> Cases() {
  using C = PumpCondition;
  std::vector<Case> cases;
  const C all[] = {C::kFull,           C::kFluidPound,          C::kGasInterference,
                   C::kGasLock,        C::kTravellingValveLeak, C::kStandingValveLeak,
                   C::kHittingDown,    C::kHittingUp,           C::kRodPart};
  for (const char* well : {"one", "three", "shallow"}) {
    for (C c : all) cases.push_back({well, c, Model(c)});
    cases.push_back({well, C::kFluidPound, Model(C::kFluidPound, 0.35)});
    cases.push_back({well, C::kFluidPound, Model(C::kFluidPound, 0.8)});
    cases.push_back({well, C::kGasInterference, Model(C::kGasInterference, 0.4)});
  }
  // The same conditions where the model's rods damp otherwise than the
  // analysis takes, with other point counts, starts and noise.
  struct Variation {
    double damping;
    int points;
    double start;
    double noise;
  };
  const Variation variations[] = {{0.05, 200, 0, 0}, {0.2, 200, 0, 0},   {0.3, 200, 0, 0},
                                  {0.1, 100, 0, 0},  {0.1, 400, 0, 0},   {0.1, 200, 0.5, 0},
                                  {0.1, 200, 0.25, 0}, {0.1, 200, 0, 0.02}, {0.25, 144, 0.3, 0.01}};
  int i = 0;
  for (const Variation& v : variations) {
    for (C c : all) {
      const char* well = (i++ % 2) ? "one" : "three";
      cases.push_back({well, c, Model(c), v.damping, v.points, v.start, v.noise});
    }
  }
  return cases;
}

std::string Describe(const Case& c) {
  char text[200];
  std::snprintf(text, sizeof text, "%s well, %s fill %.2f, damping %.2f, %d points, start %.2f, noise %.2f",
                c.well, std::string(PumpConditionName(c.truth)).c_str(), c.model.fill,
                c.model_damping, c.points, c.start, c.noise);
  return text;
}

std::string Explain(const PumpCardResult& r) {
  std::string out = std::string(PumpConditionName(r.condition)) + " " +
                    std::to_string(r.confidence) + ", runner-up " +
                    std::string(PumpConditionName(r.runner_up)) + " " +
                    std::to_string(r.runner_up_confidence) + ", fillage " +
                    std::to_string(r.fillage) + ";";
  for (const PumpEvidence& e : r.evidence) {
    out += " " + std::string(e.name) + "=" + std::to_string(e.value);
  }
  return out;
}

TEST(Diagnosis, ForwardModelCardsReadTheirTrueCondition) {
  constexpr double kFillTolerance = 0.05;
  int right = 0, wrong = 0, unknown = 0;
  for (const Case& c : Cases()) {
    SimulationInput well = WellNamed(c.well);
    well.pump = c.model;
    if (c.model.parted_depth_m > 0) well.pump.parted_depth_m = 0.4 * RodLength(well);
    well.damping = c.model_damping;
    well.points = c.points;
    const Result<SimulatedCard> card = SimulateSurfaceCard(well);
    ASSERT_TRUE(card.ok()) << Describe(c) << ": " << card.status().message();
    if (c.noise > 0) {
      // Noise as a share of the fluid load, from the model's own generator.
      well.load_noise_n = c.noise * card->expected_fluid_load_n;
    }
    const SimulatedCard noisy = c.noise > 0 ? SimulateSurfaceCard(well).value() : *card;
    PumpCardInput in = PumpCardInputFromSimulation(well, noisy);
    in.damping = 0.1;
    if (c.start > 0) {
      StartAt(static_cast<size_t>(c.start * c.points), 60 / well.strokes_per_minute, &in);
    }
    const Result<PumpCardResult> r = ComputePumpCard(in);
    ASSERT_TRUE(r.ok()) << Describe(c);
    const bool ok = r->condition == c.truth;
    const bool unsure = r->condition == PumpCondition::kUnknown;
    right += ok;
    unknown += unsure;
    wrong += !ok && !unsure;
    if (c.model_damping == 0.1) {
      // The analysis's own damping: read right, or at most unsure.
      EXPECT_TRUE(ok || unsure) << Describe(c) << ": " << Explain(*r);
    } else {
      // Damped otherwise: unsure rather than wrong, but a small leak or
      // tag the damping hides may read as a full pump.
      // A gas lock may read as a nearly empty pump.
      const bool hidden = (r->condition == PumpCondition::kFull &&
                           (c.truth == PumpCondition::kStandingValveLeak ||
                            c.truth == PumpCondition::kHittingDown ||
                            c.truth == PumpCondition::kHittingUp)) ||
                          (c.truth == PumpCondition::kGasLock && r->fillage < 0.35 &&
                           (r->condition == PumpCondition::kFluidPound ||
                            r->condition == PumpCondition::kGasInterference));
      EXPECT_TRUE(ok || unsure || hidden) << Describe(c) << ": " << Explain(*r);
    }
    const bool delivers = c.truth != PumpCondition::kGasLock && c.truth != PumpCondition::kRodPart;
    if (ok && delivers) {
      EXPECT_NEAR(r->fillage, TrueFillage(*card), kFillTolerance) << Describe(c) << ": " << Explain(*r);
    }
  }
  std::printf("forward-model cards: %d right, %d unknown, %d wrong\n", right, unknown, wrong);
}

}  // namespace
}  // namespace tervolin::testing

namespace tervolin::testing {
namespace {

PumpCardResult Diagnosed(SimulationInput well, const PumpModel& model, bool rods_assumed = false) {
  well.pump = model;
  PumpCardInput in = PumpCardInputFromSimulation(well, SimulateSurfaceCard(well).value());
  in.rods_assumed = rods_assumed;
  return ComputePumpCard(in).value();
}

// Fills across the boundary between full and pounding are never unknown:
// each leans to the nearer class, the other is the runner-up, and the
// confidence falls towards the boundary rather than stepping to nothing.
TEST(Diagnosis, FillsBetweenFullAndPoundLeanToTheNearerWithLessConfidence) {
  struct Fill {
    double fill;
    PumpCondition nearer;
  };
  const Fill fills[] = {{0.75, PumpCondition::kFluidPound}, {0.84, PumpCondition::kFluidPound},
                        {0.87, PumpCondition::kFluidPound}, {0.89, PumpCondition::kFull},
                        {0.92, PumpCondition::kFull},       {1.0, PumpCondition::kFull}};
  double clear = 1;
  double near_boundary = 0;
  for (const Fill& f : fills) {
    PumpModel m;
    m.fill = f.fill;
    const PumpCardResult r = Diagnosed(OneSectionWell(), m);
    const PumpCondition other =
        f.nearer == PumpCondition::kFull ? PumpCondition::kFluidPound : PumpCondition::kFull;
    ASSERT_NE(r.condition, PumpCondition::kUnknown) << f.fill << ": " << Explain(r);
    const bool family = r.condition == PumpCondition::kFluidPound ||
                        r.condition == PumpCondition::kGasInterference;
    EXPECT_TRUE(r.condition == f.nearer ||
                (f.nearer == PumpCondition::kFluidPound && family))
        << f.fill << ": " << Explain(r);
    if (std::fabs(r.fillage - 0.88) < 0.02) {
      near_boundary = std::max(near_boundary, r.confidence);
      EXPECT_TRUE(r.runner_up == other || (other == PumpCondition::kFluidPound &&
                                           r.runner_up == PumpCondition::kGasInterference))
          << f.fill << ": " << Explain(r);
    } else if (std::fabs(r.fillage - 0.88) > 0.08) {
      clear = std::min(clear, r.confidence);
    }
    EXPECT_FALSE(r.evidence.empty());
  }
  EXPECT_GT(near_boundary, 0);
  EXPECT_LT(near_boundary, clear);
}

// The evidence names what decided the call, with its unit and threshold.
TEST(Diagnosis, TheCallCarriesItsEvidence) {
  const PumpCardResult r = Diagnosed(OneSectionWell(), TypicalPumpModel(PumpCondition::kFluidPound).value());
  ASSERT_EQ(r.condition, PumpCondition::kFluidPound) << Explain(r);
  bool fillage = false;
  for (const PumpEvidence& e : r.evidence) {
    EXPECT_FALSE(e.name.empty());
    EXPECT_FALSE(e.unit.empty());
    if (e.condition == PumpCondition::kFluidPound && e.name == "fillage") {
      fillage = true;
      EXPECT_NEAR(e.value, r.fillage, 1e-12);
      EXPECT_LT(e.value, e.threshold);
      EXPECT_TRUE(e.supports);
    }
  }
  EXPECT_TRUE(fillage) << Explain(r);
  EXPECT_GT(r.confidence, r.runner_up_confidence);
}

// A leak seen through rods the well does not have is not called; the
// fill, which does not rest on them, still is.
TEST(Diagnosis, AssumedRodsCapTheClassesThatRestOnThem) {
  const PumpCardResult known =
      Diagnosed(OneSectionWell(), TypicalPumpModel(PumpCondition::kTravellingValveLeak).value());
  ASSERT_EQ(known.condition, PumpCondition::kTravellingValveLeak) << Explain(known);
  const PumpCardResult assumed = Diagnosed(
      OneSectionWell(), TypicalPumpModel(PumpCondition::kTravellingValveLeak).value(), true);
  EXPECT_NE(assumed.condition, PumpCondition::kTravellingValveLeak) << Explain(assumed);
  EXPECT_TRUE(assumed.rods_assumed);
  const PumpCardResult pound =
      Diagnosed(OneSectionWell(), TypicalPumpModel(PumpCondition::kFluidPound).value(), true);
  EXPECT_EQ(pound.condition, PumpCondition::kFluidPound) << Explain(pound);
}

// An incomplete fill with a plunger striking the pump's bottom: both are
// reported, neither cancels the other.
TEST(Diagnosis, ConditionsCombine) {
  PumpModel m = TypicalPumpModel(PumpCondition::kFluidPound).value();
  m.tag_bottom_m = 0.15;
  const PumpCardResult r = Diagnosed(OneSectionWell(), m);
  const auto has = [&](PumpCondition c) {
    return r.condition == c ||
           std::find(r.also_present.begin(), r.also_present.end(), c) != r.also_present.end();
  };
  EXPECT_TRUE(has(PumpCondition::kFluidPound)) << Explain(r);
  EXPECT_TRUE(has(PumpCondition::kHittingDown)) << Explain(r);
}

}  // namespace
}  // namespace tervolin::testing

namespace tervolin::testing {
namespace {

// One load sample dropped to nothing or spiked is the measurement's: it is
// mended and reported, and the call is the clean card's; a clean card has
// nothing mended.
TEST(Diagnosis, AnIsolatedSpikeOrDropoutIsMendedAndReported) {
  for (PumpCondition c : {PumpCondition::kFluidPound, PumpCondition::kFull}) {
    const PumpCardInput clean = SimulatedInput(OneSectionWell(), c);
    const PumpCardResult base = ComputePumpCard(clean).value();
    ASSERT_EQ(base.condition, c);
    EXPECT_TRUE(base.mended_points.empty());
    const auto [lo, hi] = std::minmax_element(clean.load_n.begin(), clean.load_n.end());
    const struct {
      size_t at;
      double load;
    } faults[] = {{57, 0}, {140, *hi + 0.5 * (*hi - *lo)}, {199, *lo - 0.4 * (*hi - *lo)}};
    for (const auto& f : faults) {
      PumpCardInput in = clean;
      in.load_n[f.at] = f.load;
      const PumpCardResult r = ComputePumpCard(in).value();
      EXPECT_EQ(r.condition, c) << f.at << ": " << Explain(r);
      ASSERT_EQ(r.mended_points, std::vector<int>{static_cast<int>(f.at)}) << f.at;
      EXPECT_NEAR(r.fillage, base.fillage, 0.02) << f.at;
    }
  }
}

}  // namespace
}  // namespace tervolin::testing
