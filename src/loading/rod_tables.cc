// Published rod figures: the API 11B grades' minimum tensile strength and
// the weight of steel rods with their couplings.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

#include "oilfield_units.h"
#include "platform/guarded.h"
#include "tervolin/loading.h"

namespace tervolin {
namespace {

using loading::kGravity;
using loading::kMetresPerInch;
using loading::kNewtonsPerMetrePerPoundPerFoot;
using loading::kPascalsPerPsi;
using loading::kPi;

// Minimum tensile strength of the API Spec 11B steel rod grades (the
// lower end of each grade's range: K 85 000 psi, C 90 000 psi, D and KD
// 115 000 psi), as the grade table of API Spec 11B gives them and rod
// makers' data sheets repeat them (e.g. the grade table of the API 11B
// sucker rod listing at m.worldinout.com: K 589 MPa, C 620 MPa, D 793 MPa).
constexpr std::array<RodGrade, 4> kGrades{{
    {"K", 85000 * kPascalsPerPsi},
    {"C", 90000 * kPascalsPerPsi},
    {"D", 115000 * kPascalsPerPsi},
    {"KD", 115000 * kPascalsPerPsi},
}};

// Weight in air of steel rods with couplings, lb/ft, by rod size in
// inches: API RP 11L, Table 4.1 (the rod weights Wr of its design tables).
struct RodWeight {
  double size_in;
  double lb_per_ft;
};
constexpr std::array<RodWeight, 6> kWeights{{
    {0.500, 0.726},
    {0.625, 1.135},
    {0.750, 1.634},
    {0.875, 2.224},
    {1.000, 2.904},
    {1.125, 3.676},
}};

// The table's rods weigh 8.7 % more than their steel bodies (7850 kg/m3):
// the couplings' share, taken for a size the table does not list.
constexpr double kCouplingShare = 0.087;
constexpr double kSteelDensity = 7850;
constexpr double kSameSizeM = 0.0005;

}  // namespace

std::span<const RodGrade> RodGrades() { return kGrades; }

Result<double> RodGradeTensileStrength(std::string_view grade) try {
  std::string upper;
  for (char c : grade) {
    if (!std::isspace(static_cast<unsigned char>(c))) {
      upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  for (const RodGrade& g : kGrades) {
    if (g.name == upper) return g.min_tensile_strength_pa;
  }
  return Status::NotFound("rod grade \"" + std::string(grade) + "\" is not one of K, C, D, KD");
} catch (...) {
  return CaughtStatus("loading");
}

double RodWeightInAirNPerM(double diameter_m) {
  if (!(diameter_m > 0) || !std::isfinite(diameter_m)) return 0;
  for (const RodWeight& w : kWeights) {
    if (std::fabs(w.size_in * kMetresPerInch - diameter_m) <= kSameSizeM) {
      return w.lb_per_ft * kNewtonsPerMetrePerPoundPerFoot;
    }
  }
  return kSteelDensity * kGravity * kPi / 4 * diameter_m * diameter_m * (1 + kCouplingShare);
}

}  // namespace tervolin
