// Timings of the pump card on a 200-point card of a three-section well:
// Gibbs' method alone (15 harmonics), the whole card with each method
// (strokes and diagnosis included), the diagnosis alone, and the forward
// model that made the card.
#include <benchmark/benchmark.h>

#include "pump/fourier.h"
#include "pump/gibbs.h"
#include "pump/rod_string.h"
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

// The method alone: Fourier series of the surface card, the harmonics
// carried down three sections, the pump card synthesised at 200 points.
void BM_GibbsMethod(benchmark::State& state) {
  const PumpCardInput in = Card();
  const tervolin::pump::RodString rods =
      tervolin::pump::MakeRodString(in.rods, in.modulus_pa, in.rod_density_kg_m3,
                                    in.fluid_density_kg_m3, in.damping)
          .value();
  const double period = 60 / in.strokes_per_minute;
  std::vector<double> load = in.load_n;
  for (double& f : load) f -= rods.buoyant_weight_n;
  std::vector<tervolin::pump::Complex> pc, lc, ppc, plc;
  std::vector<double> position, pump_load;
  for (auto _ : state) {
    const tervolin::pump::PhaseTable table =
        tervolin::pump::MakePhaseTable(in.time_s, period, in.harmonics);
    tervolin::pump::FourierSeries(table, in.position_m, load, &pc, &lc);
    tervolin::pump::GibbsTransfer(rods, period, pc, lc, &ppc, &plc);
    tervolin::pump::EvaluateSeries(table, ppc, &position);
    tervolin::pump::EvaluateSeries(table, plc, &pump_load);
    benchmark::DoNotOptimize(pump_load.data());
  }
}
BENCHMARK(BM_GibbsMethod);

// The whole: pump card, strokes, fillage and diagnosis.
void BM_ComputePumpCard(benchmark::State& state) {
  PumpCardInput in = Card();
  in.method = state.range(0) == 0 ? PumpCardMethod::kGibbs : PumpCardMethod::kFiniteDifference;
  state.SetLabel(state.range(0) == 0 ? "Gibbs" : "finite differences");
  for (auto _ : state) {
    tervolin::Result<tervolin::PumpCardResult> r = tervolin::ComputePumpCard(in);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ComputePumpCard)->Arg(0)->Arg(1);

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
