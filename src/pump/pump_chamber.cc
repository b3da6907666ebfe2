// Chamber pressure by volume balance: liquid slightly compressible (bulk
// modulus K, volume L (1 - (p - Pi) / K)), gas isothermal (p V constant),
// valves ideal checks, leaks proportional to the pressure across them.
#include "pump_chamber.h"

#include <algorithm>
#include <cmath>

namespace tervolin::pump {

PumpChamber::PumpChamber(const ChamberSettings& settings) : s_(settings), p_(settings.intake_pa) {
  if (s_.start_with_gas) {
    gas_ = s_.intake_pa * s_.dead_volume_m3;
  } else {
    liquid_ = s_.dead_volume_m3;
  }
  StartUpstroke();
}

void PumpChamber::StartUpstroke() {
  // The fill is read where the downstroke's chamber pressure has risen
  // halfway from Pi to Pd (the load on the plunger has fallen halfway), so
  // the unfilled volume is the travel to get there.
  const double mid = (s_.intake_pa + s_.discharge_pa) / 2;
  const double squeeze = (s_.dead_volume_m3 + s_.fill * s_.swept_volume_m3) * (mid - s_.intake_pa) /
                         s_.bulk_modulus_pa;
  const double unfilled = std::max(0.0, (1 - s_.fill) * s_.swept_volume_m3 - squeeze);
  liquid_budget_ = std::numeric_limits<double>::infinity();
  gas_budget_ = 0;
  if (s_.fill >= 1) return;
  if (!s_.gas) {
    liquid_budget_ = s_.swept_volume_m3 - unfilled;  // the rest stays vapour
  } else if (s_.fill > 0) {
    // Gas at Pi that shrinks by the unfilled volume on its way to the
    // midpoint pressure: V (1 - Pi / mid).
    gas_budget_ = unfilled / (1 - s_.intake_pa / mid);
  } else {
    gas_budget_ = std::numeric_limits<double>::infinity();  // nothing but gas
    liquid_budget_ = 0;
  }
}

double PumpChamber::Contents(double p) const {
  return liquid_ * (1 - (p - s_.intake_pa) / s_.bulk_modulus_pa) + (gas_ > 0 ? gas_ / p : 0);
}

double PumpChamber::SolvePressure(double volume) const {
  // L (1 - (p - Pi) / K) + G / p = V, i.e. (L / K) p^2 - b p - G = 0 with
  // b = L (1 + Pi / K) - V; the positive root, in the form that does not
  // cancel.
  const double a = liquid_ / s_.bulk_modulus_pa;
  const double b = liquid_ * (1 + s_.intake_pa / s_.bulk_modulus_pa) - volume;
  const double root = std::sqrt(b * b + 4 * a * gas_);
  if (b >= 0) return (b + root) / (2 * a);
  return 2 * gas_ / (root - b);
}

double PumpChamber::Step(double z, double dt) {
  z = std::max(z, 0.0);
  // A new upstroke begins once the plunger, having been in the upper half
  // of its stroke, turns up again in the lower one: the rods' vibration may
  // turn it over briefly anywhere, and those turns are not strokes.
  const double stroke = s_.swept_volume_m3 / s_.plunger_area_m2;
  if (z > 0.5 * stroke) {
    armed_ = true;
    lowest_ = z;
  } else if (armed_) {
    lowest_ = std::min(lowest_, z);
    if (z > lowest_ + 0.01 * stroke) {
      armed_ = false;
      StartUpstroke();
    }
  }
  const double volume = s_.dead_volume_m3 + s_.plunger_area_m2 * z;

  // Leaks, implicit in the pressure they change: dV/dp of the contents is
  // -(L / K + G / p^2).
  const double compliance = liquid_ / s_.bulk_modulus_pa + (gas_ > 0 ? gas_ / (p_ * p_) : 0.0);
  if (compliance > 0) {
    liquid_ +=
        dt * s_.tv_conductance * (s_.discharge_pa - p_) / (1 + dt * s_.tv_conductance / compliance);
    liquid_ -=
        dt * s_.sv_conductance * (p_ - s_.intake_pa) / (1 + dt * s_.sv_conductance / compliance);
    liquid_ = std::max(liquid_, 0.0);
  }

  if (Contents(s_.intake_pa) <= volume) {
    // At intake pressure there is room: the standing valve is open.
    double room = volume - Contents(s_.intake_pa);
    const double gas_in = std::min(room, gas_budget_);
    gas_ += gas_in * s_.intake_pa;
    gas_budget_ -= gas_in;
    room -= gas_in;
    const double liquid_in = std::min(room, liquid_budget_);
    liquid_ += liquid_in;
    liquid_budget_ -= liquid_in;
    p_ = s_.intake_pa;  // what is left over is vapour
  } else {
    p_ = SolvePressure(volume);
    if (p_ > s_.discharge_pa) {
      // The travelling valve opens: the chamber gives up gas, then liquid.
      p_ = s_.discharge_pa;
      double excess = Contents(p_) - volume;
      const double gas_out = std::min(excess, gas_ / p_);
      gas_ -= gas_out * p_;
      excess -= gas_out;
      liquid_ -= excess / (1 - (p_ - s_.intake_pa) / s_.bulk_modulus_pa);
      liquid_ = std::max(liquid_, 0.0);
    }
  }
  return (s_.discharge_pa - p_) * s_.plunger_area_m2;
}

}  // namespace tervolin::pump
