// Timings of the pump card on a 200-point card of a three-section well:
// the whole card with each method (Gibbs with 15 harmonics; strokes and
// diagnosis included), the diagnosis alone (without and with the surface
// card), and the forward model that made the card.
#include <benchmark/benchmark.h>

#include "tervolin/pump_card.h"

// By path, so the benchmarks build without the tests.
#include "../tests/pump/pump_fixtures.h"

namespace {

using tervolin::PumpCardInput;
using tervolin::PumpCardMethod;
using tervolin::PumpCondition;

PumpCardInput Card() {
  tervolin::SimulationInput well = tervolin::testing::ThreeSectionWell();
  well.points = 200;
  return tervolin::testing::SimulatedInput(well, PumpCondition::kFluidPound);
}

// The whole: pump card, strokes, fillage and diagnosis; the damping
// calibrated on the card (2: the fixed damping, to compare; 3: the rods
// assumed, a 22 mm string fitted to the card, what the fit costs).
void BM_ComputePumpCard(benchmark::State& state) {
  PumpCardInput in = Card();
  in.method = state.range(0) == 1 ? PumpCardMethod::kFiniteDifference : PumpCardMethod::kGibbs;
  in.calibrate_damping = state.range(0) != 2;
  if (state.range(0) == 3) {
    in.rods = {{in.pump_depth_m, 0.022}};
    in.rods_assumed = true;
  }
  state.SetLabel(state.range(0) == 0   ? "Gibbs"
                 : state.range(0) == 1 ? "finite differences"
                 : state.range(0) == 2 ? "Gibbs, fixed damping"
                                       : "Gibbs, rods assumed and fitted");
  for (auto _ : state) {
    tervolin::Result<tervolin::PumpCardResult> r = tervolin::ComputePumpCard(in);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ComputePumpCard)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

void BM_Diagnosis(benchmark::State& state) {
  const PumpCardInput in = Card();
  tervolin::PumpCardResult r = tervolin::ComputePumpCard(in).value();
  const double expected = r.features.expected_fluid_load_n;
  for (auto _ : state) {
    tervolin::DiagnosePumpCard(expected, in.strokes_per_minute, in.plunger_diameter_m, &r);
    benchmark::DoNotOptimize(r.condition);
  }
}
BENCHMARK(BM_Diagnosis);

// The diagnosis as ComputePumpCard runs it: with the surface card (the
// tagging's surface spike, the rods' weight and work).
void BM_DiagnosisWithSurface(benchmark::State& state) {
  const PumpCardInput in = Card();
  tervolin::PumpCardResult r = tervolin::ComputePumpCard(in).value();
  tervolin::PumpDiagnosisInput d;
  d.expected_fluid_load_n = r.features.expected_fluid_load_n;
  d.strokes_per_minute = in.strokes_per_minute;
  d.plunger_diameter_m = in.plunger_diameter_m;
  d.intake_pressure_pa = in.intake_pressure_pa;
  d.discharge_pressure_pa = 2e7;
  d.buoyant_rod_weight_n = 4e4;
  d.wave_travel_s = 0.35;
  d.surface_position_m = in.position_m;
  d.surface_load_n = in.load_n;
  for (auto _ : state) {
    tervolin::DiagnosePumpCard(d, &r);
    benchmark::DoNotOptimize(r.condition);
  }
}
BENCHMARK(BM_DiagnosisWithSurface);

void BM_SimulateSurfaceCard(benchmark::State& state) {
  tervolin::SimulationInput well = tervolin::testing::ThreeSectionWell();
  well.pump.fill = 0.6;
  for (auto _ : state) {
    tervolin::Result<tervolin::SimulatedCard> card = tervolin::SimulateSurfaceCard(well);
    benchmark::DoNotOptimize(card);
  }
}
BENCHMARK(BM_SimulateSurfaceCard)->Unit(benchmark::kMillisecond);

}  // namespace
