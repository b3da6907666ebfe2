// Rod string properties and the input checks the pump card shares.
#include "rod_string.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tervolin::pump {

// Finiteness is tested first because NaN compares false with everything and would pass the sign
// test below. With allow_zero, zero is accepted too.
Status CheckPositive(double value, std::string_view field, bool allow_zero) {
  if (!std::isfinite(value)) {
    return Status::InvalidArgument(std::string(field) + " is not a finite number");
  }
  if (value < 0 || (value == 0 && !allow_zero)) {
    return Status::InvalidArgument(std::string(field) +
                                   (allow_zero ? " is negative" : " is not above 0"));
  }
  return Status::Ok();
}

Status CheckFinite(const std::vector<double>& values, std::string_view field) {
  for (size_t i = 0; i < values.size(); ++i) {
    if (!std::isfinite(values[i])) {
      return Status::InvalidArgument(std::string(field) + "[" + std::to_string(i) +
                                     "] is not a finite number");
    }
  }
  return Status::Ok();
}

// Checks each value before it is used, so the square root and the divisions get positive operands,
// and returns the first failure. The fluid may be denser than the rods, in which case the buoyant
// weight comes out negative.
Result<RodString> MakeRodString(const std::vector<RodSection>& rods, double modulus_pa,
                                double density_kg_m3, double fluid_density_kg_m3, double nu) {
  if (rods.empty()) return Status::InvalidArgument("rods: no rod section");
  if (rods.size() > static_cast<size_t>(kMaxRodSections)) {
    return Status::InvalidArgument("rods: more than " + std::to_string(kMaxRodSections) +
                                   " sections");
  }
  if (Status s = CheckPositive(modulus_pa, "modulus_pa"); !s.ok()) return s;
  if (Status s = CheckPositive(density_kg_m3, "rod_density_kg_m3"); !s.ok()) return s;
  if (Status s = CheckPositive(fluid_density_kg_m3, "fluid_density_kg_m3"); !s.ok()) return s;
  if (Status s = CheckPositive(nu, "damping", true); !s.ok()) return s;
  RodString out;
  out.modulus_pa = modulus_pa;
  out.density_kg_m3 = density_kg_m3;
  out.wave_speed_m_s = std::sqrt(modulus_pa / density_kg_m3);
  for (size_t i = 0; i < rods.size(); ++i) {
    const std::string name = "rods[" + std::to_string(i) + "]";
    if (Status s = CheckPositive(rods[i].length_m, name + ".length_m"); !s.ok()) return s;
    if (Status s = CheckPositive(rods[i].diameter_m, name + ".diameter_m"); !s.ok()) return s;
    const RodElement e{rods[i].length_m, CircleArea(rods[i].diameter_m)};
    out.sections.push_back(e);
    out.length_m += e.length_m;
    // Buoyancy: the rods displace the tubing's liquid (Archimedes).
    out.buoyant_weight_n +=
        (density_kg_m3 - fluid_density_kg_m3) * kGravity * e.area_m2 * e.length_m;
  }
  // Has to follow the loop, since it needs the whole string's length, which is above 0 because
  // there is at least one section and each length was checked. With a wave speed of 5000 m/s, 1000
  // m of rods and nu 0.1 it gives about 0.79 per second.
  out.damping_per_s = kPi * out.wave_speed_m_s * nu / (2 * out.length_m);
  return out;
}

Status CheckReachesPump(const RodString& rods, double pump_depth_m) {
  // One percent of shortfall is allowed: for a pump at 1000 m, 995 m of rods pass and 985 m do
  // not. A string longer than the depth is accepted.
  if (rods.length_m < pump_depth_m * 0.99) {
    return Status::InvalidArgument("rods: the string (" + std::to_string(rods.length_m) +
                                   " m) does not reach the pump (" + std::to_string(pump_depth_m) +
                                   " m)");
  }
  return Status::Ok();
}

double ExpectedFluidLoad(double fluid_density_kg_m3, double pump_depth_m,
                         double wellhead_pressure_pa, double intake_pressure_pa,
                         double plunger_diameter_m) {
  // The pressure across the plunger is the liquid column's plus the wellhead's, less the intake's.
  // For 1000 kg/m3, 1000 m, no wellhead pressure and 2 MPa at the intake it is about 7.8 MPa, or
  // some 20 kN on a 57 mm plunger.
  const double dp =
      fluid_density_kg_m3 * kGravity * pump_depth_m + wellhead_pressure_pa - intake_pressure_pa;
  // An intake pressure above the discharge side gives a load of 0, not a negative one.
  return std::max(0.0, dp) * CircleArea(plunger_diameter_m);
}

}  // namespace tervolin::pump
