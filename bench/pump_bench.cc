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
// carried down three sections, the pump card synthesised at 200 points
// (ComputePumpCard's own loop, less the checks and the reading).
void BM_GibbsMethod(benchmark::State& state) {
  const PumpCardInput in = Card();
  const tervolin::pump::RodString rods =
      tervolin::pump::MakeRodString(in.rods, in.modulus_pa, in.rod_density_kg_m3,
                                    in.fluid_density_kg_m3, in.damping)
          .value();
  const double period = 60 / in.strokes_per_minute, w1 = 2 * tervolin::pump::kPi / period;
  const size_t n = in.time_s.size();
  for (auto _ : state) {
    tervolin::pump::HarmonicWalk walk(in.time_s, period);
    std::vector<double> wp(n), wl(n), position(n), load(n);
    double mp = 0, ml = 0;
    for (size_t k = 0; k < n; ++k) {
      wp[k] = walk.weight()[k] * in.position_m[k];
      wl[k] = walk.weight()[k] * (in.load_n[k] - rods.buoyant_weight_n);
      mp += wp[k];
      ml += wl[k];
    }
    double u0, f0;
    tervolin::pump::GibbsMean(rods, mp, ml, &u0, &f0);
    position.assign(n, u0);
    load.assign(n, f0);
    tervolin::pump::Complex pu, pf;
    for (int h = 1; h <= in.harmonics; ++h) {
      tervolin::pump::Complex cp, cl;
      walk.AddTermsNextCoefficients(pu, &position, pf, &load, wp, wl, &cp, &cl);
      tervolin::pump::GibbsHarmonic(rods, w1 * h, cp, cl, &pu, &pf);
    }
    walk.AddTerms(pu, &position, pf, &load);
    benchmark::DoNotOptimize(load.data());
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
