// The unit's linkage in a plane: the saddle bearing at the origin, the
// well toward +x, the crankshaft I to one side and sqrt(K^2 - I^2) below.
// A class I unit (conventional) has its equalizer bearing C behind the
// saddle and the crank behind too; class III (phased crank, air balanced)
// both ahead, toward the well.
#include "unit_kinematics.h"

#include <cmath>
#include <string>
#include <tuple>

#include "oilfield_units.h"
#include "platform/guarded.h"
#include "tervolin/loading.h"

namespace tervolin {
namespace loading {
namespace {

// An angle of (-3 pi, 3 pi) (atan2 plus or minus acos) to (-pi, pi].
double Wrap(double a) {
  if (a > kPi) return a - 2 * kPi;
  if (a <= -kPi) return a + 2 * kPi;
  return a;
}

// Lowest and highest beam angle: sampled, then refined by golden section.
template <typename F>
double Refine(F f, double lo, double hi, bool lowest) {
  const double g = (std::sqrt(5.0) - 1) / 2;
  double a = lo, b = hi;
  for (int k = 0; k < 32; ++k) {
    const double x1 = b - g * (b - a), x2 = a + g * (b - a);
    const bool first = lowest ? f(x1) < f(x2) : f(x1) > f(x2);
    if (first) b = x2; else a = x1;
  }
  return (a + b) / 2;
}

}  // namespace

Result<UnitModel> UnitModel::Make(const PumpingUnit& unit) {
  for (const auto& [v, name] : {std::pair{unit.a_m, "a_m"}, std::pair{unit.c_m, "c_m"},
                                std::pair{unit.i_m, "i_m"}, std::pair{unit.k_m, "k_m"},
                                std::pair{unit.p_m, "p_m"}, std::pair{unit.r_m, "r_m"}}) {
    if (!std::isfinite(v) || !(v > 0)) {
      return Status::InvalidArgument(std::string("unit.") + name + " is not a number above 0");
    }
  }
  if (!(unit.k_m > unit.i_m)) return Status::InvalidArgument("unit.k_m is not above unit.i_m");
  UnitModel m;
  m.unit_ = unit;
  m.class_sign_ = unit.kind == UnitKind::kConventional ? -1 : 1;
  m.height_m_ = std::sqrt(unit.k_m * unit.k_m - unit.i_m * unit.i_m);
  m.rotation_ = unit.rotation == CrankRotation::kCounterClockwise ? -1 : 1;
  std::vector<double> beam(kGrid);
  int low = 0, high = 0;
  for (int j = 0; j < kGrid; ++j) {
    if (!m.BeamAngle(2 * kPi * j / kGrid, &beam[static_cast<size_t>(j)], nullptr)) {
      return Status::InvalidArgument("unit: the pitman cannot reach the crank at " +
                                     std::to_string(360 * j / kGrid) + " degrees");
    }
    if (beam[static_cast<size_t>(j)] < beam[static_cast<size_t>(low)]) low = j;
    if (beam[static_cast<size_t>(j)] > beam[static_cast<size_t>(high)]) high = j;
  }
  const double step = 2 * kPi / kGrid;
  const auto angle = [&m](double t) {
    double b = 0;
    m.BeamAngle(t, &b, nullptr);
    return b;
  };
  const double bottom = Refine(angle, (low - 1) * step, (low + 1) * step, true);
  const double top = Refine(angle, (high - 1) * step, (high + 1) * step, false);
  m.lowest_beam_rad_ = angle(bottom);
  m.stroke_m_ = unit.a_m * (angle(top) - m.lowest_beam_rad_);
  if (!std::isfinite(m.stroke_m_)) return Status::InvalidArgument("unit: dimensions too large");
  m.bottom_rad_ = std::fmod(bottom + 2 * kPi, 2 * kPi);
  m.top_rad_ = std::fmod(top + 2 * kPi, 2 * kPi);
  m.grid_.resize(kGrid);
  for (size_t j = 0; j < beam.size(); ++j) {
    m.grid_[j] = unit.a_m * (beam[j] - m.lowest_beam_rad_);
  }
  return m;
}

bool UnitModel::BeamAngle(double theta, double* beam_rad, UnitPosition* p) const {
  const PumpingUnit& u = unit_;
  // The crank pin, clockwise from 12 o'clock by the geometric angle.
  const double phi = rotation_ * theta;
  const double qx = class_sign_ * u.i_m, qy = -height_m_;
  const double px = qx + u.r_m * std::sin(phi), py = qy + u.r_m * std::cos(phi);
  // The equalizer bearing E = s C (cos b, sin b) is P from the pin:
  // rho cos(b - gamma) = (C^2 + rho^2 - P^2) / (2 s C).
  const double rho = std::hypot(px, py), gamma = std::atan2(py, px);
  const double q = (u.c_m * u.c_m + rho * rho - u.p_m * u.p_m) / (2 * class_sign_ * u.c_m);
  if (!(rho > 0) || !(std::fabs(q) <= rho)) return false;  // NaN too: dimensions too large
  const double spread = std::acos(q / rho);
  const double b1 = Wrap(gamma + spread), b2 = Wrap(gamma - spread);
  const double b = std::fabs(b1) < std::fabs(b2) ? b1 : b2;  // the beam near level
  *beam_rad = b;
  if (p == nullptr) return true;
  // Statics. The pitman pulls E toward the pin with tension T along
  // e = (E - pin) / P; the beam's moments about the saddle: the rod load W
  // at arm A, -W A - T (E x e) = 0. The crank gets T e at the pin, whose
  // moment about the crankshaft the gearbox must answer.
  const double ex = class_sign_ * u.c_m * std::cos(b), ey = class_sign_ * u.c_m * std::sin(b);
  const double dx = (ex - px) / u.p_m, dy = (ey - py) / u.p_m;
  const double e_cross = ex * dy - ey * dx;
  if (std::fabs(e_cross) < 1e-12) return false;
  const double tension_per_load = -u.a_m / e_cross;
  if (!std::isfinite(tension_per_load) || !std::isfinite(b)) return false;
  const double crank_cross = (px - qx) * dy - (py - qy) * dx;
  p->torque_factor_m = rotation_ * crank_cross * tension_per_load;
  p->position_m = u.a_m * (b - lowest_beam_rad_);
  return true;
}

UnitPosition UnitModel::At(double crank_angle_rad) const {
  double b = 0;
  UnitPosition p;
  BeamAngle(crank_angle_rad, &b, &p);
  return p;
}

}  // namespace loading

Result<UnitPosition> UnitPositionAt(const PumpingUnit& unit, double crank_angle_rad) try {
  if (!std::isfinite(crank_angle_rad)) {
    return Status::InvalidArgument("crank_angle_rad is not a finite number");
  }
  Result<loading::UnitModel> m = loading::UnitModel::Make(unit);
  if (!m.ok()) return m.status();
  return m->At(crank_angle_rad);
} catch (...) {
  return CaughtStatus("loading");
}

}  // namespace tervolin
