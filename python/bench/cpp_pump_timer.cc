// The C++ side of pump_bench.py, as a module of its own loaded into the
// same process: ComputePumpCard on an input built once, timed in C++, so
// that the binding's overhead is the difference of two timings taken on
// the same core at the same time.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "tervolin/pump_card.h"

namespace {

// Nanoseconds per ComputePumpCard: the best of `runs` runs of `calls`.
double BestNsPerCall(std::vector<double> time, std::vector<double> position,
                     std::vector<double> load, std::vector<std::pair<double, double>> rods,
                     double pump_depth, double plunger, double spm, double fluid_density,
                     double intake_pressure, int calls, int runs) {
  tervolin::PumpCardInput in;
  in.time_s = std::move(time);
  in.position_m = std::move(position);
  in.load_n = std::move(load);
  for (const auto& [length, diameter] : rods) in.rods.push_back({length, diameter});
  in.pump_depth_m = pump_depth;
  in.plunger_diameter_m = plunger;
  in.strokes_per_minute = spm;
  in.fluid_density_kg_m3 = fluid_density;
  in.intake_pressure_pa = intake_pressure;
  pybind11::gil_scoped_release unlocked;
  double best = 1e300;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) {
      if (!tervolin::ComputePumpCard(in).ok()) return -1;
    }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / calls);
  }
  return best;
}

}  // namespace

PYBIND11_MODULE(cpp_pump_timer, m) { m.def("best_ns_per_call", &BestNsPerCall); }
