// RodLoads: the surface card's Fourier series, as the pump card takes it,
// carried down the rods section by section (Gibbs) to a given depth.
#include "rod_loads.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "fourier.h"
#include "gibbs.h"
#include "orientation.h"
#include "rod_string.h"

namespace tervolin::pump {

Result<RodLoads> RodLoads::Make(const PumpCardInput& given, double damping, int harmonics) {
  PumpCardInput checked = given;
  checked.damping = damping;
  const Result<RodString> rods = CheckedRods(checked);
  if (!rods.ok()) return rods.status();
  const size_t n = given.time_s.size();
  if (n < static_cast<size_t>(kMinPumpCardPoints) || given.position_m.size() != n ||
      given.load_n.size() != n) {
    return Status::InvalidArgument("time_s, position_m and load_n: too few points or lengths differ");
  }
  for (const auto* v : {&given.time_s, &given.position_m, &given.load_n}) {
    if (Status s = CheckFinite(*v, "card"); !s.ok()) return s;
  }
  const double period = 60 / given.strokes_per_minute;
  if (!std::is_sorted(given.time_s.begin(), given.time_s.end()) ||
      given.time_s[n - 1] - given.time_s[0] >= period) {
    return Status::InvalidArgument("time_s: decreasing or spanning a period or more");
  }
  if (harmonics < 1) return Status::InvalidArgument("harmonics is below 1");
  RodLoads out;
  out.reversed_ = CounterClockwise(given.position_m, given.load_n);
  const PumpCardInput& in = out.reversed_ ? Reversed(given) : given;
  out.time_s_ = in.time_s;
  out.period_s_ = period;
  out.rods_ = in.rods;
  out.modulus_pa_ = rods->modulus_pa;
  out.density_kg_m3_ = rods->density_kg_m3;
  out.fluid_density_kg_m3_ = in.fluid_density_kg_m3;
  out.wave_speed_m_s_ = rods->wave_speed_m_s;
  out.damping_per_s_ = rods->damping_per_s;
  out.rods_length_m_ = rods->length_m;
  out.buoyant_weight_n_ = rods->buoyant_weight_n;

  HarmonicWalk walk(in.time_s, period);
  std::vector<double> weighted_position(n), weighted_load(n);
  for (size_t k = 0; k < n; ++k) {
    weighted_position[k] = walk.weight()[k] * in.position_m[k];
    weighted_load[k] = walk.weight()[k] * (in.load_n[k] - rods->buoyant_weight_n);
    out.mean_position_ += weighted_position[k];
    out.mean_load_ += weighted_load[k];
  }
  const int used = std::min(harmonics, static_cast<int>((n - 1) / 2));
  const size_t rows = static_cast<size_t>(std::max(0, used));
  // Each harmonic's cos h w t and sin h w t at the points, kept for every
  // depth asked (the walk's own rows, read out through its AddTerm).
  out.cos_.assign(rows * n, 0.0);
  out.sin_.assign(rows * n, 0.0);
  std::vector<double> row(n);
  for (size_t h = 0; h < rows; ++h) {
    walk.Next();
    Complex u, f;
    walk.Coefficients(weighted_position, weighted_load, &u, &f);
    out.surface_u_.push_back(u);
    out.surface_f_.push_back(f);
    std::fill(row.begin(), row.end(), 0.0);
    walk.AddTerm(Complex(1, 0), &row);
    std::copy(row.begin(), row.end(), out.cos_.begin() + static_cast<std::ptrdiff_t>(h * n));
    std::fill(row.begin(), row.end(), 0.0);
    walk.AddTerm(Complex(0, -1), &row);
    std::copy(row.begin(), row.end(), out.sin_.begin() + static_cast<std::ptrdiff_t>(h * n));
  }
  return out;
}

void RodLoads::DynamicLoadAt(double depth_m, std::vector<double>* load_n) const {
  // The rods above depth_m, the last section cut there; the damping
  // coefficient stays the whole string's.
  RodString upper;
  upper.modulus_pa = modulus_pa_;
  upper.density_kg_m3 = density_kg_m3_;
  upper.wave_speed_m_s = wave_speed_m_s_;
  upper.damping_per_s = damping_per_s_;
  double top = 0;
  const double depth = std::clamp(depth_m, 0.0, rods_length_m_);
  for (const RodSection& s : rods_) {
    if (top >= depth) break;
    const double length = std::min(s.length_m, depth - top);
    upper.sections.push_back({length, CircleArea(s.diameter_m)});
    top += s.length_m;
  }
  const size_t n = time_s_.size();
  load_n->assign(n, mean_load_);  // a constant force passes every section unchanged
  const double w1 = 2 * kPi / period_s_;
  for (size_t h = 0; h < surface_u_.size(); ++h) {
    Complex u = surface_u_[h], f = surface_f_[h];
    if (!upper.sections.empty()) {
      GibbsHarmonic(upper, w1 * static_cast<double>(h + 1), surface_u_[h], surface_f_[h], &u, &f,
                    damping_per_s_);
    }
    // Re(f e^{i h w t}).
    const double* c = &cos_[h * n];
    const double* s = &sin_[h * n];
    double* out = load_n->data();
    for (size_t k = 0; k < n; ++k) out[k] += f.real() * c[k] - f.imag() * s[k];
  }
}

}  // namespace tervolin::pump
