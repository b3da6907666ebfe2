// The rod string as the wave equation sees it: sections with their cross
// sections, the material, the wave speed, the damping coefficient and the
// buoyant weight; plus the checks every pump-card input shares.
#ifndef TERVOLIN_PUMP_ROD_STRING_H_
#define TERVOLIN_PUMP_ROD_STRING_H_

#include <string_view>
#include <tuple>
#include <vector>

#include "tervolin/pump_card.h"
#include "tervolin/status.h"

namespace tervolin::pump {

constexpr double kGravity = 9.80665;  // m/s2
constexpr double kPi = 3.14159265358979323846;

struct RodElement {
  double length_m = 0;
  double area_m2 = 0;
};

struct RodString {
  std::vector<RodElement> sections;  // from the surface down
  double modulus_pa = 0;
  double density_kg_m3 = 0;
  double wave_speed_m_s = 0;    // a = sqrt(E / rho)
  double damping_per_s = 0;     // c = pi a nu / (2 L)
  double length_m = 0;          // L, sum of the sections
  double buoyant_weight_n = 0;  // (rho - rho_fluid) g A L summed over the sections
};

// Ok when value is finite and above 0 (or at least 0 with allow_zero);
// otherwise kInvalidArgument naming the field.
Status CheckPositive(double value, std::string_view field, bool allow_zero = false);

// Ok when every value is finite; otherwise kInvalidArgument naming the
// field and the index of the first bad value.
Status CheckFinite(const std::vector<double>& values, std::string_view field);

// The rod string of rods (1..kMaxRodSections sections, each with positive
// length and diameter) of a material, hanging in a fluid; nu is the
// dimensionless damping factor (>= 0). Fails with kInvalidArgument naming
// the first bad value.
Result<RodString> MakeRodString(const std::vector<RodSection>& rods, double modulus_pa,
                                double density_kg_m3, double fluid_density_kg_m3, double nu);

// Ok when the rods reach the pump: their length is at least the pump depth
// less 1 % of it.
Status CheckReachesPump(const RodString& rods, double pump_depth_m);

// The checks and the rod string a well's description shares, whether the
// pump card's input or the forward model's (both have these fields): pump
// depth, plunger, rate, the two pressures, then the rods and materials,
// and that the rods reach the pump.
template <typename Well>
Result<RodString> CheckedRods(const Well& w) {
  for (const auto& [v, name, zero] :
       {std::tuple{w.pump_depth_m, "pump_depth_m", false},
        std::tuple{w.plunger_diameter_m, "plunger_diameter_m", false},
        std::tuple{w.strokes_per_minute, "strokes_per_minute", false},
        std::tuple{w.wellhead_pressure_pa, "wellhead_pressure_pa", true},
        std::tuple{w.intake_pressure_pa, "intake_pressure_pa", true}}) {
    if (Status s = CheckPositive(v, name, zero); !s.ok()) return s;
  }
  Result<RodString> rods =
      MakeRodString(w.rods, w.modulus_pa, w.rod_density_kg_m3, w.fluid_density_kg_m3, w.damping);
  if (!rods.ok()) return rods;
  if (Status s = CheckReachesPump(*rods, w.pump_depth_m); !s.ok()) return s;
  return rods;
}

// Area of a circle of diameter d.
inline double CircleArea(double d) { return kPi / 4 * d * d; }

// The fluid load of a full pump: the pressure difference across it (the
// liquid column over the pump plus the wellhead pressure, less the intake
// pressure; never below 0) times the plunger area.
double ExpectedFluidLoad(double fluid_density_kg_m3, double pump_depth_m,
                         double wellhead_pressure_pa, double intake_pressure_pa,
                         double plunger_diameter_m);

}  // namespace tervolin::pump

#endif  // TERVOLIN_PUMP_ROD_STRING_H_
