// A small catalogue of conventional pumping units by designation, their
// geometry at the longest stroke's crank hole.
//
// Source of every entry: B. Guo, W. C. Lyons and A. Ghalambor, Petroleum
// Production Engineering, A Computer-Assisted Approach (Elsevier, 2007),
// Table 12.1 "Conventional Pumping Unit API Geometry Dimensions", p. 167:
// A, C, I, P, H, G, the crank holes R1 (the longest stroke's), the
// structural unbalance Cs and the torque factor, in inches and pounds.
// K is the saddle bearing to crankshaft distance sqrt(I^2 + (H - G)^2).
#include <array>
#include <cctype>
#include <cmath>
#include <string>

#include "oilfield_units.h"
#include "platform/guarded.h"
#include "tervolin/loading.h"

namespace tervolin {
namespace {

using loading::kMetresPerInch;
using loading::kNewtonsPerPound;

struct Entry {
  std::string_view designation;
  double a, c, i, p, h, g, r;  // in
  double unbalance_lb;
};

constexpr std::array<Entry, 11> kUnits{{
    {"C-114D-133-54", 72, 64, 64, 74.5, 116, 41, 24, 330},
    {"C-80D-133-54", 72, 64, 64, 74.5, 116, 41, 24, 330},
    {"C-80D-119-54", 72, 64, 64, 74.5, 116, 41, 24, 330},
    {"C-80D-133-48", 64, 64, 64, 74.5, 116, 41, 24, 440},
    {"C-80D-109-48", 64, 56.05, 56, 65.63, 105, 37, 21, 320},
    {"C-57D-109-48", 64, 56.05, 56, 65.63, 105, 37, 21, 320},
    {"C-57D-95-48", 64, 56.05, 56, 65.63, 105, 37, 21, 320},
    {"C-40D-76-48", 64, 48.17, 48, 57.5, 98.5, 37, 18, 0},
    {"C-40D-89-42", 56, 48.17, 48, 57.5, 98.5, 37, 18, 150},
    {"C-25D-67-36", 48, 48.17, 48, 57.5, 98.5, 37, 18, 275},
    {"C-25D-53-30", 45, 36.22, 36, 49.5, 84.5, 31, 12, 150},
}};

}  // namespace

std::vector<std::string> CatalogueDesignations() {
  std::vector<std::string> out;
  for (const Entry& e : kUnits) out.emplace_back(e.designation);
  return out;
}

Result<PumpingUnit> CatalogueUnit(std::string_view designation) try {
  std::string key;
  for (char c : designation) {
    if (!std::isspace(static_cast<unsigned char>(c))) {
      key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  for (const Entry& e : kUnits) {
    if (e.designation != key) continue;
    Result<PumpingUnit> unit = ParseUnitDesignation(e.designation);
    if (!unit.ok()) return unit.status();
    unit->a_m = e.a * kMetresPerInch;
    unit->c_m = e.c * kMetresPerInch;
    unit->i_m = e.i * kMetresPerInch;
    unit->k_m = std::hypot(e.i, e.h - e.g) * kMetresPerInch;
    unit->p_m = e.p * kMetresPerInch;
    unit->r_m = e.r * kMetresPerInch;
    unit->structural_unbalance_n = e.unbalance_lb * kNewtonsPerPound;
    return unit;
  }
  return Status::NotFound("no unit \"" + std::string(designation) + "\" in the catalogue");
} catch (...) {
  return CaughtStatus("loading");
}

}  // namespace tervolin
