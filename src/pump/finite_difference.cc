// Everitt and Jennings' explicit scheme for u_tt = a^2 u_xx - c u_t, in its
// lumped-mass form: with U up and x down, between nodes the tension is
// F = -E A (U[i+1] - U[i]) / dx, and each node's share of the rod mass m
// takes F[below] = F[above] - m (U_tt + c U_t), the time derivatives by
// central differences around the cycle. Eliminating F gives their
// U[i+1] = 2 U[i] - U[i-1] + (dx / a dt)^2 (U[i,j+1] - 2 U[i,j] + U[i,j-1])
// + c dx^2 / a^2 U_t; at a joint the node's mass is half of each side's.
#include "finite_difference.h"

#include <algorithm>
#include <cmath>

namespace tervolin::pump {

int SpaceSteps(double section_length_m, double wave_speed_m_s, double dt_s) {
  // The small allowance keeps a length that is a whole number of a dt
  // steps from taking one step more for rounding.
  const double steps = std::ceil(section_length_m / (wave_speed_m_s * dt_s) * (1 - 1e-12));
  return std::max(1, static_cast<int>(steps));
}

void EverittJenningsMarch(const RodString& rods, double period_s,
                          const std::vector<double>& position, const std::vector<double>& load,
                          std::vector<double>* pump_position, std::vector<double>* pump_load) {
  const size_t m = position.size();
  const double dt = period_s / static_cast<double>(m);
  const double c = rods.damping_per_s;

  struct Element {
    double dx, area;
  };
  std::vector<Element> elements;
  for (const RodElement& s : rods.sections) {
    const int n = SpaceSteps(s.length_m, rods.wave_speed_m_s, dt);
    for (int i = 0; i < n; ++i) elements.push_back({s.length_m / n, s.area_m2});
  }

  std::vector<double> u = position, u_next(m), force = load;
  const double inv_dt2 = 1 / (dt * dt), half_c_dt = c / (2 * dt);
  for (size_t i = 0; i <= elements.size(); ++i) {
    const double half_above = i > 0 ? elements[i - 1].area * elements[i - 1].dx / 2 : 0;
    const double half_below = i < elements.size() ? elements[i].area * elements[i].dx / 2 : 0;
    const double mass = rods.density_kg_m3 * (half_above + half_below);
    // The force below the node: the force above less the node's inertia
    // and damping, mass (U_tt + c U_t); the cycle's ends wrap round.
    const double a = mass * inv_dt2, b = mass * half_c_dt;
    auto inertia = [&](double prev, double here, double next) {
      return a * (next - 2 * here + prev) + b * (next - prev);
    };
    force[0] -= inertia(u[m - 1], u[0], u[1]);
    for (size_t j = 1; j + 1 < m; ++j) force[j] -= inertia(u[j - 1], u[j], u[j + 1]);
    force[m - 1] -= inertia(u[m - 2], u[m - 1], u[0]);
    if (i == elements.size()) break;
    const double compliance = elements[i].dx / (rods.modulus_pa * elements[i].area);
    for (size_t j = 0; j < m; ++j) u_next[j] = u[j] - force[j] * compliance;
    u.swap(u_next);
  }
  *pump_position = std::move(u);
  *pump_load = std::move(force);
}

}  // namespace tervolin::pump
