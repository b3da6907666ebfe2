/*
 * Translates length and force units between names, enum values and SI factors, and guesses the
 * unit a file probably meant when the one given yields an implausible figure. Two constant tables
 * hold a row per unit, and the lookups scan them from the top. Text goes through the
 * optional-returning parsers, which the FromName functions wrap to turn an unknown name into an
 * error status. The guessers divide out the assumed unit's factor and try the other rows on the
 * bare number. Nothing here changes at run time, so calls may come in any order.
 */
#include "unit_table.h"

#include <cmath>

#include "platform/ascii_case.h"
#include "platform/guarded.h"
#include "tervolin/card_import.h"

namespace tervolin {
namespace import {
namespace {

struct PositionRow {
  PositionUnit unit;
  const char* name;
  const char* words;
  double metres;
};
struct LoadRow {
  LoadUnit unit;
  const char* name;
  const char* words;
  double newtons;
  // Offered as the likely unit of a card that cannot be right in the one
  // given: daN and tf are as large as kgf and klbf, which stay the guess.
  bool likely = true;
};

// A unit added to the enum needs a row here: without one its name comes out as "?" and its factor
// as 1. The unit lists in the error messages are written by hand and need the same change.
constexpr PositionRow kPositions[] = {
    {PositionUnit::kMetre, "m", "metres", 1},
    {PositionUnit::kCentimetre, "cm", "centimetres", 0.01},
    {PositionUnit::kMillimetre, "mm", "millimetres", 0.001},
    {PositionUnit::kInch, "in", "inches", 0.0254},
    {PositionUnit::kFoot, "ft", "feet", 0.3048},
};
constexpr LoadRow kLoads[] = {
    {LoadUnit::kKilonewton, "kN", "kilonewtons", 1000},
    {LoadUnit::kNewton, "N", "newtons", 1},
    {LoadUnit::kPoundForce, "lbf", "pounds-force", 4.4482216152605},
    {LoadUnit::kKilopoundForce, "klbf", "kilopounds-force", 4448.2216152605},
    {LoadUnit::kKilogramForce, "kgf", "kilograms-force", 9.80665},
    {LoadUnit::kDecanewton, "daN", "decanewtons", 10, false},
    {LoadUnit::kTonneForce, "tf", "tonnes-force", 9806.65, false},
};

// Distance from a typical figure on a log scale.
double Miss(double value, double typical) { return std::fabs(std::log(value / typical)); }

}  // namespace

std::optional<PositionUnit> PositionUnitOf(std::string_view name) {
  for (const PositionRow& r : kPositions) {
    if (EqualsIgnoringAsciiCase(name, r.name)) return r.unit;
  }
  // Aliases are for reading only and stay out of the table, so "inches" is accepted but
  // PositionUnitName gives it back as "in".
  for (const auto& [alias, unit] :
       {std::pair{"inch", PositionUnit::kInch}, std::pair{"inches", PositionUnit::kInch},
        std::pair{"feet", PositionUnit::kFoot}, std::pair{"foot", PositionUnit::kFoot},
        std::pair{"мм", PositionUnit::kMillimetre}, std::pair{"м", PositionUnit::kMetre}}) {
    if (EqualsIgnoringAsciiCase(name, alias)) return unit;
  }
  return std::nullopt;
}

std::optional<LoadUnit> LoadUnitOf(std::string_view name) {
  for (const LoadRow& r : kLoads) {
    if (EqualsIgnoringAsciiCase(name, r.name)) return r.unit;
  }
  // A load "in kg" is in kilograms-force.
  for (const auto& [alias, unit] : {std::pair{"kg", LoadUnit::kKilogramForce},
                                    std::pair{"lb", LoadUnit::kPoundForce},
                                    std::pair{"lbs", LoadUnit::kPoundForce},
                                    std::pair{"кг", LoadUnit::kKilogramForce},
                                    std::pair{"тс", LoadUnit::kTonneForce}}) {
    if (EqualsIgnoringAsciiCase(name, alias)) return unit;
  }
  return std::nullopt;
}

// value is in metres as converted with the assumed unit; dividing by that factor recovers the
// file's own number. A stroke of 120 taken as metres is tried as 1.2 m (cm), 3.048 m (in) and so
// on; inches lie closest to the typical 3 m and win if within the import limits. Empty when no
// other unit fits those limits.
std::optional<PositionUnit> LikelyPositionUnit(double value, PositionUnit assumed) {
  const double raw = value / MetresPer(assumed);
  std::optional<PositionUnit> best;
  for (const PositionRow& r : kPositions) {
    const double m = raw * r.metres;
    if (r.unit == assumed || m < kMinImportStrokeM || m > kMaxImportStrokeM) continue;
    // The log makes the comparison one of ratios, so 1.5 m and 6 m are equally far from 3 m. The
    // strict < keeps the earlier row on a tie.
    if (!best || Miss(m, 3) < Miss(raw * MetresPer(*best), 3)) best = r.unit;
  }
  return best;
}

// Works as LikelyPositionUnit does, around a typical peak of 50 kN. A peak of 12000 taken as kN
// would be 12 kN in N, about 53.4 kN in lbf and 117.7 kN in kgf, so lbf is picked if the limits
// admit it.
std::optional<LoadUnit> LikelyLoadUnit(double value, LoadUnit assumed) {
  const double raw = value / NewtonsPer(assumed);
  std::optional<LoadUnit> best;
  for (const LoadRow& r : kLoads) {
    const double n = raw * r.newtons;
    if (!r.likely || r.unit == assumed || n < kMinImportPeakLoadN || n > kMaxImportPeakLoadN) {
      continue;
    }
    if (!best || Miss(n, 50e3) < Miss(raw * NewtonsPer(*best), 50e3)) best = r.unit;
  }
  return best;
}

std::string_view PositionUnitWords(PositionUnit unit) {
  for (const PositionRow& r : kPositions) {
    if (r.unit == unit) return r.words;
  }
  return "?";
}

std::string_view LoadUnitWords(LoadUnit unit) {
  for (const LoadRow& r : kLoads) {
    if (r.unit == unit) return r.words;
  }
  return "?";
}

}  // namespace import

std::string_view PositionUnitName(PositionUnit unit) {
  for (const import::PositionRow& r : import::kPositions) {
    if (r.unit == unit) return r.name;
  }
  return "?";
}

std::string_view LoadUnitName(LoadUnit unit) {
  for (const import::LoadRow& r : import::kLoads) {
    if (r.unit == unit) return r.name;
  }
  return "?";
}

// Building the message can throw, so the function-level catch turns that into a status too.
Result<PositionUnit> PositionUnitFromName(std::string_view name) try {
  if (std::optional<PositionUnit> u = import::PositionUnitOf(name)) return *u;
  return Status::InvalidArgument("position unit \"" + std::string(name) +
                                 "\" is not one of m, cm, mm, in, ft");
} catch (...) {
  return CaughtStatus("card import");
}

Result<LoadUnit> LoadUnitFromName(std::string_view name) try {
  if (std::optional<LoadUnit> u = import::LoadUnitOf(name)) return *u;
  return Status::InvalidArgument("load unit \"" + std::string(name) +
                                 "\" is not one of kN, N, lbf, klbf, kgf, daN, tf");
} catch (...) {
  return CaughtStatus("card import");
}

double MetresPer(PositionUnit unit) {
  for (const import::PositionRow& r : import::kPositions) {
    if (r.unit == unit) return r.metres;
  }
  return 1;
}

double NewtonsPer(LoadUnit unit) {
  for (const import::LoadRow& r : import::kLoads) {
    if (r.unit == unit) return r.newtons;
  }
  // A unit without a row would count as newtons, not as the kilonewtons that CardUnits starts
  // from.
  return 1;
}

}  // namespace tervolin
