// Timings of the pump card on a 200-point card of a three-section well:
// the whole card with each method (Gibbs with 15 harmonics; strokes and
// diagnosis included), the diagnosis alone, and the forward model that
// made the card.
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
