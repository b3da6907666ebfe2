// Damping from the card's energy balance. The polished rod's work splits
// into what the damping dissipates along the rods and what reaches the
// plunger; the plunger's work is the fluid load lifted over the net
// travel. A nu too low leaves the pump card more work than the pump did,
// too high less; the work falls steadily with nu, so a secant finds it.
#include "damping.h"

#include <algorithm>
#include <cmath>

#include "gibbs.h"
#include "strokes.h"

namespace tervolin::pump {
namespace {

// Fill below which the card's work is the chamber's compression, not a
// lift over the stroke.
constexpr double kMinFill = 0.3;
// Most travel, share of the stroke, from a quarter to three quarters of
// the load on the pickup (the tubing's stretch spreads it), and from half
// to a quarter on the fall.
constexpr double kMaxPickupSpread = 0.25;
constexpr double kMaxFallSpread = 0.08;
// Measured over expected fluid load within which the card is the well's
// pump lifting its column (a wrong damping alone moves the card's by up
// to 40 %).
constexpr double kMinLoadRatio = 0.65;
constexpr double kMaxLoadRatio = 1.5;

}  // namespace

double HarmonicWork(const std::vector<Complex>& u, const std::vector<Complex>& f) {
  // Harmonic h of period T: the mean of load x velocity over the cycle is
  // Re(f conj(i h w u)) / 2, times T = 2 pi / w.
  double work = 0;
  for (size_t h = 0; h < u.size() && h < f.size(); ++h) {
    work += kPi * static_cast<double>(h + 1) * (f[h] * std::conj(u[h])).imag();
  }
  return work;
}

void PumpHarmonics(const RodString& rods, double nu, double w1,
                   const std::vector<Complex>& surface_u, const std::vector<Complex>& surface_f,
                   std::vector<Complex>* pump_u, std::vector<Complex>* pump_f) {
  const double c = kPi * rods.wave_speed_m_s * nu / (2 * rods.length_m);
  pump_u->resize(surface_u.size());
  pump_f->resize(surface_u.size());
  for (size_t h = 0; h < surface_u.size(); ++h) {
    GibbsHarmonic(rods, w1 * static_cast<double>(h + 1), surface_u[h], surface_f[h],
                  &(*pump_u)[h], &(*pump_f)[h], c);
  }
}

std::optional<double> HydraulicWork(const std::vector<PumpCardPoint>& points,
                                    double expected_fluid_load_n) {
  const StrokeReading s = ReadStrokes(points);
  const double fluid = s.upstroke_load_n - s.downstroke_load_n;
  if (!(expected_fluid_load_n > 0) || !(fluid > 0) || !(s.gross_m > 0) || s.fillage < kMinFill) {
    return std::nullopt;
  }
  // A card whose load disagrees with the well's pressures is not this
  // well's pump lifting (or the well data are wrong): nothing to balance.
  const double ratio = fluid / expected_fluid_load_n;
  if (ratio < kMinLoadRatio || ratio > kMaxLoadRatio) return std::nullopt;
  auto level = [&](double share) { return s.downstroke_load_n + share * fluid; };
  const double lowest = points[s.bottom].position_m;
  auto up = [&](double share) {
    return CrossingPosition(points, s.bottom, s.top, level(share), Crossing::kRising, Walk::kForward, 2);
  };
  auto down = [&](double share) {
    return CrossingPosition(points, s.top, s.bottom, level(share), Crossing::kFalling, Walk::kForward, 2);
  };
  const std::optional<double> pickup = up(0.5), up25 = up(0.25), up75 = up(0.75);
  const std::optional<double> fall25 = down(0.25), fall50 = down(0.5);
  if (!pickup || !up25 || !up75 || !fall25 || !fall50) return std::nullopt;
  // The valves change over quickly, as liquid does; a gas's compression
  // or expansion spreads the change and does work of its own. (The fall's
  // lower half: a wrong damping bends the load early in the downstroke.)
  if (*up75 - *up25 > kMaxPickupSpread * s.gross_m ||
      *fall50 - *fall25 > kMaxFallSpread * s.gross_m) {
    return std::nullopt;
  }
  const double travel = s.net_m - (*pickup - lowest);
  if (travel < kMinFill * s.gross_m) return std::nullopt;
  return expected_fluid_load_n * travel;
}

std::optional<double> SecantDamping(double a, double work_a, double b, double work_b,
                                    double target) {
  if (!(target > 0) || !(std::fabs(work_b - work_a) > 1e-9 * std::fabs(work_a))) {
    return std::nullopt;
  }
  const double nu = b + (target - work_b) * (b - a) / (work_b - work_a);
  if (!std::isfinite(nu) || nu < kMinDamping || nu > kMaxDamping) return std::nullopt;
  return nu;
}

}  // namespace tervolin::pump
