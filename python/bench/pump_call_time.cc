// The C++ side of the Python benchmark: the time of one ComputePumpCard on
// the 200-point card pump_bench.py times from Python (the same forward-model
// well and card), as the best of several runs, in nanoseconds per call.
// Usage: tervolin_py_pump_call_time [calls]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tervolin/pump_card.h"

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 20000;
  tervolin::SimulationInput well;
  well.rods = {{600.0, 0.025}, {400.0, 0.022}};
  well.pump_depth_m = 1000;
  well.plunger_diameter_m = 0.044;
  well.fluid_density_kg_m3 = 900;
  well.strokes_per_minute = 6;
  well.stroke_m = 3;
  well.intake_pressure_pa = 1e6;
  well.points = 200;
  const auto card = tervolin::SimulateSurfaceCard(well);
  if (!card.ok()) {
    std::fprintf(stderr, "%s\n", card.status().message().c_str());
    return 1;
  }
  const tervolin::PumpCardInput input = tervolin::PumpCardInputFromSimulation(well, *card);
  double best = 1e300;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) {
      const auto result = tervolin::ComputePumpCard(input);
      if (!result.ok()) return 1;
    }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / calls);
  }
  std::printf("%.1f\n", best);
  return 0;
}
