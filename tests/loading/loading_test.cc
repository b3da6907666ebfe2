// The loading of a card against what holds whatever our code says: the
// Goodman formula worked by hand on a card whose top loads are known, the
// work round a closed-form card, intake pressures a forward-model well was
// given, compression where the plunger strikes the bottom, and the energy
// balance of the gearbox torque over a cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "pump_fixtures.h"
#include "tervolin/loading.h"
#include "tervolin/pump_card.h"

namespace tervolin::testing {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kPsi = 6894.757293168;
constexpr double kG = 9.80665;

// A card whose surface series is one harmonic: position S (1 - cos wt) / 2
// and load W0 + dW sin wt. Its loads at the polished rod are exactly
// W0 +- dW, and its work round the cycle pi dW S / 2.
PumpCardInput OneHarmonicCard(double w0, double dw, double stroke, double spm) {
  PumpCardInput in;
  const int n = 200;
  const double period = 60 / spm;
  for (int k = 0; k < n; ++k) {
    const double t = period * k / n, a = 2 * kPi * k / n;
    in.time_s.push_back(t);
    in.position_m.push_back(stroke * (1 - std::cos(a)) / 2);
    in.load_n.push_back(w0 + dw * std::sin(a));
  }
  in.rods = {{1000, 0.0254}};
  in.pump_depth_m = 1000;
  in.plunger_diameter_m = 0.044;
  in.fluid_density_kg_m3 = 1000;
  in.strokes_per_minute = spm;
  in.harmonics = 1;
  in.calibrate_damping = false;
  return in;
}

TEST(Loading, GoodmanWorkedByHandAndWorkOfAClosedFormCard) {
  // Grade D (T = 115 000 psi), service factor 0.9, Smax 30 000 psi and
  // Smin 10 000 psi at the top of a 1 in rod:
  //   Sa = (115 000 / 4 + 0.5625 x 10 000) x 0.9 = 30 937.5 psi
  //   loading = (30 000 - 10 000) / (30 937.5 - 10 000) = 0.95522
  const double area = kPi / 4 * 0.0254 * 0.0254;
  const double smax = 30000 * kPsi, smin = 10000 * kPsi;
  const double w0 = (smax + smin) / 2 * area, dw = (smax - smin) / 2 * area;
  const PumpCardInput in = OneHarmonicCard(w0, dw, 3.0, 5);
  const Result<PumpCardResult> pump = ComputePumpCard(in);
  ASSERT_TRUE(pump.ok()) << pump.status().message();
  LoadingWell well;
  well.rod_grades = {"d"};
  well.service_factor = 0.9;
  const Result<Loading> l = ComputeLoading(in, *pump, well);
  ASSERT_TRUE(l.ok()) << l.status().message();
  ASSERT_EQ(l->tapers.size(), 1u);
  const TaperLoading& t = l->tapers[0];
  EXPECT_NEAR(t.max_stress_pa / kPsi, 30000, 1);
  EXPECT_NEAR(t.min_stress_pa / kPsi, 10000, 1);
  EXPECT_NEAR(t.tensile_strength_pa / kPsi, 115000, 1e-6);
  EXPECT_NEAR(t.allowable_stress_pa / kPsi, 30937.5, 1);
  EXPECT_NEAR(t.goodman_loading, 0.95522, 1e-4);
  EXPECT_FALSE(t.grade_assumed);
  EXPECT_NEAR(l->highest_goodman_loading, t.goodman_loading, 1e-12);
  // The rods' weight with couplings: 1 in rods, 2.904 lb/ft.
  EXPECT_NEAR(l->rods_weight_in_air_n, 2.904 * 14.5939 * 1000, 1);
  // Polished rod power: pi dW S / 2 per cycle x 5 / 60 cycles per second
  // (the trapezoid loop of 200 points is within 0.1 % of the integral).
  EXPECT_NEAR(l->polished_rod_power_w / (kPi * dw * 3.0 / 2 * 5 / 60), 1, 1e-3);

  // A user's own strength beats the grade; no grade at all is D, said so.
  well.tensile_strength_pa = {100000 * kPsi};
  EXPECT_NEAR(ComputeLoading(in, *pump, well)->tapers[0].tensile_strength_pa / kPsi, 100000, 1e-6);
  const Result<Loading> bare = ComputeLoading(in, *pump);
  EXPECT_TRUE(bare->tapers[0].grade_assumed);
  EXPECT_NE(bare->rods_note.find("taken as D"), std::string::npos) << bare->rods_note;
}

// Forward-model wells given an intake pressure: the card's own reading of
// it (from its fluid load only) comes back within 3 % of the discharge
// pressure, and the fluid level and depth follow from it.
TEST(Loading, IntakePressureOfForwardModelCards) {
  constexpr double kTolerance = 0.03;  // of Pd
  for (const double intake : {0.5e6, 2.0e6, 5.0e6, 8.0e6}) {
    for (const bool tapered : {false, true}) {
      SimulationInput w = tapered ? ThreeSectionWell() : OneSectionWell();
      w.intake_pressure_pa = intake;
      const SimulatedCard card = SimulateSurfaceCard(w).value();
      PumpCardInput in = PumpCardInputFromSimulation(w, card);
      in.intake_pressure_pa = 0;  // nothing of the answer reaches the pump card
      in.calibrate_damping = false;
      const Result<PumpCardResult> pump = ComputePumpCard(in);
      ASSERT_TRUE(pump.ok());
      LoadingWell well;
      well.tubing_pressure_pa = w.wellhead_pressure_pa;
      well.casing_pressure_pa = 0.3e6;
      const Result<Loading> l = ComputeLoading(in, *pump, well);
      ASSERT_TRUE(l.ok()) << l.status().message();
      const double pd = w.wellhead_pressure_pa + w.fluid_density_kg_m3 * kG * w.pump_depth_m;
      if (intake >= pd) continue;
      const std::string name = std::to_string(intake) + (tapered ? " tapered" : " one section");
      ASSERT_TRUE(l->intake_known) << name << ": " << l->intake_note;
      EXPECT_NEAR(l->discharge_pressure_pa, pd, 1) << name;
      EXPECT_NEAR(l->intake_pressure_pa, intake, kTolerance * pd) << name;
      EXPECT_TRUE(l->tubing_pressure_given && l->casing_pressure_given) << name;
      const double level = (l->intake_pressure_pa - 0.3e6) / (w.fluid_density_kg_m3 * kG);
      EXPECT_NEAR(l->fluid_level_above_pump_m, std::max(0.0, level), 1e-6) << name;
      EXPECT_NEAR(l->depth_to_fluid_m + l->fluid_level_above_pump_m, w.pump_depth_m, 1e-6) << name;
      // The lift: the pump's power below the polished rod's, most of it.
      EXPECT_GT(l->lift_efficiency, 0.5) << name;
      EXPECT_LT(l->lift_efficiency, 1.0) << name;
    }
  }
}

TEST(Loading, AssumedDataGivesNoFiguresItWouldDecide) {
  PumpCardInput in = SimulatedInput(ThreeSectionWell(), PumpCondition::kFull);
  in.pump_assumed = true;
  in.rods_assumed = true;
  const Result<PumpCardResult> pump = ComputePumpCard(in);
  ASSERT_TRUE(pump.ok());
  const Result<Loading> l = ComputeLoading(in, *pump);
  ASSERT_TRUE(l.ok());
  EXPECT_TRUE(l->rods_assumed);
  EXPECT_TRUE(l->tapers.empty());
  EXPECT_FALSE(l->intake_known);
  EXPECT_NE(l->intake_note.find("assumed"), std::string::npos) << l->intake_note;
  EXPECT_GT(l->polished_rod_power_w, 0);  // the surface card's own figure stands
  // No unit: no torque, and said so.
  EXPECT_FALSE(l->torque_known);
  EXPECT_TRUE(l->net_torque_nm.empty());
  EXPECT_NE(l->torque_note.find("no pumping unit"), std::string::npos) << l->torque_note;
}

// A plunger striking the bottom puts the bottom of the string in
// compression; a full pump's string hangs in tension throughout. The
// compressed length is about the load's deficit over the rods' weight per
// metre in the liquid (statics at the moment of the strike).
TEST(Loading, CompressionAtTheBottomWhereThePlungerStrikes) {
  SimulationInput w = ThreeSectionWell();
  for (const PumpCondition c : {PumpCondition::kFull, PumpCondition::kHittingDown}) {
    w.pump = TypicalPumpModel(c, RodLength(w)).value();
    const SimulatedCard card = SimulateSurfaceCard(w).value();
    const PumpCardInput in = PumpCardInputFromSimulation(w, card);
    const Result<PumpCardResult> pump = ComputePumpCard(in);
    ASSERT_TRUE(pump.ok());
    const Result<Loading> l = ComputeLoading(in, *pump);
    ASSERT_TRUE(l.ok());
    double simulated_min = 0;
    for (const PumpCardPoint& p : card.pump) simulated_min = std::min(simulated_min, p.load_n);
    const std::string name(PumpConditionName(c));
    // The pump end's load is the pump card's, which follows the simulated
    // plunger to within its harmonics' smoothing of the strike.
    EXPECT_NEAR(l->bottom_min_load_n, simulated_min, 0.1 * card.expected_fluid_load_n) << name;
    if (c == PumpCondition::kFull) {
      EXPECT_FALSE(l->bottom_in_compression) << name << " " << l->bottom_min_load_n;
      EXPECT_EQ(l->compression_length_m, 0) << name;
      continue;
    }
    ASSERT_LT(simulated_min, 0) << "the fixture's plunger must strike";
    EXPECT_TRUE(l->bottom_in_compression) << name;
    const double per_metre = (7850 - w.fluid_density_kg_m3) * kG * kPi / 4 * 0.019 * 0.019;
    const double statics = -l->bottom_min_load_n / per_metre;
    EXPECT_GT(l->compression_length_m, 0.5 * statics) << name;
    EXPECT_LT(l->compression_length_m, 2.0 * statics) << name;
    EXPECT_LT(l->compression_length_m, w.rods.back().length_m) << name;
    std::printf("%s: bottom min %.0f N (simulated plunger %.0f N), compressed %.0f m\n",
                name.c_str(), l->bottom_min_load_n, simulated_min, l->compression_length_m);
  }
}

// A card driven by the unit's own motion: over a cycle the net torque's
// work equals the surface card's (the counterbalance and the unbalance
// give back what they take), whatever the counterbalance.
TEST(Loading, EnergyBalanceOfTheNetTorque) {
  PumpingUnit conventional = CatalogueUnit("C-114D-133-54").value();
  conventional.counterbalance_moment_nm = 40000;
  PumpingUnit phased;
  phased.kind = UnitKind::kPhasedCrank;
  phased.a_m = 210 * 0.0254, phased.c_m = 120.5 * 0.0254, phased.i_m = 120 * 0.0254;
  phased.k_m = 220 * 0.0254, phased.p_m = 176 * 0.0254, phased.r_m = 47 * 0.0254;
  phased.counterbalance_moment_nm = 90000;
  phased.counterbalance_phase_rad = -0.4;
  phased.gearbox_rating_nm = 912000 * 0.1129848;
  PumpingUnit air = phased;
  air.kind = UnitKind::kAirBalanced;
  air.air_counterbalance_n = 40000;
  constexpr double kTolerance = 0.01;  // of the card's work: the loop's discretisation
  for (const PumpingUnit& unit : {conventional, phased, air}) {
    SimulationInput w = ThreeSectionWell();
    w.points = 240;
    const int m = 480;
    double stroke = 0;
    // The unit's motion from its bottom at equal time steps.
    double lo = 1e9;
    for (int j = 0; j < 3600; ++j) lo = std::min(lo, UnitPositionAt(unit, 2 * kPi * j / 3600)->position_m);
    double bottom = 0;
    for (int j = 0; j < 3600; ++j) {
      if (UnitPositionAt(unit, 2 * kPi * j / 3600)->position_m <= lo) bottom = 2 * kPi * j / 3600;
    }
    for (int j = 0; j < m; ++j) {
      const double p = UnitPositionAt(unit, bottom + 2 * kPi * j / m)->position_m;
      w.surface_position_m.push_back(p);
      stroke = std::max(stroke, p);
    }
    w.stroke_m = stroke;
    const SimulatedCard card = SimulateSurfaceCard(w).value();
    const PumpCardInput in = PumpCardInputFromSimulation(w, card);
    const Result<PumpCardResult> pump = ComputePumpCard(in);
    ASSERT_TRUE(pump.ok());
    LoadingWell well;
    well.unit = unit;
    const Result<Loading> l = ComputeLoading(in, *pump, well);
    ASSERT_TRUE(l.ok()) << l.status().message();
    ASSERT_TRUE(l->torque_known);
    const size_t n = l->net_torque_nm.size();
    ASSERT_EQ(n, in.time_s.size());
    // Trapezoids over the crank angle, the cycle closed.
    double work = 0;
    for (size_t k = 0; k < n; ++k) {
      const size_t j = (k + 1) % n;
      double da = l->crank_angle_rad[j] - l->crank_angle_rad[k];
      if (da < 0) da += 2 * kPi;
      work += (l->net_torque_nm[k] + l->net_torque_nm[j]) / 2 * da;
    }
    double card_work = 0;
    for (size_t k = 0; k < n; ++k) {
      const size_t j = (k + 1) % n;
      card_work += (in.load_n[k] + in.load_n[j]) / 2 * (in.position_m[j] - in.position_m[k]);
    }
    EXPECT_NEAR(work / card_work, 1, kTolerance) << unit.designation << " kind "
                                                 << static_cast<int>(unit.kind);
    // Levelling the peaks never raises the peak.
    EXPECT_LE(l->balanced_peak_torque_nm, l->peak_torque_nm * (1 + 1e-9));
    EXPECT_FALSE(l->counterbalance_advice.empty());
    // The crank angles found from the positions alone agree with the times'.
    well.times_measured = false;
    const Result<Loading> by_position = ComputeLoading(in, *pump, well);
    ASSERT_TRUE(by_position.ok());
    double worst = 0;
    for (size_t k = 0; k < n; ++k) {
      worst = std::max(worst, std::fabs(std::remainder(
                                  by_position->crank_angle_rad[k] - l->crank_angle_rad[k], 2 * kPi)));
    }
    EXPECT_LT(worst, 4 * kPi / 180) << "crank angle from positions, worst of the card";
  }
}

TEST(Loading, BadWellDataIsRefusedByName) {
  const PumpCardInput in = SimulatedInput(OneSectionWell(), PumpCondition::kFull);
  const PumpCardResult pump = ComputePumpCard(in).value();
  PumpingUnit broken = CatalogueUnit("C-80D-133-48").value();
  broken.p_m = 0.1;
  const struct {
    const char* field;
    std::function<void(LoadingWell*)> set;
  } cases[] = {
      {"rod_grades", [](LoadingWell* w) { w->rod_grades = {"Z"}; }},
      {"rod_grades", [](LoadingWell* w) { w->rod_grades = {"D", "D"}; }},
      {"tensile_strength_pa", [](LoadingWell* w) { w->tensile_strength_pa = {-1}; }},
      {"service_factor", [](LoadingWell* w) { w->service_factor = 0; }},
      {"service_factor", [](LoadingWell* w) { w->service_factor = std::nan(""); }},
      {"tubing_pressure_pa", [](LoadingWell* w) { w->tubing_pressure_pa = -1; }},
      {"casing_pressure_pa", [](LoadingWell* w) { w->casing_pressure_pa = std::nan(""); }},
      {"unit", [&](LoadingWell* w) { w->unit = broken; }},
  };
  for (const auto& c : cases) {
    LoadingWell well;
    c.set(&well);
    const Result<Loading> l = ComputeLoading(in, pump, well);
    ASSERT_FALSE(l.ok()) << c.field;
    EXPECT_EQ(l.status().code(), ErrorCode::kInvalidArgument) << c.field;
    EXPECT_NE(l.status().message().find(c.field), std::string::npos) << l.status().message();
  }
  PumpCardResult other = pump;
  other.points.pop_back();
  EXPECT_EQ(ComputeLoading(in, other).status().code(), ErrorCode::kInvalidArgument);
}

}  // namespace
}  // namespace tervolin::testing
