// Timings of a card's loading beside its pump card, on the 200-point card
// of a three-section well the pump card benchmark times: the pump card
// alone, the loading alone (rods, compression, intake, power), and the
// loading with a conventional unit's torque and counterbalance.
#include <benchmark/benchmark.h>

#include "tervolin/loading.h"
#include "tervolin/pump_card.h"

// By path, so the benchmarks build without the tests.
#include "../tests/pump/pump_fixtures.h"

namespace {

tervolin::PumpCardInput Card(tervolin::PumpCondition condition) {
  tervolin::SimulationInput well = tervolin::testing::ThreeSectionWell();
  well.points = 200;
  return tervolin::testing::SimulatedInput(well, condition);
}

void BM_PumpCard(benchmark::State& state) {
  const tervolin::PumpCardInput in = Card(tervolin::PumpCondition::kFluidPound);
  for (auto _ : state) {
    tervolin::Result<tervolin::PumpCardResult> r = tervolin::ComputePumpCard(in);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PumpCard);

// 0: rods, compression, intake and power; 1: with the unit's torque.
// The hitting-down card puts the string's bottom in compression, whose
// length is searched for.
void BM_Loading(benchmark::State& state) {
  const bool unit = state.range(0) == 1;
  const tervolin::PumpCondition condition =
      state.range(1) == 1 ? tervolin::PumpCondition::kHittingDown : tervolin::PumpCondition::kFluidPound;
  const tervolin::PumpCardInput in = Card(condition);
  const tervolin::PumpCardResult pump = tervolin::ComputePumpCard(in).value();
  tervolin::LoadingWell well;
  well.rod_grades = {"D", "D", "D"};
  if (unit) {
    well.unit = tervolin::CatalogueUnit("C-114D-133-54").value();
    well.unit->counterbalance_moment_nm = 40000;
  }
  state.SetLabel(std::string(unit ? "with unit" : "no unit") +
                 (state.range(1) == 1 ? ", bottom in compression" : ""));
  for (auto _ : state) {
    tervolin::Result<tervolin::Loading> r = tervolin::ComputeLoading(in, pump, well);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Loading)->Args({0, 0})->Args({1, 0})->Args({0, 1});

}  // namespace
