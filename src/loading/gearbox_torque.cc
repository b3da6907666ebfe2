// Gearbox torque and counterbalance.
//
// Net torque at the crankshaft, in the rotation's sense:
//   T(theta) = TF(theta) (W - B) - CB(theta)
// TF the torque factor, W the polished rod load, B the structural
// unbalance. The counterbalance takes off CB = M sin(psi) for weights on
// the cranks (M their largest moment, psi their centre's angle from 12
// o'clock: the crank angle, plus half a turn on a class III unit, plus the
// phase), or TF x the air cylinder's force at the polished rod (taken as
// constant over the stroke). The articulating parts' inertia is left out.
#include "gearbox_torque.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "oilfield_units.h"

namespace tervolin::loading {
namespace {

// Points where the torque factor is below this share of its largest are
// left off the permissible load curve (the load there could be anything).
constexpr double kPermissibleTorqueFactorShare = 0.1;
// A change of counterbalance that lowers the peak by less than this share
// is not worth making.
constexpr double kBalancedShare = 0.03;
// The crank's phase on the card's times: points read, and golden-section
// steps over a fifth of a turn (to 1e-5 rad).
constexpr size_t kFitPoints = 64;
constexpr int kPhaseSteps = 24;

double WrapTurn(double a) {
  a = std::fmod(a, 2 * kPi);
  return a < 0 ? a + 2 * kPi : a;
}

// Position of the unit as a share of its stroke at angle a (grid look-up).
double UnitShare(const UnitModel& unit, double a) {
  double x = a / (2 * kPi) * UnitModel::kGrid;
  x -= std::floor(x / UnitModel::kGrid) * UnitModel::kGrid;
  const int j = static_cast<int>(x);
  const double f = x - j;
  const double p = unit.GridPosition(j) + f * (unit.GridPosition(j + 1) - unit.GridPosition(j));
  return unit.stroke_m() > 0 ? p / unit.stroke_m() : 0;
}

// The counterbalance torque per unit of counterbalance (per N m of moment
// for cranks, per N for air) at crank angle a.
double CounterbalanceShape(const UnitModel& unit, double a, double torque_factor) {
  const PumpingUnit& u = unit.unit();
  if (u.kind == UnitKind::kAirBalanced) return torque_factor;
  const double half = u.kind == UnitKind::kConventional ? 0 : kPi;
  return std::sin(a + half + u.counterbalance_phase_rad);
}

double PresentCounterbalance(const PumpingUnit& u) {
  return u.kind == UnitKind::kAirBalanced ? u.air_counterbalance_n : u.counterbalance_moment_nm;
}

// The least of a function unimodal on [a, b] by golden section: one new
// value per step, the bracket shrinking by 0.618 each; the middle of the
// last bracket.
template <typename F>
double GoldenSectionMinimum(F f, double a, double b, int steps) {
  const double g = (std::sqrt(5.0) - 1) / 2;
  double x1 = b - g * (b - a), x2 = a + g * (b - a);
  double f1 = f(x1), f2 = f(x2);
  for (int k = 0; k < steps; ++k) {
    if (f1 < f2) {
      b = x2, x2 = x1, f2 = f1;
      x1 = b - g * (b - a), f1 = f(x1);
    } else {
      a = x1, x1 = x2, f1 = f2;
      x2 = a + g * (b - a), f2 = f(x2);
    }
  }
  return (a + b) / 2;
}

// The peak of the net torque's size over the cycle with counterbalance cb.
double PeakTorque(const std::vector<double>& rod_torque, const std::vector<double>& shape,
                  double cb) {
  double p = 0;
  for (size_t k = 0; k < rod_torque.size(); ++k) {
    p = std::max(p, std::fabs(rod_torque[k] - cb * shape[k]));
  }
  return p;
}

// The counterbalance that levels the peaks: the peak of |T| is convex in
// it (a maximum of absolute values of lines), so a search on a bracket
// wide enough for any card finds its least (to 1e-9 of the bracket).
double BalancedCounterbalance(const std::vector<double>& rod_torque,
                              const std::vector<double>& shape) {
  double rod_peak = 0, shape_peak = 0;
  for (size_t k = 0; k < rod_torque.size(); ++k) {
    rod_peak = std::max(rod_peak, std::fabs(rod_torque[k]));
    shape_peak = std::max(shape_peak, std::fabs(shape[k]));
  }
  const double b = shape_peak > 0 ? 4 * rod_peak / shape_peak : 0;
  if (!(b > 0)) return b / 2;
  return GoldenSectionMinimum([&](double cb) { return PeakTorque(rod_torque, shape, cb); }, 0, b,
                              44);
}

// What to change for the balanced counterbalance, in the unit's own terms.
std::string CounterbalanceAdvice(const PumpingUnit& u, const Loading& out) {
  char text[160];
  const double change = out.counterbalance_change;
  if (out.peak_torque_nm - out.balanced_peak_torque_nm <= kBalancedShare * out.peak_torque_nm) {
    std::snprintf(text, sizeof text, "balanced (peak within %.0f %% of the best)",
                  kBalancedShare * 100);
  } else if (u.kind == UnitKind::kAirBalanced) {
    std::snprintf(text, sizeof text, "%s the air pressure: %+.1f kN of counterbalance effect",
                  change > 0 ? "raise" : "lower", change / 1000);
  } else if (u.movable_weights_n > 0) {
    const double move = change / u.movable_weights_n;
    std::snprintf(text, sizeof text, "move the weights %s %.3f m (%.1f in)",
                  move > 0 ? "out" : "in", std::fabs(move), std::fabs(move) / kMetresPerInch);
  } else {
    std::snprintf(text, sizeof text, "%s %.1f kN m of counterbalance moment",
                  change > 0 ? "add" : "take off", std::fabs(change) / 1000);
  }
  return text;
}

}  // namespace

std::vector<double> CrankAngles(const UnitModel& unit, std::span<const double> t,
                                std::span<const double> x, double period, bool times_measured) {
  const size_t n = x.size();
  std::vector<double> out(n);
  const auto [lo_it, hi_it] = std::minmax_element(x.begin(), x.end());
  const double lo = *lo_it, span = std::max(*hi_it - lo, 1e-9);
  const size_t bottom = static_cast<size_t>(lo_it - x.begin());
  if (times_measured) {
    const double w = 2 * kPi / period;
    // The fit reads at most kFitPoints of the points, spread over the card:
    // the phase is the same to far below a degree.
    const size_t stride = std::max<size_t>(1, n / kFitPoints);
    const auto error = [&](double phase) {
      double sum = 0;
      for (size_t k = 0; k < n; k += stride) {
        const double d = UnitShare(unit, phase + w * (t[k] - t[bottom])) - (x[k] - lo) / span;
        sum += d * d;
      }
      return sum;
    };
    // The bottom point on the unit's bottom, then the phase that fits
    // best within a tenth of a turn of it (golden section).
    const double phase = GoldenSectionMinimum(error, unit.bottom_angle_rad() - 0.2 * kPi,
                                              unit.bottom_angle_rad() + 0.2 * kPi, kPhaseSteps);
    for (size_t k = 0; k < n; ++k) out[k] = WrapTurn(phase + w * (t[k] - t[bottom]));
    return out;
  }
  // From positions: the points from the bottom to the top (in card order)
  // are the upstroke, found on the unit's rising half; the rest on its
  // falling half.
  const size_t top = static_cast<size_t>(hi_it - x.begin());
  const double b0 = unit.bottom_angle_rad();
  const double up_span = WrapTurn(unit.top_angle_rad() - b0);
  for (size_t k = 0; k < n; ++k) {
    const bool up = (k + n - bottom) % n <= (top + n - bottom) % n;
    const double share = std::clamp((x[k] - lo) / span, 0.0, 1.0);
    // The unit's position is monotone on each half: bisect on it.
    double a = up ? b0 : b0 + up_span, b = up ? b0 + up_span : b0 + 2 * kPi;
    for (int s = 0; s < 24; ++s) {
      const double mid = (a + b) / 2;
      const bool below = UnitShare(unit, mid) < share;
      (below == up ? a : b) = mid;
    }
    out[k] = WrapTurn((a + b) / 2);
  }
  return out;
}

void FillGearboxTorque(const UnitModel& unit, std::span<const double> t,
                       std::span<const double> x, std::span<const double> load, double period,
                       bool times_measured, Loading* out) {
  const PumpingUnit& u = unit.unit();
  const size_t n = x.size();
  out->torque_known = true;
  out->crank_angle_rad = CrankAngles(unit, t, x, period, times_measured);
  std::vector<double> tf(n), shape(n);
  out->rod_torque_nm.resize(n);
  out->counterbalance_torque_nm.resize(n);
  out->net_torque_nm.resize(n);
  const double present = PresentCounterbalance(u);
  double tf_max = 0;
  for (size_t k = 0; k < n; ++k) {
    tf[k] = unit.At(out->crank_angle_rad[k]).torque_factor_m;
    shape[k] = CounterbalanceShape(unit, out->crank_angle_rad[k], tf[k]);
    out->rod_torque_nm[k] = tf[k] * (load[k] - u.structural_unbalance_n);
    out->counterbalance_torque_nm[k] = present * shape[k];
    out->net_torque_nm[k] = out->rod_torque_nm[k] - out->counterbalance_torque_nm[k];
    tf_max = std::max(tf_max, std::fabs(tf[k]));
  }
  out->peak_torque_nm = PeakTorque(out->rod_torque_nm, shape, present);
  out->peak_upstroke_torque_nm = out->peak_downstroke_torque_nm = 0;
  for (size_t k = 0; k < n; ++k) {
    double& p = tf[k] >= 0 ? out->peak_upstroke_torque_nm : out->peak_downstroke_torque_nm;
    p = std::max(p, out->net_torque_nm[k]);
  }
  out->gearbox_rating_nm = u.gearbox_rating_nm;
  out->gearbox_loading = u.gearbox_rating_nm > 0 ? out->peak_torque_nm / u.gearbox_rating_nm : 0;

  // Counterbalance effect: the polished rod load the counterbalance holds
  // where the torque factor is largest.
  size_t widest = 0;
  for (size_t k = 0; k < n; ++k) {
    if (tf[k] > tf[widest]) widest = k;
  }
  out->counterbalance_effect_n =
      u.structural_unbalance_n + (tf[widest] > 0 ? present * shape[widest] / tf[widest] : 0);

  out->balanced_counterbalance = BalancedCounterbalance(out->rod_torque_nm, shape);
  out->balanced_peak_torque_nm = PeakTorque(out->rod_torque_nm, shape, out->balanced_counterbalance);
  out->counterbalance_change = out->balanced_counterbalance - present;
  out->counterbalance_advice = CounterbalanceAdvice(u, *out);

  if (u.gearbox_rating_nm > 0) {
    for (size_t k = 0; k < n; ++k) {
      if (std::fabs(tf[k]) < kPermissibleTorqueFactorShare * tf_max) continue;
      // TF (W - B) - CB = rating, for W: the upper limit on the upstroke
      // (TF > 0), the lower on the downstroke.
      out->permissible_position_m.push_back(x[k]);
      out->permissible_load_n.push_back(u.structural_unbalance_n +
                                        (u.gearbox_rating_nm + out->counterbalance_torque_nm[k]) /
                                            tf[k]);
      out->permissible_upper.push_back(tf[k] > 0);
    }
  }
}

}  // namespace tervolin::loading
